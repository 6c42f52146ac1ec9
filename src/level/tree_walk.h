// The scratch state of one walk through the map's records (the render walk,
// a box trace): which nodes, leafs and brushes the walk has already met, and
// the stack of references it still has to visit. It is sized once per load,
// so that a walk allocates nothing, and a walk meets each record at most
// once whatever order the file stores the nodes in and however many parents
// a node or a leaf has: the work of a walk is bounded by the counts of the
// records it visits, never by the shape of the graph they form.
#pragma once

#include <cstdint>
#include <memory>

// One mark per record: the number of the walk that last met it. Starting a
// walk takes a new number, so nothing has to be cleared between walks.
class VisitMarks {
public:
    // Room for n records, none met. Throws std::bad_alloc.
    void Reset(int32_t n);
    void Release();
    // A new walk: no record met yet.
    void BeginWalk();
    // True the first time the walk meets record i (which is then marked);
    // false when it met it before, and for an i outside the records.
    bool FirstVisit(int32_t i) {
        if (i < 0 || i >= size_) return false;
        if (walks_[i] == walk_) return false;
        walks_[i] = walk_;
        return true;
    }
    int32_t Size() const { return size_; }

private:
    std::unique_ptr<uint32_t[]> walks_;
    int32_t size_ = 0;
    uint32_t walk_ = 0;
};

struct TreeWalk {
    // Marks for the three kinds of record, and a stack that holds every node
    // and leaf once (each is pushed at most once per walk). Throws
    // std::bad_alloc.
    void Reset(int32_t nodeCount, int32_t leafCount, int32_t brushCount);
    void Release();
    void BeginWalk();
    // Pushes a node reference (a leaf below 0, encoded -(leaf + 1)) the first
    // time the walk meets it; references outside the arrays are dropped.
    // Each record is pushed once at most, so the stack never fills; the test
    // of the top only guards against marks and stack sized for other counts.
    void Push(int32_t ref) {
        const bool first = ref < 0 ? leafs.FirstVisit(-(ref + 1)) : nodes.FirstVisit(ref);
        if (first && top < capacity) stack[top++] = ref;
    }
    bool Empty() const { return top == 0; }
    int32_t Pop() { return stack[--top]; }

    VisitMarks nodes;
    VisitMarks leafs;
    VisitMarks brushes;
    std::unique_ptr<int32_t[]> stack;
    int64_t capacity = 0;
    int64_t top = 0;
};
