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

long AllocationCount();
