// The process-wide memory block table: every byte region a script can reach
// through a number (struct blocks, malloc blocks, variable values and variable
// records). Numbers are ids, never machine addresses: each region owns the
// number range base .. base + span - 1 (bases are non-zero, disjoint and below
// 2^31), and every access through a number is checked against the one live
// region holding it before any byte is touched.
#pragma once

#include <cstdint>

#include "interp/vexa.h"
#include "incw/size_limit.h"

enum VexaMemKind : int32_t {
  MEM_STRUCT_BLOCK = 1,  // a struct's zeroed block, released with its root variable
  MEM_MALLOC_BLOCK = 2,  // a zeroed block from malloc, released by free
  MEM_VAR_VALUE = 3,     // a variable's current value text and terminator
  MEM_VAR_RECORD = 4,    // a variable record: it locates the variable, holds no bytes
};

// A resolved access. bytes .. bytes + size - 1 are the region's bytes as they
// are now; offset is where the number points. Valid until the region or the
// variable it follows changes.
struct VexaMemView {
  VexaMemKind kind;
  uint32_t base;
  uint32_t offset;
  uint8_t *bytes;  // null for a variable record
  uint32_t size;
  vexaVar *var;  // the variable a region follows or belongs to; null for malloc
};

// Largest block the table hands out: the limit on any block a script asks for.
constexpr int64_t kVexaMemMaxBlock = VEXA_MAX_BLOCK;

// Registers a region and returns its base, 0 when it cannot be made. Block kinds
// get size zeroed bytes owned by the table (owner may be null, see vexaMemAdopt);
// variable kinds follow owner (size is ignored), and a variable registered again
// under the same kind answers its existing base. A region with an owner goes when
// the owner's record is released.
uint32_t vexaMemRegister(VexaMemKind kind, vexaVar *owner, int64_t size);
// Gives a block an owner whose release releases it.
void vexaMemAdopt(uint32_t base, vexaVar *owner);
// True when number lies in a live region and length bytes from it lie inside it
// (length 0 only locates the region). Reading may take a variable value's
// terminator, writing only its text bytes; a variable record has no bytes.
bool vexaMemResolve(int64_t number, int64_t length, VexaMemView *view);
bool vexaMemResolveWrite(int64_t number, int64_t length, VexaMemView *view);
// Removes the region of that base; later numbers of it resolve to nothing.
// 1 when it was live.
int vexaMemRelease(uint32_t base);
// Releases every region and the blocks they hold (at process exit); numbers are
// handed out from the first one again.
void vexaMemReleaseAll();
// The number of live regions (tests and diagnostics).
int32_t vexaMemRegionCount();
// Changes whenever a region is made or released, so that a block's bytes
// located earlier are known to be where they were while it stands.
uint64_t vexaMemGeneration();

// Makes sure the table hears of every released variable record (the variable
// store's release hook); call before handing out anything tied to a record.
void vexaMemWatchVariables();
// One more listener told of each released record (the struct member registry).
void vexaMemSetReleaseListener(void (*listener)(vexaVar *var));
