// A test's way to make the next allocation of one kind fail, so that the paths
// that handle running out of memory can be run on purpose. Nothing arms it
// outside tests; an unarmed check reads one flag word.
#pragma once

#include <cstdint>

enum VexaAllocKind : uint8_t {
  VEXA_ALLOC_EXPRESSION = 0,   // the texts of a vexaExprEvaluate call (it throws std::bad_alloc)
  VEXA_ALLOC_JOINED_LIST = 1,  // the list text of vexaJoinArgs (none answered)
  VEXA_ALLOC_MEMBER_TEXT = 2,  // the member text of resolveStructMember (std::bad_alloc)
};

// One bit per kind whose next allocation fails.
extern uint32_t vexa_failing_allocations;

// Arms a kind: its next allocation fails, once.
void vexaFailNextAllocation(VexaAllocKind kind);
// Disarms every kind (a test's tear-down).
void vexaClearAllocationFaults();

// True when this allocation of the kind is to fail; that disarms the kind.
inline bool vexaAllocationFails(VexaAllocKind kind) {
  uint32_t bit = uint32_t{1} << kind;
  if (__builtin_expect((vexa_failing_allocations & bit) == 0, 1)) return false;
  vexa_failing_allocations &= ~bit;
  return true;
}
