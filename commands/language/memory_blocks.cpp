// The memory block table: number ranges handed to byte regions, the checked
// resolution of a number to its region, and the release of regions with their
// blocks or with the variables they follow.
#include "commands/language/memory_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "interp/list_cache.h"
#include "interp/variables.h"

namespace {

// Numbers below this are never handed out, so small script numbers never
// resolve by accident.
constexpr uint32_t kFirstBase = uint32_t(1) << 20;
// Every region ends below 2^31, so "%li" and "%lu" print the same number.
constexpr uint32_t kNumberLimit = 0x7FFFFFFFu;
// Room between regions: one past a region's end never reaches the next one.
constexpr uint32_t kGap = 16;
// Numbers reserved for a variable value: a value that grows past its range
// keeps only the bytes inside it reachable.
constexpr uint32_t kValueSpan = 65536;

struct FreeBytes {
  void operator()(uint8_t *bytes) const { free(bytes); }
};

struct Region {
  VexaMemKind kind;
  uint32_t span;  // numbers reserved: base .. base + span - 1
  std::unique_ptr<uint8_t, FreeBytes> block;  // the bytes of a block kind
  uint32_t block_size;
  vexaVar *owner;  // released with this record; may be null
};

std::map<uint32_t, Region> regions;
std::unordered_map<vexaVar *, std::vector<uint32_t>> bases_of_owner;
// Counts every region made or released (see vexaMemGeneration).
uint64_t generation = 0;
uint32_t next_base = kFirstBase;

void (*previous_hook)(vexaVar *) = nullptr;
void (*release_listener)(vexaVar *) = nullptr;
bool hook_installed = false;

uint32_t align_up(uint64_t n) { return (uint32_t)((n + 15) & ~uint64_t(15)); }

bool is_block(VexaMemKind kind) { return kind == MEM_STRUCT_BLOCK || kind == MEM_MALLOC_BLOCK; }

// A free range of span numbers: after the last region while there is room, else
// the first gap between live regions large enough. 0 when none is left.
uint32_t find_room(uint32_t span) {
  uint64_t need = (uint64_t)span + kGap;
  if ((uint64_t)next_base + need <= kNumberLimit) {
    uint32_t base = next_base;
    next_base = align_up((uint64_t)base + need);
    return base;
  }
  uint64_t start = kFirstBase;
  for (const auto &[base, region] : regions) {
    if (start + need <= base) return (uint32_t)start;
    start = align_up((uint64_t)base + region.span + kGap);
  }
  return start + need <= kNumberLimit ? (uint32_t)start : 0;
}

// How many regions the owners falling in each cell (by their address) hold, so
// that the release of a record in an empty cell, most records, skips the owner
// table.
constexpr int kOwnerCellBits = 8;
uint32_t regions_in_cell[1u << kOwnerCellBits];

inline uint32_t &owner_cell(const vexaVar *owner) {
  uint64_t key = reinterpret_cast<uintptr_t>(owner);
  return regions_in_cell[(key * 0x9E3779B97F4A7C15ull) >> (64 - kOwnerCellBits)];
}

void note_owner(uint32_t base, vexaVar *owner) {
  if (!owner) return;
  bases_of_owner[owner].push_back(base);
  ++owner_cell(owner);
}

void forget_owner(uint32_t base, vexaVar *owner) {
  auto entry = bases_of_owner.find(owner);
  if (entry == bases_of_owner.end()) return;
  std::vector<uint32_t> &bases = entry->second;
  for (size_t k = 0; k < bases.size(); ++k) {
    if (bases[k] != base) continue;
    bases.erase(bases.begin() + (long)k);
    --owner_cell(owner);
    break;
  }
  if (bases.empty()) bases_of_owner.erase(entry);
}

void release_hook(vexaVar *var) {
  auto entry = owner_cell(var) ? bases_of_owner.find(var) : bases_of_owner.end();
  if (entry != bases_of_owner.end()) {
    std::vector<uint32_t> bases = entry->second;  // vexaMemRelease edits the entry
    for (uint32_t base : bases) vexaMemRelease(base);
  }
  if (release_listener) release_listener(var);
  if (previous_hook) previous_hook(var);
}

// The region's bytes as they are now; writing never takes a value's terminator,
// so the value stays a terminated text.
void current_bytes(const Region &region, bool write, uint8_t **bytes, uint32_t *size) {
  if (is_block(region.kind)) {
    *bytes = region.block.get();
    *size = region.block_size;
    return;
  }
  *bytes = nullptr;
  *size = 0;
  if (region.kind != MEM_VAR_VALUE || !region.owner || !region.owner->val) return;
  size_t len = strlen(region.owner->val) + (write ? 0 : 1);
  *bytes = reinterpret_cast<uint8_t *>(region.owner->val);
  *size = len < region.span ? (uint32_t)len : region.span;
}

bool resolve(int64_t number, int64_t length, bool write, VexaMemView *view) {
  if (number <= 0 || number > (int64_t)kNumberLimit || length < 0) return false;
  auto it = regions.upper_bound((uint32_t)number);
  if (it == regions.begin()) return false;
  --it;
  uint32_t base = it->first;
  const Region &region = it->second;
  uint64_t offset = (uint64_t)number - base;
  if (offset >= region.span) return false;
  uint8_t *bytes;
  uint32_t size;
  current_bytes(region, write, &bytes, &size);
  bool inside = length == 0 ? (offset == 0 || offset < size) : offset + (uint64_t)length <= size;
  if (!inside) return false;
  if (write && region.kind == MEM_VAR_VALUE) vexaValueChanged(region.owner);  // written through the view
  if (view) {
    view->kind = region.kind;
    view->base = base;
    view->offset = (uint32_t)offset;
    view->bytes = bytes;
    view->size = size;
    view->var = region.owner;
  }
  return true;
}

}  // namespace

void vexaMemWatchVariables() {
  if (vexaVarReleaseHook == release_hook) return;
  // Installed once, chaining whatever hook was there; put back if the store's
  // hook was cleared since (a hook installed after this one chains to it).
  if (hook_installed && vexaVarReleaseHook) return;
  previous_hook = hook_installed ? nullptr : vexaVarReleaseHook;
  vexaVarReleaseHook = release_hook;
  hook_installed = true;
}

void vexaMemSetReleaseListener(void (*listener)(vexaVar *var)) {
  release_listener = listener;
  vexaMemWatchVariables();
}

uint32_t vexaMemRegister(VexaMemKind kind, vexaVar *owner, int64_t size) {
  if (is_block(kind)) {
    if (size < 1 || size > kVexaMemMaxBlock) return 0;
  } else {
    if (!owner) return 0;
    auto entry = bases_of_owner.find(owner);
    if (entry != bases_of_owner.end())
      for (uint32_t base : entry->second)
        if (regions.at(base).kind == kind) return base;
  }
  if (owner) vexaMemWatchVariables();
  uint32_t span = 1;
  if (is_block(kind)) {
    span = (uint32_t)size;
  } else if (kind == MEM_VAR_VALUE) {
    size_t len = owner->val ? strlen(owner->val) + 1 : 1;
    span = len > kValueSpan && len < (size_t)kVexaMemMaxBlock ? (uint32_t)len : kValueSpan;
  }
  uint32_t base = find_room(span);
  if (!base) return 0;
  Region region{kind, span, nullptr, 0, owner};
  if (is_block(kind)) {
    region.block.reset(static_cast<uint8_t *>(calloc((size_t)size, 1)));
    if (!region.block) return 0;
    region.block_size = (uint32_t)size;
  }
  regions.emplace(base, std::move(region));
  ++generation;
  note_owner(base, owner);
  return base;
}

void vexaMemAdopt(uint32_t base, vexaVar *owner) {
  auto it = regions.find(base);
  if (it == regions.end() || !owner) return;
  vexaMemWatchVariables();
  if (it->second.owner) forget_owner(base, it->second.owner);
  it->second.owner = owner;
  note_owner(base, owner);
}

bool vexaMemResolve(int64_t number, int64_t length, VexaMemView *view) {
  return resolve(number, length, false, view);
}

bool vexaMemResolveWrite(int64_t number, int64_t length, VexaMemView *view) {
  return resolve(number, length, true, view);
}

int vexaMemRelease(uint32_t base) {
  auto it = regions.find(base);
  if (it == regions.end()) return 0;
  vexaVar *owner = it->second.owner;
  regions.erase(it);
  ++generation;
  if (owner) forget_owner(base, owner);
  return 1;
}

uint64_t vexaMemGeneration() { return generation; }

int32_t vexaMemRegionCount() { return (int32_t)regions.size(); }

void vexaMemReleaseAll() {
  regions.clear();
  ++generation;
  bases_of_owner.clear();
  memset(regions_in_cell, 0, sizeof regions_in_cell);
  next_base = kFirstBase;
}
