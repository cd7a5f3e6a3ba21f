// Code lengths by package-merge (examples, the lengths its steps give when every package is
// built as a node, optimality against plain Huffman coding, the length limit) and canonical
// codes with the fixed tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <string>

#include "DeflateFormat.h"
#include "DeflateTestSupport.h"
#include "HuffmanTree.h"
#include "PackageMerge.h"

namespace {

// Out starts filled with -7, a value no code length takes, so an entry the call leaves alone stays
// visible to the caller. StartIndex entries precede the range that the weights map to, and none
// follow it.
std::vector<int32_t> Lengths(int32_t MaxLength, const std::vector<uint32_t>& Weights, int32_t StartIndex = 0) {
  std::vector<int32_t> Out(Weights.size() + static_cast<size_t>(StartIndex), -7);
  GenerateCodeLengths(MaxLength, Weights, Out, StartIndex);
  return Out;
}

// Kraft sum scaled by 2^15.
int64_t KraftSum(const std::vector<int32_t>& L) {
  int64_t Sum = 0;
  for (int32_t X : L) {
    // A code of X bits takes 2^(15-X) of the 2^15 possible 15-bit strings: length 1 takes 16384,
    // length 15 takes 1. Unused symbols take nothing. A total of 2^15 means that no string is left
    // over.
    if (X > 0) Sum += int64_t(1) << (15 - X);
  }
  return Sum;
}

// Cost and longest code of an optimal unlimited Huffman code, merging the two lightest.
std::pair<uint64_t, int32_t> HuffmanCost(const std::vector<uint32_t>& Weights) {
  using TItem = std::pair<uint64_t, int32_t>;  // weight, depth of the deepest leaf below
  // Pairs compare by weight and then by depth, so among equal weights the shallower subtree is
  // merged first. That keeps the longest code as short as an optimal code allows, which the caller
  // relies on when it compares Depth with the limit.
  std::priority_queue<TItem, std::vector<TItem>, std::greater<TItem>> Queue;
  for (uint32_t W : Weights) {
    if (W != 0) Queue.push({W, 0});
  }
  uint64_t Cost = 0;
  int32_t Depth = 0;
  while (Queue.size() > 1) {
    TItem A = Queue.top();
    Queue.pop();
    TItem B = Queue.top();
    Queue.pop();
    // Each merge puts one more bit in front of every leaf below it, so the merged weights add up
    // to the sum of weight times length. Weights 1, 2, 4 merge to 3 and then 7: cost 10 = 1*2 +
    // 2*2 + 4*1.
    Cost += A.first + B.first;
    Depth = std::max(A.second, B.second) + 1;
    Queue.push({A.first + B.first, Depth});
  }
  return {Cost, Depth};
}

// Package-merge step by step: every package a node of its own, the chosen packages visited
// down to their leaves. The leaves are sorted by the quicksort whose order of equal weights
// the lengths depend on.
std::vector<int32_t> PackageMergeByNodes(int32_t MaxLength, const std::vector<uint32_t>& Weights) {
  struct TNode {
    uint32_t Weight;
    int32_t Symbol;
    int32_t Left = -1;  // node indices; -1 for a leaf
    int32_t Right = -1;
  };
  std::vector<TNode> Nodes;
  std::vector<int32_t> Leaves;
  for (size_t S = 0; S < Weights.size(); ++S) {
    if (Weights[S] == 0) continue;
    // Leaves holds node indices, not symbols. Sorting permutes only this list, so a leaf keeps its
    // node index and Symbol leads back to its place in Out.
    Leaves.push_back(static_cast<int32_t>(Nodes.size()));
    Nodes.push_back({Weights[S], static_cast<int32_t>(S)});
  }
  std::vector<int32_t> Out(Weights.size(), 0);
  // With fewer than two used symbols there is nothing to package: the only used one, or symbol 0
  // when none is used, gets one bit.
  if (Leaves.size() < 2) {
    Out[Leaves.empty() ? 0 : static_cast<size_t>(Nodes[0].Symbol)] = 1;
    return Out;
  }
  auto WeightAt = [&](int32_t I) { return Nodes[static_cast<size_t>(Leaves[static_cast<size_t>(I)])].Weight; };
  std::function<void(int32_t, int32_t)> Sort = [&](int32_t First, int32_t Last) {
    while (First < Last) {
      // The pivot is kept as a value because the swaps may move the element it came from.
      const uint32_t Pivot = WeightAt((First + Last) / 2);
      int32_t I = First - 1, J = Last + 1;
      for (;;) {
        // Both scans stop at weights equal to the pivot, so equal leaves are swapped too, and J
        // moves before I. Changing either alters the order of ties: three equal weights end up in
        // the order 1, 2, 0, which gives symbol 0 the one-bit code in the {7, 7, 7} example.
        do --J; while (WeightAt(J) > Pivot);
        do ++I; while (WeightAt(I) < Pivot);
        if (I >= J) break;
        std::swap(Leaves[static_cast<size_t>(I)], Leaves[static_cast<size_t>(J)]);
      }
      if (First < J) Sort(First, J);
      First = J + 1;
    }
  };
  Sort(0, static_cast<int32_t>(Leaves.size()) - 1);
  std::vector<int32_t> List = Leaves;
  // Each round pairs neighbours of the previous list and merges the packages with the original
  // leaves. MaxLength - 1 rounds allow a leaf to be nested at most that deep, which with its own
  // entry bounds its length by MaxLength.
  for (int32_t Level = 1; Level < MaxLength; ++Level) {
    std::vector<int32_t> Packages;
    // With an odd count the last and heaviest item has no partner and is dropped.
    for (size_t I = 0; I + 1 < List.size(); I += 2) {
      Packages.push_back(static_cast<int32_t>(Nodes.size()));
      Nodes.push_back({Nodes[static_cast<size_t>(List[I])].Weight + Nodes[static_cast<size_t>(List[I + 1])].Weight, -1,
                       List[I], List[I + 1]});
    }
    std::vector<int32_t> Merged;
    size_t L = 0, P = 0;
    while (L < Leaves.size() || P < Packages.size()) {
      // On equal weights the leaf goes before the package. This tie rule, like the sort, decides
      // which of several equally cheap sets of lengths comes out.
      const bool TakeLeaf = P == Packages.size() ||
                            (L < Leaves.size() && Nodes[static_cast<size_t>(Leaves[L])].Weight <=
                                                      Nodes[static_cast<size_t>(Packages[P])].Weight);
      Merged.push_back(TakeLeaf ? Leaves[L++] : Packages[P++]);
    }
    List = Merged;
  }
  // The 1 counts a leaf's own entry in the final list, so the loop below visits only packages;
  // each appearance inside a chosen package adds one more bit.
  std::vector<int32_t> Length(Nodes.size(), 1);
  std::function<void(int32_t)> Visit = [&](int32_t Node) {
    const TNode& N = Nodes[static_cast<size_t>(Node)];
    if (N.Left < 0) {
      ++Length[static_cast<size_t>(Node)];
      return;
    }
    Visit(N.Left);
    Visit(N.Right);
  };
  // The 2n - 2 lightest items make up the solution. Weights 1, 2, 4 with limit 2 give the list 1,
  // 2, (1+2), 4; all four are taken, and the package raises the first two leaves to 2 bits while
  // the third stays at 1.
  for (size_t I = 0; I < 2 * Leaves.size() - 2; ++I) {
    if (Nodes[static_cast<size_t>(List[I])].Left >= 0) Visit(List[I]);
  }
  for (int32_t Leaf : Leaves) Out[static_cast<size_t>(Nodes[static_cast<size_t>(Leaf)].Symbol)] = Length[static_cast<size_t>(Leaf)];
  return Out;
}

// The stored form of a code given as a string of bits, first bit first.
uint32_t Reversed(const std::string& Code) {
  uint32_t V = 0;
  // Deflate sends a code's first bit in the lowest position, so "1110" becomes 7 and "011" becomes
  // 6.
  for (size_t I = 0; I < Code.size(); ++I) V |= static_cast<uint32_t>(Code[I] == '1') << I;
  return V;
}

}  // namespace

TEST(GenerateCodeLengths, Examples) {
  struct TCase {
    int32_t MaxLength;
    std::vector<uint32_t> Weights;
    std::vector<int32_t> Expected;
  };
  const TCase Cases[] = {
      {15, {0, 0, 5, 0}, {0, 0, 1, 0}},                                     // one used symbol
      {15, {0, 0, 0}, {1, 0, 0}},                                           // none used: the first gets 1
      {15, {1000, 0, 1}, {1, 0, 1}},                                        // two used, whatever their counts
      {4, {1, 2, 4, 8, 16, 32, 64, 128}, {4, 4, 4, 4, 4, 4, 3, 1}},         // the limit binds
      {15, {1, 2, 4, 8, 16, 32, 64, 128}, {7, 7, 6, 5, 4, 3, 2, 1}},        // it does not
      {15, {7, 7, 7}, {1, 2, 2}},                                           // the sort's order of equals
      {15, {3, 3, 3, 3, 3}, {2, 2, 3, 3, 2}},                               // sorted as 3, 2, 4, 0, 1
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Lengths(C.MaxLength, C.Weights), C.Expected) << "limit " << C.MaxLength;
  }
}

TEST(GenerateCodeLengths, WritesOnlyItsRangeAtTheStartIndex) {
  // The three entries before the range must keep their -7, while the unused symbols inside it must
  // be written as 0.
  std::vector<int32_t> Out = Lengths(15, {0, 4, 4, 0}, 3);
  EXPECT_EQ(Out, (std::vector<int32_t>{-7, -7, -7, 0, 1, 1, 0}));
}

TEST(GenerateCodeLengths, OnRandomCountsAsTheStepsBuildThemOptimalAndWithinTheLimit) {
  // The three alphabets of a block; sparse counts with many equal ones (their order decides
  // who gets the longer codes), flat ones and steeply skewed ones; limits that bind.
  TBytes Noise = RandomBytes(1 << 18, 99);
  size_t Next = 0;
  auto Draw = [&] { return Noise[Next++ % Noise.size()]; };
  for (int Round = 0; Round < 600; ++Round) {
    // The alphabet changes every round, the kind of counts every 3 and the limit every 9, so 18
    // rounds run through all combinations. The 19-symbol alphabet keeps limit 7 throughout.
    const int32_t Alphabet = Round % 3 == 0 ? 286 : Round % 3 == 1 ? 30 : 19;
    const int32_t Limit = Alphabet == 19 ? 7 : (Round / 9) % 2 == 0 ? 9 : 15;
    const int Kind = (Round / 3) % 3;
    std::vector<uint32_t> Weights(static_cast<size_t>(Alphabet));
    for (uint32_t& W : Weights) {
      const uint8_t R = Draw();
      // Draws below 96 leave 3/8 of the symbols unused. The largest count is 2^19 + 255; even 286
      // of them over 15 levels stay below 2^32, so the 32-bit package weights of the reference do
      // not wrap.
      W = R < 96 ? 0 : Kind == 0 ? 1 + R % 4 : Kind == 1 ? R : (1u << (R % 20)) + Draw();
    }
    const std::vector<int32_t> L = Lengths(Limit, Weights);
    ASSERT_EQ(L, PackageMergeByNodes(Limit, Weights)) << "round " << Round;
    uint64_t Cost = 0;
    int32_t Used = 0;
    for (size_t S = 0; S < Weights.size(); ++S) {
      // This needs at least one nonzero count in the round, since an all-zero array gives its
      // first symbol length 1.
      ASSERT_EQ(Weights[S] != 0, L[S] != 0) << "round " << Round << " symbol " << S;
      ASSERT_LE(L[S], Limit);
      Cost += uint64_t(Weights[S]) * static_cast<uint64_t>(L[S]);
      Used += Weights[S] != 0 ? 1 : 0;
    }
    // A single symbol has a one-bit code that fills only half the code space, and its merge cost
    // is 0, so neither comparison below applies.
    if (Used < 2) continue;
    EXPECT_EQ(KraftSum(L), int64_t(1) << 15) << "round " << Round;
    const auto [Optimal, Depth] = HuffmanCost(Weights);
    // When the shallowest optimal code fits, the limit must cost nothing. Otherwise the unlimited
    // cost is only a lower bound.
    if (Depth <= Limit) {
      EXPECT_EQ(Cost, Optimal) << "round " << Round;
    } else {
      EXPECT_GE(Cost, Optimal) << "round " << Round;
    }
  }
}

TEST(GenerateCodeLengths, ChecksItsArguments) {
  // Out is larger than the longest weight array used here, so its size cannot be what a check
  // objects to.
  std::vector<int32_t> Out(300);
  const std::vector<uint32_t> Four(4, 1), None, TooMany(287, 1);
  EXPECT_TRUE(AssertionMessageOf([&] { GenerateCodeLengths(0, Four, Out, 0); })
                  .starts_with(AssertionPrefix("GenerateCodeLengths: the maximum code length should be in the range 1..15",
                                               "PackageMerge")));
  EXPECT_TRUE(AssertionMessageOf([&] { GenerateCodeLengths(16, Four, Out, 0); })
                  .starts_with("GenerateCodeLengths: the maximum code length should be in the range 1..15"));
  EXPECT_TRUE(AssertionMessageOf([&] { GenerateCodeLengths(15, None, Out, 0); })
                  .starts_with("GenerateCodeLengths: the weight array must have 1..286 elements"));
  EXPECT_TRUE(AssertionMessageOf([&] { GenerateCodeLengths(15, TooMany, Out, 0); })
                  .starts_with("GenerateCodeLengths: the weight array must have 1..286 elements"));
  // Four symbols are refused at limit 2, although 2^2 = 4 codes exist, and accepted at limit 3
  // below; the pair fixes where the feasibility check draws its line.
  EXPECT_TRUE(AssertionMessageOf([&] { GenerateCodeLengths(2, Four, Out, 0); })
                  .starts_with("GenerateCodeLengths: the package-merge algorithm should always be feasible"));
  EXPECT_EQ(AssertionMessageOf([&] { GenerateCodeLengths(3, Four, Out, 0); }), "");
}

TEST(HuffmanTree, CanonicalCodesOfTheRfcExample) {
  const std::vector<int32_t> L = {3, 3, 3, 3, 3, 2, 4, 4};
  const char* Codes[] = {"010", "011", "100", "101", "110", "00", "1110", "1111"};
  TCvDfDecodeHuffmanTree Tree(8, 15, huEncoding);
  Tree.Build(L, 0, 8, {}, 8);
  EXPECT_EQ(Tree.LongestLength(), 4);
  for (int32_t S = 0; S < 8; ++S) {
    const uint32_t Entry = Tree.Encode(S);
    // An entry packs three fields: the bit-reversed code in the low 16 bits, its length in the
    // next 8 and the count of extra bits in the top 8. Codes count upwards within a length: after
    // 110, the last of 3 bits, comes (110 + 1) shifted left, 1110.
    EXPECT_EQ(Entry & 0xFFFF, Reversed(Codes[S])) << S;
    EXPECT_EQ((Entry >> 16) & 0xFF, static_cast<uint32_t>(L[static_cast<size_t>(S)])) << S;
    EXPECT_EQ(Entry >> 24, 0u) << S;
  }
}

TEST(HuffmanTree, BuildFromAnOffsetMarksUnusedAndLeavesTheRestZero) {
  const std::vector<int32_t> L = {9, 9, 1, 0, 1};  // the first two belong to someone else
  TCvDfDecodeHuffmanTree Tree(30, 15, huEncoding);
  // Reading starts at index 2, so symbols 0, 1 and 2 get lengths 1, 0 and 1. Symbol 1 is marked
  // unused, whereas symbol 3, inside the alphabet but beyond the three lengths given, keeps a
  // plain zero entry.
  Tree.Build(L, 2, 3, DeflateFormat::DistanceExtra, 0);
  EXPECT_EQ(Tree.Encode(0), (1u << 16) | 0u);
  EXPECT_EQ(Tree.Encode(2), (1u << 16) | 1u);
  EXPECT_EQ(Tree.EncodeTable()[1], TCvDfDecodeHuffmanTree::UnusedEntry);
  EXPECT_EQ(Tree.EncodeTable()[3], 0u);
  EXPECT_TRUE(AssertionMessageOf([&] { Tree.Encode(1); })
                  .starts_with(AssertionPrefix("TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used",
                                               "HuffmanTree")));
  EXPECT_TRUE(AssertionMessageOf([&] { Tree.Encode(30); })
                  .starts_with("TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet"));
  EXPECT_TRUE(AssertionMessageOf([&] { Tree.Encode(-1); })
                  .starts_with("TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet"));
}

TEST(HuffmanTree, ChecksAlphabetSizeAndLengthLimit) {
  EXPECT_TRUE(AssertionMessageOf([] { TCvDfDecodeHuffmanTree T(1, 15, huEncoding); })
                  .starts_with("TCvDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols"));
  // The limit of 7 comes from the constructor, and Build compares each length with it; the 8 below
  // is one too many.
  TCvDfDecodeHuffmanTree Tree(19, 7, huEncoding);
  const std::vector<int32_t> L = {1, 8, 1};
  EXPECT_TRUE(AssertionMessageOf([&] { Tree.Build(L, 0, 3, {}, 19); })
                  .starts_with(AssertionPrefix("TCvDfDecodeHuffmanTree.Build: a code length is greater than 7", "HuffmanTree")));
}

TEST(HuffmanTree, FixedTables) {
  const TCvDfDecodeHuffmanTree& Lit = StaticLiteralTree();
  const TCvDfDecodeHuffmanTree& Dist = StaticDistanceTree();
  EXPECT_EQ(Lit.AlphabetSize(), 288);
  EXPECT_EQ(Dist.AlphabetSize(), 32);
  struct TCase {
    int32_t Symbol;
    const char* Code;
    uint32_t Extra;
  };
  // The cases sit at the edges of the fixed code's length groups: 8 bits up to 143, 9 up to 255, 7
  // up to 279, then 8 again. Symbol 265 is the tenth 7-bit code, hence 9 in binary.
  const TCase LitCases[] = {{0, "00110000", 0},   {143, "10111111", 0}, {144, "110010000", 0}, {255, "111111111", 0},
                            {256, "0000000", 0},  {265, "0001001", 1},  {279, "0010111", 4},   {280, "11000000", 4},
                            {284, "11000100", 5}, {285, "11000101", 0}, {287, "11000111", 0}};
  for (const TCase& C : LitCases) {
    const uint32_t Entry = Lit.Encode(C.Symbol);
    EXPECT_EQ(Entry & 0xFFFF, Reversed(C.Code)) << C.Symbol;
    EXPECT_EQ((Entry >> 16) & 0xFF, std::string(C.Code).size()) << C.Symbol;
    EXPECT_EQ(Entry >> 24, C.Extra) << C.Symbol;
  }
  EXPECT_EQ(Dist.Encode(0), (5u << 16) | Reversed("00000"));
  // The whole entry is compared here: 13 extra bits, length 5 and 11101 reversed, which is 23.
  EXPECT_EQ(Dist.Encode(29), (13u << 24) | (5u << 16) | Reversed("11101"));
  EXPECT_EQ(Dist.Encode(4) >> 24, 1u);
  EXPECT_EQ(&StaticLiteralTree(), &Lit);  // one shared table
}
