// Package-merge code lengths over a page-based node pool.
#include "PackageMerge.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Exceptions.h"

TCvNodeManager::TCvNodeManager(size_t NodeSize) {
  // Nodes hold pointers, and a free node holds the free-list link: round up to pointer size.
  const size_t Align = sizeof(void*);
  FNodeSize = std::max(Align, (NodeSize + Align - 1) / Align * Align);
  FNodesPerPage = (PageSize - Align) / FNodeSize;
  if (FNodesPerPage < 2) FNodesPerPage = 1;  // a large node gets a page of its own
}

TCvNodeManager::~TCvNodeManager() {
  while (FLastPage != nullptr) {
    void* Previous = *static_cast<void**>(FLastPage);
    ::operator delete(FLastPage);
    FLastPage = Previous;
  }
}

void* TCvNodeManager::NewNode() {
  if (FFreeList == nullptr) {
    const size_t Bytes = sizeof(void*) + FNodesPerPage * FNodeSize;
    std::byte* Page = static_cast<std::byte*>(::operator new(std::max(Bytes, PageSize)));
    *reinterpret_cast<void**>(Page) = FLastPage;
    FLastPage = Page;
    // Push the page's nodes in address order; the last one pushed is taken first.
    for (size_t I = 0; I < FNodesPerPage; ++I) {
      void* Node = Page + sizeof(void*) + I * FNodeSize;
      *static_cast<void**>(Node) = FFreeList;
      FFreeList = Node;
    }
  }
  void* Node = FFreeList;
  FFreeList = *static_cast<void**>(Node);
  return Node;
}

namespace {

// A leaf carries a symbol and counts its code length; a package joins two items.
struct TPmNode {
  uint32_t Weight;
  int32_t Length;
  TPmNode* Left;   // nullptr for a leaf
  TPmNode* Right;  // a package's second item
  int32_t Symbol;  // a leaf's symbol
};

// Ascending by weight. The partition scheme fixes the order of equal weights, which the
// code lengths depend on; a library sort would order them differently.
void SortLeaves(std::vector<TPmNode*>& A, int32_t First, int32_t Last) {
  while (First < Last) {
    const uint32_t Pivot = A[static_cast<size_t>((First + Last) / 2)]->Weight;
    int32_t I = First - 1;
    int32_t J = Last + 1;
    for (;;) {
      do --J; while (A[static_cast<size_t>(J)]->Weight > Pivot);
      do ++I; while (A[static_cast<size_t>(I)]->Weight < Pivot);
      if (I >= J) break;
      std::swap(A[static_cast<size_t>(I)], A[static_cast<size_t>(J)]);
    }
    if (First < J) SortLeaves(A, First, J);
    First = J + 1;
  }
}

// Every path by which a leaf is reached adds one bit to its code.
void Visit(TPmNode* Node) {
  if (Node->Left == nullptr) {
    ++Node->Length;
    return;
  }
  Visit(Node->Left);
  Visit(Node->Right);
}

}  // namespace

void GenerateCodeLengths(int32_t MaxLength, std::span<const uint32_t> Weights, std::span<int32_t> Lengths,
                         int32_t StartIndex) {
  const int32_t N = static_cast<int32_t>(Weights.size());
  Assert(MaxLength >= 1 && MaxLength <= 15, "GenerateCodeLengths: the maximum code length should be in the range 1..15");
  Assert(N >= 1 && N <= 286, "GenerateCodeLengths: the weight array must have 1..286 elements");
  Assert(N < (1 << MaxLength), "GenerateCodeLengths: the package-merge algorithm should always be feasible");
  Assert(StartIndex >= 0 && static_cast<size_t>(StartIndex) + Weights.size() <= Lengths.size(),
         "GenerateCodeLengths: the length array is too short");

  int32_t* Out = Lengths.data() + StartIndex;
  std::fill(Out, Out + N, 0);

  TCvNodeManager Pool(sizeof(TPmNode));
  std::vector<TPmNode*> Leaves;
  for (int32_t S = 0; S < N; ++S) {
    if (Weights[static_cast<size_t>(S)] == 0) continue;
    TPmNode* Leaf = new (Pool.NewNode()) TPmNode{Weights[static_cast<size_t>(S)], 1, nullptr, nullptr, S};
    Leaves.push_back(Leaf);
  }
  const int32_t Used = static_cast<int32_t>(Leaves.size());
  if (Used == 0) {
    Out[0] = 1;
    return;
  }
  if (Used == 1) {
    Out[Leaves[0]->Symbol] = 1;
    return;
  }

  SortLeaves(Leaves, 0, Used - 1);

  std::vector<TPmNode*> List = Leaves;
  std::vector<TPmNode*> Packages;
  std::vector<TPmNode*> Merged;
  for (int32_t Level = 1; Level < MaxLength; ++Level) {
    Packages.clear();
    for (size_t I = 0; I + 1 < List.size(); I += 2) {
      Packages.push_back(new (Pool.NewNode())
                             TPmNode{List[I]->Weight + List[I + 1]->Weight, 0, List[I], List[I + 1], -1});
    }
    Merged.clear();
    size_t L = 0, P = 0;
    while (L < Leaves.size() && P < Packages.size()) {
      if (Leaves[L]->Weight <= Packages[P]->Weight) {
        Merged.push_back(Leaves[L++]);
      } else {
        Merged.push_back(Packages[P++]);
      }
    }
    Merged.insert(Merged.end(), Leaves.begin() + static_cast<ptrdiff_t>(L), Leaves.end());
    Merged.insert(Merged.end(), Packages.begin() + static_cast<ptrdiff_t>(P), Packages.end());
    List.swap(Merged);
  }

  const size_t Chosen = static_cast<size_t>(2 * Used - 2);
  Assert(Chosen <= List.size(), "GenerateCodeLengths: the package-merge algorithm should always be feasible");
  for (size_t I = 0; I < Chosen; ++I) {
    if (List[I]->Left != nullptr) Visit(List[I]);
  }
  for (TPmNode* Leaf : Leaves) Out[Leaf->Symbol] = Leaf->Length;
}
