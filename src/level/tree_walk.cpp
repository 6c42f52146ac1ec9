// Visit marks and the reference stack of the tree walks.
#include "level/tree_walk.h"

#include <cstring>

// Fresh marks and walk_ are both 0, so FirstVisit refuses every record until BeginWalk raises the
// number to 1.
void VisitMarks::Reset(int32_t n) {
    Release();
    if (n < 1) return;
    walks_.reset(new uint32_t[static_cast<size_t>(n)]());
    // Set only once the allocation has succeeded: if new throws, the size stays 0 and FirstVisit
    // never reads the null array.
    size_ = n;
}

void VisitMarks::Release() {
    walks_.reset();
    size_ = 0;
    walk_ = 0;
}

void VisitMarks::BeginWalk() {
    if (++walk_ == 0) {
        // After 2^32 walks the numbers come round again: forget every mark.
        if (walks_) std::memset(walks_.get(), 0, static_cast<size_t>(size_) * sizeof(uint32_t));
        walk_ = 1;
    }
}

void TreeWalk::Reset(int32_t nodeCount, int32_t leafCount, int32_t brushCount) {
    Release();
    nodes.Reset(nodeCount);
    leafs.Reset(leafCount);
    brushes.Reset(brushCount);
    // Size() gives 0 for a negative count; the sum is 64-bit because two int32_t counts can pass
    // INT32_MAX.
    capacity = static_cast<int64_t>(nodes.Size()) + leafs.Size();
    if (capacity > 0) stack.reset(new int32_t[static_cast<size_t>(capacity)]);
}

void TreeWalk::Release() {
    nodes.Release();
    leafs.Release();
    brushes.Release();
    stack.reset();
    capacity = 0;
    top = 0;
}

void TreeWalk::BeginWalk() {
    nodes.BeginWalk();
    leafs.BeginWalk();
    brushes.BeginWalk();
    // Drops references left by a walk that stopped early.
    top = 0;
}
