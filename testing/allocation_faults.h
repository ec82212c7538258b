// Allocations that fail on demand, for tests of what a program does when
// memory runs out. The object that implements this replaces the program's
// operator new and delete, so only the tests that use it link it
// (glyphstrip_allocation_faults).
#pragma once

#include <cstddef>

namespace glyphstrip::testkit {

// The allocation `skipped` allocations from now (0: the next one) fails with
// std::bad_alloc, once; those before and after it succeed.
void FailOneAllocation(long skipped);
// Every allocation of at least `bytes` fails from now on, as under a limit
// on one allocation's size.
void FailAllocationsOf(std::size_t bytes);
// Allocations succeed again. True when an armed failure happened.
bool StopFailingAllocations();

}  // namespace glyphstrip::testkit
