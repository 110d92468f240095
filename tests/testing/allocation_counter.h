// Counts heap allocations: a program linked with allocation_counter.cpp replaces the
// global operator new with a counting one over malloc. Read it before and after the
// code under watch; the difference is what that code allocated.
#pragma once

namespace testing_support {

// Allocations made through the global operator new since the program started.
long long AllocationCount();

}  // namespace testing_support
