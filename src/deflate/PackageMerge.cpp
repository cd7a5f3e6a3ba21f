// Package-merge code lengths, counted level by level.
#include "PackageMerge.h"

#include <algorithm>

#include "Exceptions.h"

namespace {

constexpr int32_t MostSymbols = 286;
constexpr int32_t MostItems = 2 * MostSymbols;  // leaves plus packages of one level's list

struct TLeaf {
  uint32_t Weight;
  int32_t Symbol;
};

// Ascending by weight. The partition scheme fixes the order of equal weights, which the
// code lengths depend on; a library sort would order them differently.
void SortLeaves(TLeaf* A, int32_t First, int32_t Last) {
  while (First < Last) {
    const uint32_t Pivot = A[(First + Last) / 2].Weight;
    int32_t I = First - 1;
    int32_t J = Last + 1;
    for (;;) {
      do --J; while (A[J].Weight > Pivot);
      do ++I; while (A[I].Weight < Pivot);
      if (I >= J) break;
      std::swap(A[I], A[J]);
    }
    if (First < J) SortLeaves(A, First, J);
    First = J + 1;
  }
}

// Package-merge without building the packages. Level 0's list is the sorted leaves; the list
// of each further level merges the leaves with the packages of the level below, pairs of
// consecutive items. Only two facts of each list matter for the lengths: the weights (for
// the next level's packages) and which places hold leaves. Expanding the chosen items then
// needs no nodes: the first k packages of a level are made of the first 2k items of the level
// below, and the leaves among a level's first m items are the first ones in sorted order.
// So each level adds one to a prefix of the sorted leaves, and a leaf's length is one plus
// the number of such prefixes it lies in below the top level (a leaf chosen at the top
// itself, outside any package, keeps the one it starts with).
struct TLevels {
  bool IsLeaf[15][MostItems];  // per level above 0, per place of its list
  int32_t TopSize = 0;         // items in the top level's list
  // Once a level's list equals the one below it, every level above is the same list again
  // and shares this level's places.
  int32_t Settled = 15;
  const bool* Places(int32_t Level) const { return IsLeaf[std::min(Level, Settled)]; }
};

// Merges the sorted leaves with the packages of the list Below (ties to the leaf) into
// Here and IsLeaf; returns the number of items.
int32_t MergeLevel(const TLeaf* Leaves, int32_t Used, const uint32_t* Below, int32_t BelowSize, uint32_t* Here,
                   bool* IsLeaf) {
  const int32_t Packages = BelowSize / 2;  // an unpaired last item is dropped
  int32_t L = 0;
  int32_t P = 0;
  int32_t Item = 0;
  while (L < Used && P < Packages) {
    const uint32_t Package = Below[2 * P] + Below[2 * P + 1];
    const bool TakeLeaf = Leaves[L].Weight <= Package;
    Here[Item] = TakeLeaf ? Leaves[L].Weight : Package;
    IsLeaf[Item++] = TakeLeaf;
    L += TakeLeaf;
    P += !TakeLeaf;
  }
  for (; L < Used; ++L) {
    Here[Item] = Leaves[L].Weight;
    IsLeaf[Item++] = true;
  }
  for (; P < Packages; ++P) {
    Here[Item] = Below[2 * P] + Below[2 * P + 1];
    IsLeaf[Item++] = false;
  }
  return Item;
}

void BuildLevels(const TLeaf* Leaves, int32_t Used, int32_t Top, TLevels& Levels) {
  uint32_t Below[MostItems];
  uint32_t Here[MostItems];
  int32_t Size = Used;
  for (int32_t I = 0; I < Used; ++I) Below[I] = Leaves[I].Weight;
  for (int32_t Level = 1; Level <= Top; ++Level) {
    const int32_t Items = MergeLevel(Leaves, Used, Below, Size, Here, Levels.IsLeaf[Level]);
    // Level 1 holds packages, so it never equals level 0, which holds leaves only.
    const bool Same = Level > 1 && Items == Size && std::equal(Here, Here + Items, Below) &&
                      std::equal(Levels.IsLeaf[Level], Levels.IsLeaf[Level] + Items, Levels.IsLeaf[Level - 1]);
    std::copy(Here, Here + Items, Below);
    Size = Items;
    if (Same) {
      Levels.Settled = Level;
      break;
    }
  }
  Levels.TopSize = Size;
}

// Walks the chosen items down from the top level and gives each sorted leaf its length.
void CountLengths(const TLeaf* Leaves, int32_t Used, int32_t Top, const TLevels& Levels, int32_t* Out) {
  int32_t Chosen = 2 * Used - 2;
  Assert(Chosen <= Levels.TopSize, "GenerateCodeLengths: the package-merge algorithm should always be feasible");
  int32_t PrefixEnds[MostSymbols + 1] = {};  // [k]: how many levels add one to exactly the first k leaves
  for (int32_t Level = Top; Level >= 1; --Level) {
    const bool* Places = Levels.Places(Level);
    int32_t LeavesChosen = 0;
    for (int32_t I = 0; I < Chosen; ++I) LeavesChosen += Places[I];
    if (Level != Top) ++PrefixEnds[LeavesChosen];
    Chosen = 2 * (Chosen - LeavesChosen);
  }
  ++PrefixEnds[Chosen];  // level 0 holds leaves only
  int32_t Covering = 0;  // levels whose prefix reaches the leaf
  for (int32_t I = Used - 1; I >= 0; --I) {
    Covering += PrefixEnds[I + 1];
    Out[Leaves[I].Symbol] = 1 + Covering;
  }
}

}  // namespace

void GenerateCodeLengths(int32_t MaxLength, std::span<const uint32_t> Weights, std::span<int32_t> Lengths,
                         int32_t StartIndex) {
  const int32_t N = static_cast<int32_t>(Weights.size());
  Assert(MaxLength >= 1 && MaxLength <= 15, "GenerateCodeLengths: the maximum code length should be in the range 1..15");
  Assert(N >= 1 && N <= MostSymbols, "GenerateCodeLengths: the weight array must have 1..286 elements");
  Assert(N < (1 << MaxLength), "GenerateCodeLengths: the package-merge algorithm should always be feasible");
  Assert(StartIndex >= 0 && static_cast<size_t>(StartIndex) + Weights.size() <= Lengths.size(),
         "GenerateCodeLengths: the length array is too short");

  int32_t* Out = Lengths.data() + StartIndex;
  std::fill(Out, Out + N, 0);

  TLeaf Leaves[MostSymbols];
  int32_t Used = 0;
  for (int32_t S = 0; S < N; ++S) {
    if (Weights[static_cast<size_t>(S)] != 0) Leaves[Used++] = {Weights[static_cast<size_t>(S)], S};
  }
  if (Used == 0) {
    Out[0] = 1;
    return;
  }
  if (Used == 1) {
    Out[Leaves[0].Symbol] = 1;
    return;
  }
  SortLeaves(Leaves, 0, Used - 1);
  // MaxLength is at least 2 here (Used < 2^MaxLength), so the top level is 1 or higher.
  const int32_t Top = MaxLength - 1;
  TLevels Levels;
  BuildLevels(Leaves, Used, Top, Levels);
  CountLengths(Leaves, Used, Top, Levels, Out);
}
