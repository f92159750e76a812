// The switch behind the allocation-failure test hook.
#include "incw/allocation_faults.h"

uint32_t vexa_failing_allocations = 0;

void vexaFailNextAllocation(VexaAllocKind kind) { vexa_failing_allocations |= uint32_t{1} << kind; }

void vexaClearAllocationFaults() { vexa_failing_allocations = 0; }
