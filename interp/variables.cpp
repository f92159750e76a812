// Variable store and call frames: lookup by name, plain assignment through links,
// constants, flag setters, removal of variables and structs, and the push and
// release of call frames. How links stay safe is described in variables.h.
#include "interp/variables.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "incw/hash_table.h"
#include "incw/keyvalue_list.h"
#include "incw/stack.h"
#include "incw/wildcard.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/host.h"
#include "interp/list_cache.h"

void (*vexaVarReleaseHook)(vexaVar *var) = nullptr;

namespace {

// The type of a removed record that links still point at ("hollow"): it is in no
// frame list, owns nothing but its name, and reads as missing.
constexpr int32_t kRemoved = -1;
// Longest parent chain followed; a longer one is treated as broken.
constexpr int kMaxChain = 1000;

// A hollow record with the frame it may come back to while that frame lives.
struct HollowRecord {
  vexaVar *record;
  vexaCallFrame *home;
};

// Few records are ever hollow: a plain list serves.
std::vector<HollowRecord> hollow_records;

char *copy_or_null(const char *text) {
  size_t n = text ? strlen(text) : 0;
  char *copy = static_cast<char *>(malloc(n + 1));
  if (!copy) return nullptr;
  if (n) memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

// Replaces the slot's text by a copy; false (slot unchanged) when memory runs out.
bool replace_text(char **slot, const char *text) {
  char *copy = copy_or_null(text);
  if (!copy) return false;
  free(*slot);
  *slot = copy;
  return true;
}

inline bool is_hollow(const vexaVar *var) { return var->type == kRemoved; }

vexaCallFrame *global_frame(vexaInterp *interp) { return vexaFrameAtLevel(interp, 0); }

// The frame a name refers to, and the name without its "::".
vexaCallFrame *frame_of(vexaInterp *interp, const char *name, const char **bare) {
  if (vexaIsGlobalName(name)) {
    *bare = name + 2;
    return global_frame(interp);
  }
  *bare = name;
  return interp->callframe;
}

}  // namespace

// The first record of each name in a frame's list, so that a frame holding
// more than a few variables is not searched record by record: an open table of
// name keys and records (linear probing, at most three quarters full) in one
// block with this header. Kept while caches are on, for frames whose search
// passed their first kHeadRecords records.
struct vexaNameIndex {
  struct Slot {
    uint64_t key;  // name_key of the record's name
    vexaVar *var;  // null: empty
  };
  uint32_t mask;  // slots - 1; the slot count is a power of two
  uint32_t used;
  Slot *slots;
};

namespace {

// A probe of the index costs less than comparing a fourth name (names often
// share their first bytes, as a struct's members do).
constexpr int32_t kHeadRecords = 3;
constexpr uint32_t kFewestSlots = 16;

// Variable names are short. A name of up to eight bytes is its own key: its
// bytes packed into a word, the first (never zero) in the low byte, so that
// equal keys mean equal names and the texts need no comparison. A longer name
// has a hash of its bytes with a zero low byte, and a matching key is checked
// against the text.
inline uint64_t name_key(const char *name) {
  const char *rest;
  uint64_t key = vexaPackName(name, &rest);
  if (!*rest) return key;
  uint64_t hash = key;
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(rest); *c; ++c) hash = hash * 131 + *c;
  return (hash * 0x9E3779B97F4A7C15ull) << 8;
}

inline bool is_packed_key(uint64_t key) { return (key & 0xff) != 0; }

// A key's first slot: one multiply spreads names that differ in any byte over
// the bits the table uses.
inline uint32_t home_slot(const vexaNameIndex *index, uint64_t key) {
  return (uint32_t)((key * 0x9E3779B97F4A7C15ull) >> 32) & index->mask;
}

// Names are short: compared here rather than through a library call.
inline bool has_name(const vexaVar *var, const char *name) {
  const char *own = var->name;
  if (!own) return false;
  while (*own && *own == *name) {
    ++own;
    ++name;
  }
  return *own == *name;
}

// The slot holding name (of that key), or the empty slot where it would go.
inline uint32_t probe(const vexaNameIndex *index, const char *name, uint64_t key) {
  uint32_t at = home_slot(index, key);
  bool packed = is_packed_key(key);
  for (const vexaNameIndex::Slot *slot = index->slots + at; slot->var; slot = index->slots + at) {
    if (slot->key == key && (packed || has_name(slot->var, name))) break;
    at = (at + 1) & index->mask;
  }
  return at;
}

// Empties a slot, moving later slots of the same run back so that every name
// stays reachable from its home slot.
void erase_slot(vexaNameIndex *index, uint32_t at) {
  vexaNameIndex::Slot *slots = index->slots;
  for (uint32_t next = (at + 1) & index->mask; slots[next].var; next = (next + 1) & index->mask) {
    uint32_t home = home_slot(index, slots[next].key);
    bool stays = at <= next ? (at < home && home <= next) : (at < home || home <= next);
    if (stays) continue;
    slots[at] = slots[next];
    at = next;
  }
  slots[at] = vexaNameIndex::Slot{0, nullptr};
  --index->used;
}

// Indexes of the smallest size are kept for the next frames that need one: a
// procedure with a handful of variables makes one on every call.
constexpr int32_t kKeptIndexes = 8;
vexaNameIndex *kept_indexes[kKeptIndexes];
int32_t kept_index_count = 0;

void drop_index(vexaCallFrame *frame) {
  vexaNameIndex *index = frame->name_index;
  frame->name_index = nullptr;
  if (index && index->mask + 1 == kFewestSlots && kept_index_count < kKeptIndexes) {
    kept_indexes[kept_index_count++] = index;
    return;
  }
  free(index);
}

__attribute__((noinline)) void build_index(vexaCallFrame *frame) {
  uint32_t records = 0;
  for (vexaVar *var = frame->vars; var; var = var->next) ++records;
  uint32_t count = kFewestSlots;
  while (count < 2 * records) count *= 2;
  bool kept = count == kFewestSlots && kept_index_count > 0;
  auto *index = kept ? kept_indexes[--kept_index_count]
                     : static_cast<vexaNameIndex *>(malloc(sizeof(vexaNameIndex) + sizeof(vexaNameIndex::Slot) * count));
  if (!index) return;
  index->mask = count - 1;
  index->used = 0;
  index->slots = reinterpret_cast<vexaNameIndex::Slot *>(index + 1);
  memset(index->slots, 0, sizeof(vexaNameIndex::Slot) * count);
  for (vexaVar *var = frame->vars; var; var = var->next) {
    if (!var->name) continue;
    uint64_t key = name_key(var->name);
    uint32_t at = probe(index, var->name, key);
    if (index->slots[at].var) continue;  // the first of a name stays
    index->slots[at] = vexaNameIndex::Slot{key, var};
    ++index->used;
  }
  frame->name_index = index;
}

uint64_t last_layout = 0;

void new_layout(vexaCallFrame *frame) { frame->layout = ++last_layout; }

inline bool starts_with_digit(const char *name) { return name && (unsigned)(name[0] - '0') < 10u; }

// Puts record at the head of the frame's list, where it is the first of its name.
void push_record(vexaCallFrame *frame, vexaVar *record) {
  new_layout(frame);
  if (starts_with_digit(record->name)) ++frame->digit_names;
  record->next = frame->vars;
  frame->vars = record;
  vexaNameIndex *index = frame->name_index;
  if (!index || !record->name) return;
  if (4 * (index->used + 1) > 3 * (index->mask + 1)) {
    drop_index(frame);  // made again, larger, by the next long search
    return;
  }
  uint64_t key = name_key(record->name);
  uint32_t at = probe(index, record->name, key);
  if (!index->slots[at].var) ++index->used;
  index->slots[at] = vexaNameIndex::Slot{key, record};
}

// A frame without an index, searched record by record; one whose search passes
// its first records gets an index for the next searches.
__attribute__((noinline)) vexaVar *walk_frame(vexaCallFrame *frame, const char *name) {
  // A number read as a name (as expressions do) is missing from most frames.
  bool no_digit_names = frame->digit_names == 0;
  // The newest records, at the head, are the likeliest.
  vexaVar *var = frame->vars;
  for (int32_t k = 0; var && k < kHeadRecords; ++k, var = var->next)
    if (has_name(var, name)) return var;
  if (!var || (no_digit_names && starts_with_digit(name))) return nullptr;
  for (; var; var = var->next)
    if (has_name(var, name)) break;
  if (vexaCachesEnabled()) build_index(frame);
  return var;
}

inline vexaVar *find_in_frame(vexaCallFrame *frame, const char *name) {
  if (!frame) return nullptr;
  if (const vexaNameIndex *index = frame->name_index) {
    if (frame->digit_names == 0 && starts_with_digit(name)) return nullptr;
    return index->slots[probe(index, name, name_key(name))].var;
  }
  return walk_frame(frame, name);
}

// Before record leaves the frame: a later record of the same name becomes the first.
void unindex_record(vexaCallFrame *frame, vexaVar *record) {
  vexaNameIndex *index = frame->name_index;
  if (!index || !record->name) return;
  uint32_t at = probe(index, record->name, name_key(record->name));
  if (index->slots[at].var != record) return;
  vexaVar *next = record->next;
  while (next && !has_name(next, record->name)) next = next->next;
  if (next)
    index->slots[at].var = next;
  else
    erase_slot(index, at);
}

bool unlink_from_frame(vexaCallFrame *frame, vexaVar *record) {
  if (!frame) return false;
  for (vexaVar **slot = &frame->vars; *slot; slot = &(*slot)->next) {
    if (*slot == record) {
      new_layout(frame);
      if (starts_with_digit(record->name)) --frame->digit_names;
      unindex_record(frame, record);
      *slot = record->next;
      record->next = nullptr;
      return true;
    }
  }
  return false;
}

// The last record of the parent chain; null for a chain that does not end.
vexaVar *chain_end(vexaVar *var) {
  int steps = 0;
  while (var->parent) {
    if (++steps > kMaxChain) return nullptr;
    var = var->parent;
  }
  return var;
}

std::vector<HollowRecord>::iterator find_hollow(const vexaVar *record) {
  return std::find_if(hollow_records.begin(), hollow_records.end(),
                      [record](const HollowRecord &hollow) { return hollow.record == record; });
}

vexaCallFrame *hollow_home(const vexaVar *record) {
  auto hollow = find_hollow(record);
  return hollow == hollow_records.end() ? nullptr : hollow->home;
}

void forget_borrowed(vexaVar *link) {
  link->table = nullptr;
  link->stack = nullptr;
  link->list = nullptr;
}

void clear_flags(vexaVar *var) {
  var->is_pointer = 0;
  var->is_constant = 0;
  var->is_protected = 0;
  var->ignore_case = 0;
  memset(var->variant, 0, sizeof var->variant);
}

// What only an owner releases: its table, stack, member list and value.
void release_owned(vexaVar *owner) {
  delete owner->table;
  delete owner->stack;
  delete owner->list;
  forget_borrowed(owner);
  free_and_null(&owner->val);
  vexaValueChanged(owner);
}

// Records and frames of ended calls are kept for the next ones, so that a
// procedure call does not allocate and free them each time. A kept record keeps
// its name block too: a procedure's arguments come back under the same names.
// Only memory is reused here; nothing of a kept record is ever read as a value.
constexpr int32_t kKeptRecords = 64;
constexpr int32_t kKeptFrames = 32;
vexaVar *kept_records[kKeptRecords];
int32_t kept_record_count = 0;
vexaCallFrame *kept_frames[kKeptFrames];
int32_t kept_frame_count = 0;

// A value block shorter than this goes back with its record for the next value.
constexpr size_t kKeptValue = 64;

// A record's value block when it is short enough to be kept with the record;
// the record then no longer holds it.
char *take_small_value(vexaVar *record) {
  char *value = record->val;
  if (!value || strnlen(value, kKeptValue) >= kKeptValue) return nullptr;
  record->val = nullptr;
  return value;
}

// Releases a record out of every frame and book; its val is either null or a
// block that take_small_value gave.
// Frees a record with the name and value blocks it holds.
void destroy_record(vexaVar *record) {
  free(record->val);
  free(record->name);
  free(record);
}

void free_record(vexaVar *record) {
  if (record->subscript) free(record->subscript);
  if (kept_record_count < kKeptRecords) {
    char *name = record->name;
    char *value = record->val;
    memset(record, 0, sizeof *record);
    record->name = name;
    record->val = value;
    kept_records[kept_record_count++] = record;
    return;
  }
  destroy_record(record);
}

// Whether a block's text is at least n bytes long (so that it has room for n
// bytes and a terminator). Short texts are walked rather than measured by a call.
inline bool block_holds(const char *block, size_t n) {
  if (n > 16) return strnlen(block, n) >= n;
  for (size_t k = 0; k < n; ++k)
    if (!block[k]) return false;
  return true;
}

// reuse_or_copy for a text whose length n is known.
bool reuse_or_copy_measured(char **slot, const char *text, size_t n) {
  if (*slot && block_holds(*slot, n)) {
    memcpy(*slot, text, n + 1);
    return true;
  }
  char *copy = static_cast<char *>(malloc(n + 1));
  if (!copy) return false;
  memcpy(copy, text, n + 1);
  free(*slot);
  *slot = copy;
  return true;
}

// Copies text (none is "") into *slot, reusing the block there when it is long enough.
bool reuse_or_copy(char **slot, const char *text) {
  if (!text) text = "";
  return reuse_or_copy_measured(slot, text, strlen(text));
}

// Whether a kept record's name block now holds name: calls repeat, so it often
// holds it already, or has room for it (the names of another call's struct
// members). Names are short: one walk here costs less than comparing, measuring
// and copying through library calls. False (block unchanged) when name is longer.
inline bool name_block_takes(char *block, const char *name) {
  if (!block) return false;
  size_t k = 0;
  while (name[k] && name[k] == block[k]) ++k;
  if (!name[k] && !block[k]) return true;
  while (name[k] && block[k]) ++k;
  if (name[k]) return false;
  memcpy(block, name, k + 1);
  return true;
}

// A zeroed record named name (copied); null when memory runs out. Made for
// every variable of every call: kept in its callers.
__attribute__((always_inline)) inline vexaVar *new_record(const char *name) {
  vexaVar *record = kept_record_count > 0 ? kept_records[--kept_record_count]
                                          : static_cast<vexaVar *>(calloc(1, sizeof(vexaVar)));
  if (!record) return nullptr;
  if (!name_block_takes(record->name, name) && !reuse_or_copy(&record->name, name)) {
    free_record(record);
    return nullptr;
  }
  return record;
}

void forget_hollow(const vexaVar *record) {
  auto hollow = find_hollow(record);
  if (hollow != hollow_records.end()) hollow_records.erase(hollow);
}

void free_hollow(vexaVar *record) {
  VEXA_ASSERT(is_hollow(record));
  forget_hollow(record);
  free_record(record);
}

void register_link(vexaVar *link, vexaVar *target) {
  VEXA_ASSERT(link != target && !link->parent);
  link->next_link = target->links;
  target->links = link;
  link->parent = target;
}

// Takes a link off its target's book; a hollow target left without links goes.
// Links mostly go newest first (frames end in the reverse order of their
// making), so the search stops at the head.
void unregister_link(vexaVar *link) {
  vexaVar *target = link->parent;
  link->parent = nullptr;
  forget_borrowed(link);
  if (!target) return;
  for (vexaVar **slot = &target->links; *slot; slot = &(*slot)->next_link) {
    if (*slot == link) {
      *slot = link->next_link;
      break;
    }
  }
  link->next_link = nullptr;
  if (!target->links && is_hollow(target)) free_hollow(target);
}

// Copies the target's type, flags and shared parts into a link (not the value).
void take_shape(vexaVar *link, const vexaVar *target) {
  if (link->subscript) {
    link->type = VAR_AUTO;
    forget_borrowed(link);
    link->is_pointer = 0;
    link->ignore_case = 0;
    link->is_constant = target->is_constant;
    link->is_protected = target->is_protected;
    return;
  }
  // Every read through a link comes here: type, size, flags, member list and
  // variant lie together in the record and are copied as one block.
  constexpr size_t kShapeStart = offsetof(vexaVar, type);
  constexpr size_t kShapeEnd = offsetof(vexaVar, variant) + sizeof(vexaVar::variant);
  static_assert(offsetof(vexaVar, size) == kShapeStart + 4 && offsetof(vexaVar, is_pointer) == kShapeStart + 8 &&
                    offsetof(vexaVar, is_constant) == kShapeStart + 9 &&
                    offsetof(vexaVar, is_protected) == kShapeStart + 10 &&
                    offsetof(vexaVar, ignore_case) == kShapeStart + 11 &&
                    offsetof(vexaVar, list) == kShapeStart + 16 &&
                    offsetof(vexaVar, variant) == offsetof(vexaVar, list) + sizeof(vexaVar::list),
                "the shape fields lie together from type to variant, with nothing else among them");
  memcpy(reinterpret_cast<char *>(link) + kShapeStart, reinterpret_cast<const char *>(target) + kShapeStart,
         kShapeEnd - kShapeStart);
  link->stack = target->stack;
  link->table = target->table;
}

// The element an element link shows, or null when it is missing.
const char *linked_element(const vexaVar *link, const vexaVar *array) {
  if (array->type != VAR_ARRAY || !array->table) return nullptr;
  char *value = nullptr;
  if (array->table->get(link->subscript, &value)) return value;
  if (array->ignore_case && array->table->find_key(link->subscript, &value, 1)) return value;
  return nullptr;
}

// Brings a link up to date with its final target: shape and value. False when
// the target (or the linked element) is gone; the link then borrows nothing.
bool refresh_link(vexaVar *link) {
  vexaVar *target = chain_end(link);
  if (!target || is_hollow(target)) {
    forget_borrowed(link);
    return false;
  }
  const char *value = target->val;
  if (link->subscript) {
    value = linked_element(link, target);
    if (!value) {
      forget_borrowed(link);
      return false;
    }
  }
  take_shape(link, target);
  if (!value) value = "";
  // A target read through a link for the first time is stamped, so that later
  // reads know it unchanged.
  if (!link->subscript) vexaStampOf(target);
  // Copies only when the target changed since the last read: a copy made under
  // the target's present stamp is known to be equal without comparing.
  bool stamped = !link->subscript && target->value_stamp;
  bool current = stamped && link->val && link->value_stamp == target->value_stamp;
  if (!current) {
    if (stamped && target->val)
      reuse_or_copy_measured(&link->val, value, target->val_len);  // a stamped value's length is known
    else
      reuse_or_copy(&link->val, value);
  }
  link->value_stamp = link->subscript ? 0 : target->value_stamp;
  return true;
}

// refresh_link, answered without a call for the frequent read: a plain link to
// a record that is no link, whose value copy was made under the target's
// present stamp, so that only the shape is taken again.
inline bool refresh_link_quickly(vexaVar *link) {
  vexaVar *target = link->parent;
  if (!target->parent && !link->subscript && link->val && target->value_stamp &&
      link->value_stamp == target->value_stamp && !is_hollow(target)) {
    take_shape(link, target);
    return true;
  }
  return refresh_link(link);
}

void sync_links(vexaVar *owner) {
  for (vexaVar *link = owner->links; link; link = link->next_link) refresh_link(link);
}

// A link becomes a plain variable of its own, keeping its current value copy.
void make_plain(vexaVar *link) {
  unregister_link(link);
  free_and_null(&link->subscript);
  link->type = VAR_AUTO;
  link->size = 0;
  clear_flags(link);
  if (!link->val) link->val = copy_or_null("");
  vexaValueChanged(link);
}

// Puts a hollow record back at the head of its frame as a plain variable.
bool revive(vexaVar *record, vexaCallFrame *frame, const char *value) {
  VEXA_ASSERT(is_hollow(record));
  char *text = copy_or_null(value);
  if (!text) return false;
  forget_hollow(record);
  record->val = text;
  vexaValueChanged(record);
  record->type = VAR_AUTO;
  record->size = 0;
  clear_flags(record);
  record->level = frame->level;
  record->changed = 1;
  push_record(frame, record);
  return true;
}

bool make_array(vexaVar *owner) {
  hash_table *table = vexaNewTable(0);
  if (!table) return false;
  vexaValueChanged(owner);
  if (!replace_text(&owner->val, "<array>")) {
    delete table;
    return false;
  }
  vexaSetVarTable(owner, table, VAR_ARRAY);
  return true;
}

// Before a write: a link to a removed target brings it back in its frame (as an
// array for an element link) or becomes plain when that frame has ended; an
// element link whose array is no longer an array becomes plain too.
void settle_link(vexaVar *link) {
  vexaVar *target = chain_end(link);
  bool revived = false;
  if (target && is_hollow(target)) {
    vexaCallFrame *home = hollow_home(target);
    vexaVar *again = home ? find_in_frame(home, target->name) : nullptr;
    if (again) {
      // Made anew there by another route: follow it.
      vexaVar *final = chain_end(again);
      if (final && !is_hollow(final) && final != link) {
        unregister_link(link);  // may release the hollow target
        register_link(link, final);
        target = final;
      } else {
        target = nullptr;
      }
    } else if (home && revive(target, home, "")) {
      revived = true;
    } else {
      target = nullptr;
    }
  }
  if (target && link->subscript && (target->type != VAR_ARRAY || !target->table)) {
    if (!(revived && make_array(target))) target = nullptr;
  }
  if (!target) {
    make_plain(link);
    return;
  }
  take_shape(link, target);
}

// Releases a record already taken out of its frame. One that links still point
// at stays hollow (home: the frame it may come back to, null when none).
void dispose_record(vexaVar *record, vexaCallFrame *home) {
  if (vexaVarReleaseHook) vexaVarReleaseHook(record);
  vexaValueChanged(record);
  char *small_value = take_small_value(record);
  if (record->parent) {
    unregister_link(record);
    if (record->val) free_and_null(&record->val);
  } else {
    release_owned(record);
  }
  record->next = nullptr;
  if (!record->links) {
    record->val = small_value;
    free_record(record);
    return;
  }
  free(small_value);
  record->type = kRemoved;
  record->size = 0;
  clear_flags(record);
  free_and_null(&record->subscript);
  hollow_records.push_back(HollowRecord{record, home});
  for (vexaVar *link = record->links; link; link = link->next_link) forget_borrowed(link);
}

bool remove_from_frame(vexaCallFrame *frame, vexaVar *record) {
  if (!unlink_from_frame(frame, record)) return false;
  dispose_record(record, frame);
  return true;
}

// A struct member recorded in the root's list: the same record still in the frame.
bool is_member_of(vexaCallFrame *frame, const vexaVar *root, const vexaVar *candidate) {
  for (vexaVar *var = frame->vars; var; var = var->next) {
    if (var != candidate) continue;
    size_t n = strlen(root->name);
    return var->type == VAR_FIELD && var->name && strncmp(var->name, root->name, n) == 0 && var->name[n] == '.';
  }
  return false;
}

// Removes a struct root (not a link) with its member variables.
void struct_unset_record(vexaCallFrame *frame, vexaVar *root) {
  if (root->list) {
    for (KeyValueNode *node = root->list->head; node; node = node->next) {
      if (node->key_tag != KV_TAG_WORD) continue;
      vexaVar *member = reinterpret_cast<vexaVar *>(node->key);
      // A member removed earlier is simply gone; its pointer is never followed.
      if (is_member_of(frame, root, member)) remove_from_frame(frame, member);
    }
  }
  remove_from_frame(frame, root);
}

// The alias owner whose flags a setter changes: the target of a plain link.
vexaVar *flag_owner(vexaVar *var) {
  if (!var->parent || var->subscript) return var;
  vexaVar *target = chain_end(var);
  return target ? target : var;
}

int report_type(vexaInterp *interp, const char *name, const vexaVar *var) {
  if (var->type == VAR_DICTIONARY)
    return vexaReportErrorAt(interp, "set_var: Can't assign to '%s' (type %s)", name, var_type_name(var->type));
  return vexaReportErrorAt(interp, "set_var: Bad variable type '%s' (type %s)", name, var_type_name(var->type));
}

// A record's value was written as text: it is changed and, for a plain variable,
// has no byte count of its own any more, so that no reader goes by a count left
// from earlier bytes.
void mark_text_written(vexaVar *record) {
  if (record->type == VAR_AUTO) record->size = 0;
  record->changed = 1;
}

// Writes text as the value of a variable that is no link. A stamped value's
// block is written over when the text fits and the block is not much larger
// (the frequent small assignment then allocates nothing); the new value is
// stamped with its length and block size. False when memory runs out.
bool store_plain(vexaVar *var, const char *text) {
  size_t len = strlen(text);
  size_t cap = var->val_cap;
  bool fits = var->value_stamp && var->val && len < cap && cap <= 2 * len + 64;
  vexaValueChanged(var);
  if (fits) {
    memmove(var->val, text, len + 1);  // text may lie inside the old value
  } else {
    char *copy = static_cast<char *>(malloc(len + 1));
    if (!copy) return false;
    memcpy(copy, text, len + 1);
    free(var->val);
    var->val = copy;
    cap = len + 1;
  }
  mark_text_written(var);
  vexaStampValue(var, len, cap);
  return true;
}

}  // namespace

vexaCallFrame *vexaFrameAtLevel(vexaInterp *interp, int32_t level) {
  if (!interp) return nullptr;
  if (level < 0) level = 0;
  vexaCallFrame *frame = interp->callframe;
  while (frame && frame->level > level && frame->level != 0 && frame->parent) frame = frame->parent;
  return frame;
}

vexaVar *vexaGetVar(vexaInterp *interp, const char *name, int32_t level) {
  if (!interp) return nullptr;
  if (!interp->callframe) {
    vexaReportErrorAt(interp, "getvar: NULL callframe");
    return nullptr;
  }
  if (!name || !*name) return nullptr;
  vexaCallFrame *frame = interp->callframe;
  if (vexaIsGlobalName(name)) {
    name += 2;
    frame = global_frame(interp);
  } else if (level != -1) {
    frame = global_frame(interp);
  }
  vexaVar *var = find_in_frame(frame, name);
  if (var && var->parent && !refresh_link_quickly(var)) return nullptr;
  return var;
}

namespace {

// Remembers where a name was found in the current frame ("::name" lives in
// another frame and is not kept).
inline void keep_hint(vexaCallFrame *frame, const char *name, vexaVar *var, vexaVarHint &hint) {
  if (var && frame && frame->layout != 0 && !vexaIsGlobalName(name) && vexaCachesEnabled())
    hint = vexaVarHint{frame, frame->layout, var};
}

}  // namespace

vexaVar *vexaGetVarHintedSlowly(vexaInterp *interp, const char *name, vexaVarHint &hint) {
  vexaCallFrame *frame = interp ? interp->callframe : nullptr;
  if (vexaHintHolds(frame, hint)) {
    vexaVar *var = hint.var;
    if (var->parent && !refresh_link_quickly(var)) return nullptr;
    return var;
  }
  vexaVar *var = vexaGetVar(interp, name, -1);
  keep_hint(frame, name, var, hint);
  return var;
}

vexaVar *vexaGetVarGlob(vexaInterp *interp, const char *pattern, int16_t ignore_case, int32_t level) {
  if (!interp) return nullptr;
  if (!interp->callframe) {
    vexaReportErrorAt(interp, "getVarGlob: NULL callframe");
    return nullptr;
  }
  if (!pattern || !*pattern) return nullptr;
  bool global = level != -1 || strstr(pattern, "::") != nullptr;
  if (vexaIsGlobalName(pattern)) pattern += 2;
  vexaCallFrame *frame = global ? global_frame(interp) : interp->callframe;
  for (vexaVar *var = frame->vars; var; var = var->next) {
    if (!var->name || !wildcard_match(var->name, pattern, ignore_case)) continue;
    if (var->parent && !refresh_link(var)) continue;
    return var;
  }
  return nullptr;
}

int vexaVarExists(vexaInterp *interp, const char *name) { return vexaGetVar(interp, name, -1) ? 1 : 0; }

vexaVar *vexaFindInFrame(vexaCallFrame *frame, const char *name) { return name ? find_in_frame(frame, name) : nullptr; }

namespace {
uint64_t rename_count = 0;
}

uint64_t vexaRenameCount() { return rename_count; }

void vexaSwapVarNames(vexaCallFrame *frame, vexaVar *a, vexaVar *b) {
  std::swap(a->name, b->name);
  new_layout(frame);  // each name now leads to another record
  ++rename_count;
  drop_index(frame);  // its keys are the names' texts: made again when needed
}

vexaVar *vexaFindVar(vexaInterp *interp, const char *name) {
  if (!interp || !interp->callframe || !name || !*name) return nullptr;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  return find_in_frame(frame, bare);
}

vexaVar *vexaFindVarHinted(vexaInterp *interp, const char *name, vexaVarHint &hint) {
  vexaCallFrame *frame = interp ? interp->callframe : nullptr;
  if (vexaHintHolds(frame, hint)) return hint.var;
  vexaVar *var = vexaFindVar(interp, name);
  keep_hint(frame, name, var, hint);
  return var;
}

vexaVar *vexaVarTarget(vexaVar *var) {
  if (!var) return nullptr;
  vexaVar *target = chain_end(var);
  return target && !is_hollow(target) ? target : nullptr;
}

vexaVar *vexaPrepareWrite(vexaVar *var) {
  if (!var) return nullptr;
  vexaValueChanged(var);  // every writer comes here first
  if (var->parent) settle_link(var);
  return vexaVarTarget(var);
}

int vexaStoreValue(vexaVar *var, const char *value) {
  const char *text = value ? value : "";
  if (!var->parent) return store_plain(var, text) ? 0 : 1;
  vexaValueChanged(var);
  vexaVar *target = vexaVarTarget(var);
  if (!target) return 1;
  if (var->subscript) {
    if (!target->table || !target->table->set(var->subscript, *text ? text : "{}", 1)) return 1;
    target->changed = 1;
  } else {
    int steps = 0;
    for (vexaVar *p = var->parent; p && steps < kMaxChain; p = p->parent, ++steps) {
      vexaValueChanged(p);
      if (!replace_text(&p->val, text)) return 1;
      mark_text_written(p);
    }
  }
  if (!replace_text(&var->val, text)) return 1;
  mark_text_written(var);
  return 0;
}

int vexaStoreBytes(vexaVar *var, const char *bytes, int32_t count) {
  if (count < 0) count = 0;
  if (var->subscript) {
    // An element holds text only: the bytes up to the first zero byte.
    std::string text(bytes, (size_t)count);
    return vexaStoreValue(var, text.c_str());
  }
  vexaVar *holder = vexaPrepareWrite(var);
  if (!holder) holder = var;
  char *block = static_cast<char *>(malloc((size_t)count + 1));
  if (!block) return 1;
  if (count > 0) memcpy(block, bytes, (size_t)count);
  block[count] = 0;
  // A link keeps its own copy of the text; the bytes and their count live in the target.
  if (holder != var && !replace_text(&var->val, block)) {
    free(block);
    return 1;
  }
  vexaValueChanged(holder);
  free(holder->val);
  holder->val = block;
  for (vexaVar *record : {holder, var}) {
    record->size = count;
    record->changed = 1;
  }
  return 0;
}

vexaValueExtent vexaExtentOf(const vexaVar *var) {
  if (var->value_stamp && !var->parent && var->val) return {var->val_len, var->val_cap, var->value_stamp};
  size_t length = var->val ? strlen(var->val) : 0;
  return {length, var->val ? length + 1 : 0, 0};
}

bool vexaExtendValue(vexaVar *var, vexaValueExtent &extent, const char *const *texts, const size_t *lengths,
                     int32_t count) {
  size_t grown = extent.length;
  for (int32_t k = 0; k < count; ++k) grown += lengths[k];
  if (grown >= (size_t)INT32_MAX) return false;  // a value is counted in 32 bits
  if (grown + 1 > extent.capacity) {
    size_t wanted = grown + 1 > extent.capacity * 2 ? grown + 1 : extent.capacity * 2;
    char *block = static_cast<char *>(realloc(var->val, wanted));
    if (!block) return false;
    var->val = block;
    extent.capacity = wanted;
  }
  char *end = var->val + extent.length;
  for (int32_t k = 0; k < count; ++k) {
    memcpy(end, texts[k], lengths[k]);
    end += lengths[k];
  }
  *end = 0;
  extent.length = grown;
  vexaPropagateLinks(var);
  extent.stamp = 0;
  if (!var->parent) {
    vexaStampValue(var, grown, extent.capacity);
    extent.stamp = var->value_stamp;
  }
  return true;
}

int32_t vexaByteCount(vexaVar *var, const char **bytes) {
  vexaVar *holder = vexaVarTarget(var);
  if (!holder) holder = var;
  *bytes = holder->val ? holder->val : "";
  if (holder->type == VAR_AUTO && holder->val && holder->size > 0) return holder->size;
  return (int32_t)strlen(*bytes);
}

void vexaSetVarTable(vexaVar *owner, hash_table *table, int32_t type) {
  if (!owner || owner->parent) return;
  if (owner->table != table) delete owner->table;
  owner->table = table;
  owner->type = type;
  sync_links(owner);
}

hash_table *vexaNewTable(int32_t buckets) {
  hash_table *table = new (std::nothrow) hash_table(buckets < 1 ? 250 : buckets, 0);
  if (table && !table->buckets()) {
    delete table;
    return nullptr;
  }
  // Keys are placed in their buckets when something first needs the order;
  // without caches each is placed at once, so that runs can be compared.
  if (table) table->defer_placement = vexaCachesEnabled();
  return table;
}

vexaVar *vexaNewVar(vexaCallFrame *frame, const char *name, const char *value) {
  if (!frame || !name || !*name) return nullptr;
  for (const HollowRecord &hollow : hollow_records)
    if (hollow.home == frame && strcmp(hollow.record->name, name) == 0)
      return revive(hollow.record, frame, value) ? hollow.record : nullptr;
  vexaVar *var = new_record(name);
  if (!var) return nullptr;
  if (!reuse_or_copy(&var->val, value)) {
    free_record(var);
    return nullptr;
  }
  var->type = VAR_AUTO;
  var->level = frame->level;
  var->changed = 1;
  push_record(frame, var);
  return var;
}

vexaVar *vexaLinkVar(vexaInterp *interp, const char *local, vexaVar *target, const char *subscript) {
  if (!interp || !interp->callframe || !local || !*local || !target) return nullptr;
  // Follow a target that is itself a link, so that every link names its final record.
  if (target->parent) {
    if (!subscript && target->subscript) subscript = target->subscript;
    target = chain_end(target);
    if (!target) return nullptr;
  }
  vexaVar *link = new_record(local);
  if (!link) return nullptr;
  // A kept record's block takes the first value copy; until then it only
  // tells whether a copy is needed at all.
  bool made = link->val || reuse_or_copy(&link->val, "");
  link->subscript = subscript ? copy_or_null(subscript) : nullptr;
  if (!made || (subscript && !link->subscript)) {
    free_record(link);
    return nullptr;
  }
  register_link(link, target);
  link->level = interp->callframe->level;
  link->changed = 1;
  if (!refresh_link(link)) link->val[0] = 0;
  push_record(interp->callframe, link);
  return link;
}

int set_var(vexaInterp *interp, const char *name, const char *value, void *) {
  if (!interp || !interp->callframe || !name || !*name) return 1;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  if (!*bare) return 1;
  vexaVar *var = find_in_frame(frame, bare);
  if (!var) return vexaNewVar(frame, bare, value) ? 0 : 1;
  if (var->parent || var->type != VAR_AUTO) vexaPrepareWrite(var);  // a plain one: see vexaStoreValue
  if (var->type != VAR_AUTO) {
    report_type(interp, name, var);
    return 1;
  }
  return vexaStoreValue(var, value);
}

int vexaSetVarAdopting(vexaInterp *interp, const char *name, char *block, size_t length, size_t capacity) {
  if (!interp || !interp->callframe || !name || !*name) {
    free(block);
    return 1;
  }
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  vexaVar *var = *bare ? find_in_frame(frame, bare) : nullptr;
  if (*bare && !var) var = vexaNewVar(frame, bare, "");
  // A link or a typed variable is written as set_var writes it.
  if (!var || var->parent || var->type != VAR_AUTO) {
    int status = set_var(interp, name, block, nullptr);
    free(block);
    return status;
  }
  vexaValueChanged(var);
  free(var->val);
  var->val = block;
  mark_text_written(var);
  vexaStampValue(var, length, capacity);
  return 0;
}

int vexaCreateConst(vexaInterp *interp, const char *name, const char *value, int16_t is_protected, int16_t overwrite) {
  if (!interp || !interp->callframe || !name) return 1;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  if (!*bare) return 1;
  vexaVar *var = find_in_frame(frame, bare);
  if (var && !overwrite) {
    vexaReportErrorAt(interp, "%s: Variable '%s' already exists", "const", name);
    return 1;
  }
  if (var) {
    vexaPrepareWrite(var);
    if (vexaStoreValue(var, value)) return 1;
    vexaVar *owner = flag_owner(var);
    for (vexaVar *v : {owner, var}) {
      v->is_constant = 1;
      v->is_pointer = 0;
      v->is_protected = is_protected ? 1 : 0;
      v->changed = 0;
    }
    return 0;
  }
  var = vexaNewVar(frame, bare, value);
  if (!var) return 1;
  var->is_constant = 1;
  var->is_protected = is_protected ? 1 : 0;
  var->level = 0;
  var->changed = 0;
  return 0;
}

int vexaSetVarType(vexaInterp *interp, const char *name, int32_t type) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return 0;
  vexaVar *owner = flag_owner(var);
  owner->type = type;
  var->type = type;
  sync_links(owner);
  return 1;
}

int vexaSetVarSize(vexaInterp *interp, const char *name, int32_t size) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return 0;
  vexaVar *owner = flag_owner(var);
  owner->size = size;
  var->size = size;
  sync_links(owner);
  return 1;
}

int vexaSetVarPointer(vexaInterp *interp, const char *name, int16_t flag) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return 0;
  vexaVar *owner = flag_owner(var);
  owner->is_pointer = flag ? 1 : 0;
  var->is_pointer = owner->is_pointer;
  sync_links(owner);
  return 1;
}

int vexaSetConstFlag(vexaInterp *interp, const char *name) {
  if (!name || !*name) return 1;
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return 1;
  vexaVar *owner = flag_owner(var);
  owner->is_constant = 1;
  var->is_constant = 1;
  sync_links(owner);
  return 0;
}

int vexaClearConstFlag(vexaInterp *interp, const char *name) {
  if (!name || !*name) return 1;
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return 1;
  vexaVar *owner = flag_owner(var);
  owner->is_constant = owner->is_protected = 0;
  var->is_constant = var->is_protected = 0;
  sync_links(owner);
  return 0;
}

int vexaSetArrayNoCase(vexaInterp *interp, const char *name) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var || var->type != VAR_ARRAY) return 1;
  vexaVar *owner = flag_owner(var);
  owner->ignore_case = 1;
  var->ignore_case = 1;
  sync_links(owner);
  return 0;
}

void vexaPropagateLinks(vexaVar *var) {
  if (!var) return;
  vexaValueChanged(var);  // editors in place come here after the edit
  if (var->parent) {
    settle_link(var);
    vexaVar *target = vexaVarTarget(var);
    if (var->parent && target) {
      if (var->subscript) {
        if (target->table) target->table->set(var->subscript, var->val && *var->val ? var->val : "{}", 1);
        target->changed = 1;
      } else {
        int steps = 0;
        for (vexaVar *p = var->parent; p && steps < kMaxChain; p = p->parent, ++steps) {
          vexaValueChanged(p);
          if (var->val)
            replace_text(&p->val, var->val);
          else
            free_and_null(&p->val);
          mark_text_written(p);
        }
      }
    }
  }
  mark_text_written(var);
}

int vexaUnsetVar(vexaInterp *interp, const char *name) {
  if (!interp || !interp->callframe || !name || !*name) return 0;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  vexaVar *var = find_in_frame(frame, bare);
  if (!var) return 0;
  // A link whose target is gone counts as plain.
  int32_t type = var->parent && !refresh_link(var) ? VAR_AUTO : var->type;
  if (type != VAR_AUTO && type != VAR_STRUCT && type != VAR_FIELD) return 0;
  return remove_from_frame(frame, var) ? 1 : 0;
}

int vexaRemoveVar(vexaInterp *interp, const char *name) {
  if (!interp || !interp->callframe || !name || !*name) return 0;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  vexaVar *var = find_in_frame(frame, bare);
  return var && remove_from_frame(frame, var) ? 1 : 0;
}

int vexaRemoveRecord(vexaCallFrame *frame, vexaVar *var) { return var && remove_from_frame(frame, var) ? 1 : 0; }

void vexaUnlinkVar(vexaVar *var) {
  if (var && var->parent) make_plain(var);
}

int vexaStructUnset(vexaInterp *interp, const char *name, int16_t complain, void *) {
  if (!interp || !interp->callframe || !name || !*name) return complain ? 1 : 0;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  vexaVar *var = find_in_frame(frame, bare);
  if (!var) return complain ? 1 : 0;
  bool live = !var->parent || refresh_link(var);
  if (live && var->type == VAR_STRUCT && var->list) {
    if (var->parent)
      remove_from_frame(frame, var);  // a link to a struct only goes away
    else
      struct_unset_record(frame, var);
    return 0;
  }
  if (!complain) return 0;
  return vexaReportErrorAt(interp, "%s: '%s' not found", "struct unset", name);
}

int vexaForceUnset(vexaInterp *interp, const char *name) {
  if (!interp || !interp->callframe || !name || !*name) return 1;
  const char *bare;
  vexaCallFrame *frame = frame_of(interp, name, &bare);
  vexaVar *var = find_in_frame(frame, bare);
  if (!var) return 1;
  if (var->parent) return remove_from_frame(frame, var) ? 0 : 1;  // a link only goes away
  if (var->type == VAR_ARRAY) vexaSetVarTable(var, nullptr, VAR_AUTO);
  var->is_protected = 0;
  char word_unset[] = "unset", word_nocomplain[] = "-nocomplain", word_const[] = "-const";
  char *words[] = {word_unset, const_cast<char *>(name), word_nocomplain, word_const, nullptr};
  int status = vexa_hooks.unset_variable ? vexa_hooks.unset_variable(interp, 4, words, nullptr) : VEXA_OK;
  // Whatever the command could not remove (a stack, say) goes anyway.
  if (find_in_frame(frame, bare) == var) remove_from_frame(frame, var);
  return status;
}

#ifdef VEXA_CHECKS
namespace {

bool booked_under(const vexaVar *link, const vexaVar *target) {
  for (const vexaVar *booked = target->links; booked; booked = booked->next_link)
    if (booked == link) return true;
  return false;
}

// Every link a target's book holds points back at it.
void check_book(const vexaVar *target) {
  for (const vexaVar *link = target->links; link; link = link->next_link) VEXA_ASSERT(link->parent == target);
}

}  // namespace

void vexaCheckConsistency(const vexaInterp *interp) {
  for (const vexaCallFrame *frame = interp ? interp->callframe : nullptr; frame; frame = frame->parent) {
    VEXA_ASSERT(frame->parent ? frame->level == frame->parent->level + 1 : frame->level == 0);
    int32_t digit_names = 0;
    for (const vexaVar *var = frame->vars; var; var = var->next) {
      VEXA_ASSERT(!is_hollow(var));
      if (var->parent) VEXA_ASSERT(booked_under(var, var->parent));
      check_book(var);
      if (starts_with_digit(var->name)) ++digit_names;
    }
    VEXA_ASSERT(frame->digit_names == digit_names);
  }
  for (const HollowRecord &hollow : hollow_records) {
    VEXA_ASSERT(is_hollow(hollow.record));
    VEXA_ASSERT(hollow.record->links != nullptr);
    check_book(hollow.record);
  }
}
#else
void vexaCheckConsistency(const vexaInterp *) {}
#endif

namespace {

// A frame whose variables are gone, with the name block it may still hold.
// Frees a frame with the name block it holds.
void destroy_frame(vexaCallFrame *frame) {
  free(frame->proc_name);
  free(frame);
}

void release_frame(vexaCallFrame *frame) {
  char *name_block = frame->proc_name;
  if (kept_frame_count < kKeptFrames) {
    memset(frame, 0, sizeof *frame);
    frame->proc_name = name_block;
    kept_frames[kept_frame_count++] = frame;
    return;
  }
  destroy_frame(frame);
}

}  // namespace

void vexaReleaseKeptRecords() {
  while (kept_record_count > 0) destroy_record(kept_records[--kept_record_count]);
  while (kept_index_count > 0) free(kept_indexes[--kept_index_count]);
  while (kept_frame_count > 0) destroy_frame(kept_frames[--kept_frame_count]);
}

vexaCallFrame *vexaPushCallFrame(vexaInterp *interp, const char *proc_name) {
  if (!interp) return nullptr;
  vexaCallFrame *frame = kept_frame_count > 0 ? kept_frames[--kept_frame_count]
                                              : static_cast<vexaCallFrame *>(calloc(1, sizeof(vexaCallFrame)));
  if (!frame) return nullptr;
  // A kept frame's name block often holds the name already: calls repeat.
  bool named = proc_name && frame->proc_name && strcmp(frame->proc_name, proc_name) == 0;
  if (proc_name && !named && !reuse_or_copy(&frame->proc_name, proc_name)) {
    release_frame(frame);
    return nullptr;
  }
  if (!proc_name) free_and_null(&frame->proc_name);
  frame->level = interp->callframe ? interp->callframe->level + 1 : 0;
  frame->parent = interp->callframe;
  new_layout(frame);
  interp->callframe = frame;
  return frame;
}

void vexaDropCallFrame(vexaInterp *interp) {
  if (!interp || !interp->callframe) return;
  vexaCallFrame *frame = interp->callframe;
  // The name block goes back with the frame; the frame is nobody's while its
  // variables are released.
  char *name_block = frame->proc_name;
  frame->proc_name = nullptr;
  // Structs with members first, so that their members go with them.
  for (bool again = true; again;) {
    again = false;
    for (vexaVar *var = frame->vars; var; var = var->next) {
      if (!var->parent && var->type == VAR_STRUCT && var->list && var->list->count > 0) {
        struct_unset_record(frame, var);
        again = true;
        break;
      }
    }
  }
  // Hollow records of this frame can no longer come back here.
  for (HollowRecord &hollow : hollow_records)
    if (hollow.home == frame) hollow.home = nullptr;
  vexaVar *var = frame->vars;
  frame->vars = nullptr;
  frame->digit_names = 0;
  new_layout(frame);
  drop_index(frame);
  while (var) {
    vexaVar *next = var->next;
    dispose_record(var, nullptr);
    var = next;
  }
  interp->callframe = frame->parent;
  frame->proc_name = name_block;
  release_frame(frame);
}
