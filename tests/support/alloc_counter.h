// Counts every C++ allocation of the test program that links the
// orv_alloc_counter object (it replaces the global operator new and delete),
// so that a test can show that a frame allocates nothing:
//
//     const long before = AllocationCount();
//     ... frames ...
//     EXPECT_EQ(AllocationCount() - before, 0);
//
// Allocations the driver makes with malloc are not seen.
#pragma once

#include <cstddef>

long AllocationCount();

// The largest single allocation (in bytes, through operator new) since the
// last ResetLargestAllocation, so that a test can show that a loader's
// buffers follow its input and not a fixed size per item.
size_t LargestAllocation();
void ResetLargestAllocation();

// With true, an allocation made while the OpenGL driver is on the stack is
// no longer counted, until the call with false. Mesa's software rasteriser
// compiles a shader with LLVM, a C++ library that allocates through this
// operator new, the first time a combination of states is drawn, which may
// be in any frame. Each allocation then costs a walk of the stack, so a test
// turns this on only for the frames it counts.
void IgnoreDriverAllocations(bool on);
