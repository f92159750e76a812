// Structs, pointer variables and raw memory. A struct is a zeroed block of the
// memory block table divided into named fields; its root variable holds the
// block's reference and one member variable per field holds the field's. Every
// byte read or written here goes through a checked table resolution.
#include "commands/language/structs.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/language/memory_blocks.h"
#include "commands/language/set_and_upvar.h"
#include "commands/system/option_commands.h"
#include "incw/allocation_faults.h"
#include "incw/dynamic_strings.h"
#include "incw/keyvalue_list.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "incw/subcommands.h"
#include "incw/wildcard.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/list_cache.h"
#include "interp/subst.h"
#include "interp/variables.h"

static int vexaCommandOfAddressb(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
static int vexaCommandSetb(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

namespace {

// Longest field name kept from a field text.
constexpr size_t kMaxFieldName = 256;

// ---- Small helpers ----

std::string decimal(int64_t n) {
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, n);
  return text;
}

std::string trim_blanks(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

int64_t reference_of(const char *text) { return read_int64(text ? text : ""); }

// An address fault of a guarded command: the fault report, the detail as the
// error text and status 1.
int address_fault(vexaInterp *interp, const char *place, const char *detail) {
  report_exception(place, detail);
  vexaSetResult(interp, detail, 0);
  return VEXA_ERROR;
}

// A field text "name size" split: the name (before the first blank or tab, cut
// to 256 characters) and the size read after it. False when there is no blank.
bool split_field(const char *field, std::string *name, int64_t *size) {
  std::string text = trim_blanks(field);
  size_t blank = text.find_first_of(" \t");
  if (blank == std::string::npos) return false;
  *name = trim_blanks(text.substr(0, blank < kMaxFieldName ? blank : kMaxFieldName));
  *size = read_int64(trim_blanks(text.substr(blank)).c_str());
  return true;
}

// ---- Member registry: which struct root each live member record belongs to ----
// A root's member list holds record pointers; one is followed only while the
// registry still pairs it with that root, so a member removed on its own (plain
// unset) is never touched again.

std::unordered_map<vexaVar *, vexaVar *> member_roots;
// Counts every change of the registry (see MemberSlot).
uint64_t registry_generation = 0;

void forget_record(vexaVar *var) {
  if (var->struct_member && member_roots.erase(var)) ++registry_generation;
  if (var->type != VAR_STRUCT || var->parent) return;
  ++registry_generation;
  for (auto it = member_roots.begin(); it != member_roots.end();)
    it = it->second == var ? member_roots.erase(it) : std::next(it);
}

void watch_members() {
  static bool listening = false;
  if (!listening) vexaMemSetReleaseListener(forget_record);
  listening = true;
  vexaMemWatchVariables();
}

// The live member records of a struct variable (or of the struct a link shows),
// in field order.
std::vector<vexaVar *> live_members(vexaVar *root) {
  std::vector<vexaVar *> members;
  vexaVar *owner = vexaVarTarget(root);
  if (!owner || owner->type != VAR_STRUCT || !owner->list) return members;
  for (KeyValueNode *node = owner->list->head; node; node = node->next) {
    if (node->key_tag != KV_TAG_WORD) continue;
    vexaVar *member = reinterpret_cast<vexaVar *>(node->key);
    auto entry = member_roots.find(member);
    if (entry != member_roots.end() && entry->second == owner) members.push_back(member);
  }
  return members;
}

// A struct variable whose value is a live reference to size (> 0) bytes.
bool is_struct_with_block(const vexaVar *var) {
  if (!var || var->type != VAR_STRUCT || var->size <= 0) return false;
  return vexaMemResolve(reference_of(var->val), var->size, nullptr);
}

// The text of a field: its bytes up to its size or its first zero byte. False
// when the member's reference does not hold the whole field.
// A field's text where it lies: *bytes and *length (valid until the block
// changes). False when the member's reference does not hold the whole field.
bool field_view(const vexaVar *member, const char **bytes, size_t *length) {
  int64_t size = member->size > 0 ? member->size : 0;
  VexaMemView view;
  if (!vexaMemResolve(reference_of(member->val), size, &view)) return false;
  *bytes = "";
  *length = 0;
  if (size == 0) return true;
  *bytes = reinterpret_cast<const char *>(view.bytes + view.offset);
  *length = strnlen(*bytes, (size_t)size);
  return true;
}

bool read_field(const vexaVar *member, std::string *text) {
  const char *bytes = nullptr;
  size_t length = 0;
  if (!field_view(member, &bytes, &length)) return false;
  text->assign(bytes, length);
  return true;
}

const char *after_last_char(const char *text, char c) {
  const char *p = strrchr(text, c);
  return p ? p + 1 : text;
}

// The member a reference names: after its last "::", then after its last ".".
const char *wanted_member(const char *word) {
  const char *p = word;
  for (const char *c = word; *c; ++c) {
    if (c[0] == ':' && c[1] == ':') p = ++c + 1;  // after each "::", left to right
  }
  return after_last_char(p, '.');
}

// A member record's field name as the readers compare it.
const char *member_field_name(const vexaVar *member) { return after_last_char(after_last_char(member->name, ':'), '.'); }

// True when a member record's field name is wanted (length given), without
// searching the name for its last ":" and "." first.
bool has_field_name(const vexaVar *member, const char *wanted, size_t length) {
  if (memchr(wanted, ':', length) || memchr(wanted, '.', length))
    return strcmp(member_field_name(member), wanted) == 0;  // never a field name: the rule decides
  const char *name = member->name;
  size_t own = strlen(name);
  if (own < length || memcmp(name + own - length, wanted, length) != 0) return false;
  // The field name is the tail when a ":" or "." stands just before it.
  return own == length || name[own - length - 1] == ':' || name[own - length - 1] == '.';
}

enum class MemberLookup { Found, NoStruct, NoMember };

// True when the member record still belongs to the struct owner.
bool is_live_member(const vexaVar *member, const vexaVar *owner) {
  auto entry = member_roots.find(const_cast<vexaVar *>(member));
  return entry != member_roots.end() && entry->second == owner;
}

// The first live member of a struct variable (or of the struct a link shows),
// in field order, that matches; null when none does. A record is looked at only
// once the registry pairs it with the struct.
template <typename Match>
vexaVar *first_live_member(vexaVar *root, Match matches) {
  vexaVar *owner = vexaVarTarget(root);
  if (!owner || owner->type != VAR_STRUCT || !owner->list) return nullptr;
  for (KeyValueNode *node = owner->list->head; node; node = node->next) {
    if (node->key_tag != KV_TAG_WORD) continue;
    vexaVar *member = reinterpret_cast<vexaVar *>(node->key);
    if (is_live_member(member, owner) && matches(member)) return member;
  }
  return nullptr;
}

// ---- Where members read and written last lie ----
// A member read looks up its struct, checks the struct's block, walks the field
// list through the registry and checks the field's place in the block. A slot
// remembers the outcome for one struct and field name: the member record and
// where its bytes lie. It stands while nothing it went by changed: the registry
// (members made or released, struct member lists made or dropped), the names
// of records, the memory block table (regions made or released), and the
// struct's and the member's values (by their stamps), sizes and types, which
// the slot compares itself. Only fields in blocks the table owns are
// remembered: their bytes never move. Readers and writers match field names by
// rules of their own, so a slot also keeps the rule it was found by. A slot is
// one cache line: a frame reads a few dozen members, each from a line of its own.

constexpr size_t kMemberSlotBits = 8;
constexpr size_t kMemberSlots = size_t{1} << kMemberSlotBits;
constexpr size_t kPackedName = 7;                             // name bytes a slot key holds

// How a field name is compared: after the member name's last ":" and "." (the
// readers), or after its first "." (the writers).
enum class FieldRule : uint8_t { LastName, FirstDot };

struct alignas(64) MemberSlot {
  const vexaVar *owner = nullptr;
  const vexaVar *member = nullptr;  // null for a slot that stands for nothing
  char *bytes = nullptr;
  uint64_t key = 0;    // the field name and rule (see slot_key)
  uint64_t epoch = 0;  // member_epoch() then
  // The value stamps of the owner and the member when remembered (never 0):
  // while a stamp stands, that value is unchanged.
  uint64_t owner_stamp = 0, member_stamp = 0;
  int32_t owner_size = 0, member_size = 0;
};
static_assert(sizeof(MemberSlot) == 64, "a member slot is one cache line");

// Each member has two places of its own, so that members read in turn stay
// remembered even when several share one of their places.
MemberSlot member_slots[kMemberSlots];
// When each slot was used last, by a clock that counts slot uses (and wraps:
// an age only decides which of two places is taken).
uint8_t member_used[kMemberSlots];
uint8_t member_clock = 0;

// A writer's result is the member's reference in decimal: kept beside its slot,
// off the line that readers look at.
struct ReferenceText {
  char text[15];  // a block reference has ten digits at most
  uint8_t length;
};
ReferenceText member_references[kMemberSlots];

// The field name wanted by rule as one word: its first seven bytes, then its
// length and the rule in the top byte. Names up to seven bytes are equal
// exactly when their keys are. 0 for a name too long to be remembered.
inline uint64_t slot_key(const char *wanted, FieldRule rule, size_t *length) {
  uint64_t key = 0;
  size_t k = 0;
  for (; k < kPackedName && wanted[k]; ++k) key |= (uint64_t)(unsigned char)wanted[k] << (8 * k);
  if (wanted[k]) k += strlen(wanted + k);
  *length = k;
  if (k > 127) return 0;
  return key | (uint64_t)(k | (rule == FieldRule::FirstDot ? 128u : 0u)) << 56;
}

// The hash of the owner's field by its key (and last character, which the key
// of a longer name leaves out): its two places lie in the top bits.
inline uint64_t hash_of(const vexaVar *owner, uint64_t key, const char *wanted, size_t length) {
  uint64_t hash = (reinterpret_cast<uintptr_t>(owner) >> 4) * 0x9E3779B97F4A7C15u;
  hash ^= key + (length > kPackedName ? (unsigned char)wanted[length - 1] : 0);
  return hash * 0x9E3779B97F4A7C15u;  // the high bits then depend on every input bit
}

// What a slot stands by outside its struct, as one number: the registry, the
// memory block table and the names of records each count their changes, and as
// each count only grows, so does their sum whenever any of them changes.
uint64_t member_epoch() { return registry_generation + vexaMemGeneration() + vexaRenameCount(); }

// Whether a member's field name is wanted (length bytes) by rule.
bool field_name_is(const vexaVar *member, const char *wanted, size_t length, FieldRule rule) {
  if (rule == FieldRule::LastName) return has_field_name(member, wanted, length);
  const char *own_dot = strchr(member->name, '.');
  return own_dot && strcmp(own_dot + 1, wanted) == 0;
}

// Whether a slot still shows the owner's field wanted (length bytes, key) by rule.
inline bool slot_stands(const MemberSlot &slot, const vexaVar *owner, uint64_t key, const char *wanted, size_t length,
                        FieldRule rule) {
  // The slot's own fields first: most slots looked at belong to another member.
  if (slot.key != key || slot.owner != owner || !slot.member) return false;
  if (owner->type != VAR_STRUCT || owner->size != slot.owner_size || owner->value_stamp != slot.owner_stamp ||
      slot.epoch != member_epoch())
    return false;
  const vexaVar *member = slot.member;  // live: the registry has not changed since
  if (member->value_stamp != slot.member_stamp || member->size != slot.member_size || member->type != VAR_FIELD)
    return false;
  // A key holds the whole of a short name; a longer one is compared with the member's.
  return length <= kPackedName || field_name_is(member, wanted, length, rule);
}

// Checks a standing slot against the walk it saves (in the checked builds, one
// hit in kCheckEvery): the first live member of the owner whose field name is
// wanted by the rule must be the slot's, its bytes where the slot says, and a
// writer's reference text its reference.
[[maybe_unused]] void check_standing_slot(const MemberSlot &slot, const vexaVar *owner, const char *wanted,
                                            FieldRule rule) {
  size_t length = strlen(wanted);
  const vexaVar *walked = nullptr;
  for (KeyValueNode *node = owner->list->head; node && !walked; node = node->next) {
    if (node->key_tag != KV_TAG_WORD) continue;
    const vexaVar *member = reinterpret_cast<const vexaVar *>(node->key);
    if (is_live_member(member, owner) && field_name_is(member, wanted, length, rule)) walked = member;
  }
  VEXA_ASSERT(walked == slot.member);
  [[maybe_unused]] VexaMemView view;
  VEXA_ASSERT(vexaMemResolve(reference_of(walked->val), walked->size, &view));
  VEXA_ASSERT(reinterpret_cast<const char *>(view.bytes + view.offset) == slot.bytes);
  if (rule == FieldRule::FirstDot) {
    [[maybe_unused]] const ReferenceText &reference = member_references[&slot - member_slots];
    VEXA_ASSERT(std::to_string(reference_of(walked->val)) == std::string(reference.text, reference.length));
  }
}

// Where a member of the owner is looked for: its key, and the slot it is
// remembered in once found the long way.
struct SlotPlace {
  uint64_t key = 0;
  MemberSlot *spare = nullptr;
};

// The slot that stands for the owner's field wanted by rule, or null; place
// then tells where a member found the long way should be remembered (no spare
// slot while caches are off, or for a name too long).
inline MemberSlot *standing_slot(const vexaVar *owner, const char *wanted, FieldRule rule, SlotPlace *place) {
  if (!owner || !owner->list) return nullptr;
  size_t length = 0;
  place->key = slot_key(wanted, rule, &length);
  if (!place->key) return nullptr;
  uint64_t hash = hash_of(owner, place->key, wanted, length);
  size_t at[2] = {(size_t)(hash >> (64 - kMemberSlotBits)),
                  (size_t)(hash >> (64 - 2 * kMemberSlotBits)) % kMemberSlots};
  if (at[1] == at[0]) at[1] ^= 1;
  // Only a cache that is on fills slots: none stands while caches are off.
  for (size_t place_at : at) {
    MemberSlot &kept = member_slots[place_at];
    if (slot_stands(kept, owner, place->key, wanted, length, rule)) {
      if (vexaCheckThisHit()) check_standing_slot(kept, owner, wanted, rule);
      member_used[place_at] = ++member_clock;
      return &kept;
    }
  }
  if (!vexaCachesEnabled()) return nullptr;
  // The place used less lately takes this member.
  uint8_t now = ++member_clock;
  size_t taken = (uint8_t)(now - member_used[at[0]]) >= (uint8_t)(now - member_used[at[1]]) ? at[0] : at[1];
  member_used[taken] = now;
  place->spare = &member_slots[taken];
  return nullptr;
}

// The reference text kept beside a slot.
ReferenceText &reference_beside(const MemberSlot *slot) {
  return member_references[slot - member_slots];
}

// Remembers the first live member of that name by rule (a field in a
// table-owned block) after it was found by the walk.
void remember_member(const SlotPlace &place, vexaVar *owner, vexaVar *member) {
  MemberSlot &slot = *place.spare;
  slot.member = nullptr;
  VexaMemView root_view, field_view;
  if (!vexaMemResolve(reference_of(owner->val), owner->size, &root_view) ||
      (root_view.kind != MEM_STRUCT_BLOCK && root_view.kind != MEM_MALLOC_BLOCK) || member->size <= 0 ||
      !vexaMemResolve(reference_of(member->val), member->size, &field_view) ||
      (field_view.kind != MEM_STRUCT_BLOCK && field_view.kind != MEM_MALLOC_BLOCK))
    return;
  uint64_t owner_stamp = vexaStampOf(owner), member_stamp = vexaStampOf(member);
  if (!owner_stamp || !member_stamp) return;
  if (place.key >> 63) {  // a writer's slot: its result beside it
    ReferenceText &reference = reference_beside(&slot);
    int n = snprintf(reference.text, sizeof reference.text, "%" PRId64, reference_of(member->val));
    if (n <= 0 || (size_t)n >= sizeof reference.text) return;
    reference.length = (uint8_t)n;
  }
  slot.owner = owner;
  slot.bytes = reinterpret_cast<char *>(field_view.bytes + field_view.offset);
  slot.key = place.key;
  slot.epoch = member_epoch();
  slot.owner_stamp = owner_stamp;
  slot.member_stamp = member_stamp;
  slot.owner_size = owner->size;
  slot.member_size = member->size;
  slot.member = member;
}

// The text of the struct member wanted of the struct variable root_name, where
// it lies (see field_view).
MemberLookup find_member_view(vexaInterp *interp, const char *root_name, const char *wanted, const char **bytes,
                              size_t *length) {
  // A member that stands in its slot is known by the struct the root shows:
  // the root's record need not be brought up to date to find it.
  vexaVar *owner = vexaVarTarget(vexaFindVarRemembered(interp, root_name));
  SlotPlace place;
  if (const MemberSlot *kept = standing_slot(owner, wanted, FieldRule::LastName, &place)) {
    *bytes = kept->bytes;
    *length = strnlen(kept->bytes, (size_t)kept->member_size);
    return MemberLookup::Found;
  }
  vexaVar *root = vexaGetVarRemembered(interp, root_name);
  if (!is_struct_with_block(root)) return MemberLookup::NoStruct;
  // The fields in order, compared by name where they stand: no list is built.
  size_t wanted_length = strlen(wanted);
  bool any_live = false;
  if (owner && owner->type == VAR_STRUCT && owner->list) {
    for (KeyValueNode *node = owner->list->head; node; node = node->next) {
      if (node->key_tag != KV_TAG_WORD) continue;
      vexaVar *member = reinterpret_cast<vexaVar *>(node->key);
      if (!is_live_member(member, owner) || !has_field_name(member, wanted, wanted_length)) continue;
      if (!field_view(member, bytes, length)) {
        any_live = true;
        continue;
      }
      if (place.spare && !any_live) remember_member(place, owner, member);
      return MemberLookup::Found;
    }
  }
  if (!any_live && live_members(root).empty()) return MemberLookup::NoStruct;
  return MemberLookup::NoMember;
}

MemberLookup find_member_text(vexaInterp *interp, const char *root_name, const char *wanted, std::string *text) {
  const char *bytes = nullptr;
  size_t length = 0;
  MemberLookup found = find_member_view(interp, root_name, wanted, &bytes, &length);
  if (found == MemberLookup::Found) text->assign(bytes, length);
  return found;
}

// A member variable read by its own name (also through a link of another name).
bool read_member_variable(vexaInterp *interp, const char *name, std::string *text) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  return var && var->type == VAR_FIELD && read_field(var, text);
}

// ---- Struct definition ----

// Checks one field text; 0 with its size, else the reported status.
int check_field(vexaInterp *interp, const char *struct_name, const char *field, int64_t *size) {
  if (strpbrk(field, "{}\"")) {
    return vexaReportErrorAt(interp, "struct create '%s': field '%s' contains illegal {, } or \"", struct_name, field);
  }
  std::string name;
  if (!split_field(field, &name, size)) {
    return vexaReportErrorAt(interp, "struct create '%s': field '%s' missing arg", struct_name, field);
  }
  if (name.empty() || *size < 1) {
    return vexaReportErrorAt(interp, "struct create: Syntax error in struct '%s' field => '%s'", struct_name, field);
  }
  return VEXA_OK;
}

// struct ?create? name ?size? fields ?-init text?
int define_struct(vexaInterp *interp, int32_t argc, char **argv) {
  bool create = str_icmp(argv[1], "create") == 0;
  const char *init = nullptr;
  if (argc >= 5 && strcmp(argv[argc - 2], "-init") == 0) {
    init = argv[argc - 1];
    argc -= 2;
  }
  const char *name = create ? argv[2] : argv[1];
  const char *size_word = nullptr;
  if (!create && argc == 4) size_word = argv[2];
  if (create && argc == 5) size_word = argv[3];
  const char *field_list = argv[argc - 1];

  if (vexaGetVar(interp, name, -1)) {
    if (opt_verbose) vexaReportErrorAt(interp, "%s: Variable '%s' already exists", "struct", name);
    return VEXA_ERROR;
  }
  char **fields = nullptr;
  int32_t count = vexaStructParseFields(field_list, &fields);
  struct FieldsGuard {
    char ***slot;
    int32_t count;
    ~FieldsGuard() { free_string_array(slot, count); }
  } guard{&fields, count};
  if (count < 1) {
    return vexaReportErrorAt(interp, "struct: Failed to parse struct field(s)");
  }
  int64_t sum = 0;
  for (int32_t k = 0; k < count; ++k) {
    int64_t size = 0;
    int status = check_field(interp, name, fields[k], &size);
    if (status != VEXA_OK) return status;
    sum = size < INT64_MAX - sum ? sum + size : INT64_MAX;  // the sizes as given, never wrapping
  }
  int64_t declared = size_word ? read_int64(size_word) : 0;
  if (declared > 0 && declared < sum) {
    if (opt_verbose)
      vexaReportErrorAt(interp, "Combined struct fields '%li' exceed struct size '%li'", static_cast<long>(sum),
                        static_cast<long>(declared));
    return VEXA_ERROR;
  }
  int64_t block_size = declared > sum ? declared : sum;
  if (block_size <= 0 || block_size > kVexaMemMaxBlock) {
    if (opt_verbose)
      vexaReportErrorAt(interp, "struct create '%s': Invalid struct size '%li'", name, static_cast<long>(block_size));
    return VEXA_ERROR;
  }
  uint32_t reference = vexaStructCreate(interp, name, block_size, count, fields, init);
  if (!reference) {
    vexaSetResult(interp, "0", 1);
    return VEXA_ERROR;
  }
  return vexaSetIntResult(interp, reference);
}

// Marks a freshly made variable as struct or member (through its owner record,
// so links see it too).
vexaVar *shape_variable(vexaInterp *interp, const char *name, int32_t type, int64_t size, bool pointer) {
  vexaVar *owner = vexaVarTarget(vexaFindVar(interp, name));
  if (!owner) return nullptr;
  if (type == VAR_STRUCT && !owner->list) {
    owner->list = new (std::nothrow) KeyValueList();
    if (!owner->list) return nullptr;
  }
  vexaSetVarSize(interp, name, (int32_t)size);
  vexaSetVarPointer(interp, name, pointer ? 1 : 0);
  vexaSetVarType(interp, name, type);
  return owner;
}

// ---- struct subcommands ----

int struct_unset(vexaInterp *interp, int32_t argc, char **argv) {
  bool complain = true, with_const = false, nocase = false, glob = false;
  std::vector<const char *> targets{argv[2]};
  for (int32_t k = 3; k < argc; ++k) {
    if (strcmp(argv[k], "-nocomplain") == 0)
      complain = false;
    else if (strcmp(argv[k], "-const") == 0)
      with_const = true;
    else if (strcmp(argv[k], "-nocase") == 0)
      nocase = true;
    else if (strcmp(argv[k], "-glob") == 0)
      glob = true;
    else
      targets.push_back(argv[k]);
  }
  std::vector<std::string> names;
  for (const char *target : targets) {
    if (!glob) {
      names.push_back(target);
      continue;
    }
    // Matches are collected first: removing a struct removes its members too.
    bool global = target[0] == ':' && target[1] == ':';
    vexaCallFrame *frame = global ? vexaFrameAtLevel(interp, 0) : interp->callframe;
    for (vexaVar *var = frame ? frame->vars : nullptr; var; var = var->next)
      if (var->name && wildcard_match(var->name, global ? target + 2 : target, nocase ? 1 : 0))
        names.push_back((global ? "::" : "") + std::string(var->name));
  }
  int status = VEXA_OK;
  for (const std::string &name : names) {
    vexaVar *var = vexaGetVar(interp, name.c_str(), -1);
    // With -glob only structs count: members went with their root already.
    if (glob && (!var || var->type != VAR_STRUCT)) continue;
    if (var && var->is_constant && !with_const) {
      vexaSetResult(interp, "0", 1);
      if (!complain) return VEXA_OK;
      return vexaReportErrorAt(interp, "%s %s: Can't unset const '%s' (use -const)", argv[0], argv[1], name.c_str());
    }
    status = vexaStructUnset(interp, name.c_str(), complain ? 1 : 0, nullptr);
    if (status != VEXA_OK && complain) {
      vexaReportErrorAt(interp, "%s %s: Error unsetting '%s'", argv[0], argv[1], name.c_str());
      return status;
    }
  }
  return status;
}

int struct_size(vexaInterp *interp, int32_t, char **argv) {
  vexaVar *var = vexaGetVar(interp, argv[2], -1);
  if (!var) return vexaReportErrorAt(interp, "%s: '%s' not found", "struct size", argv[2]);
  return vexaSetIntResult(interp, (uint32_t)var->size);
}

int struct_copy(vexaInterp *interp, int32_t, char **argv) {
  vexaVar *target = vexaGetVar(interp, argv[2], -1);
  if (!target) return vexaReportErrorAt(interp, "struct copy: Target struct '%s' does not exist", argv[2]);
  VexaMemView to;
  int64_t size = target->size;
  if (target->type != VAR_STRUCT || size <= 0 || !vexaMemResolveWrite(reference_of(target->val), size, &to))
    return vexaReportErrorAt(interp, "struct copy: Invalid target struct '%s'", argv[2]);
  VexaMemView from;
  vexaVar *source = vexaGetVar(interp, argv[3], -1);
  bool readable;
  if (source) {
    readable = source->type == VAR_STRUCT && source->size > 0 &&
               vexaMemResolve(reference_of(source->val), source->size, &from);
    if (readable && source->size != size)
      return vexaReportErrorAt(interp, "struct copy: Source struct (%li) differs from target (%li)",
                               static_cast<long>(size), static_cast<long>(source->size));
  } else {
    int64_t reference = reference_of(argv[3]);
    readable = reference != 0 && vexaMemResolve(reference, size, &from);
  }
  if (!readable) return vexaReportErrorAt(interp, "struct copy: Invalid source struct '%s'", argv[3]);
  memmove(to.bytes + to.offset, from.bytes + from.offset, (size_t)size);
  return vexaSetIntResult(interp, size);
}

int struct_clear(vexaInterp *interp, int32_t, char **argv) {
  vexaVar *var = vexaGetVar(interp, argv[2], -1);
  VexaMemView view;
  if (!var || var->size <= 0 || !vexaMemResolveWrite(reference_of(var->val), var->size, &view))
    return vexaReportErrorAt(interp, "%s: Variable '%s' not found", "struct clear", argv[2]);
  memset(view.bytes + view.offset, 0, (size_t)var->size);
  return VEXA_OK;
}

// Runs the debugging aids' dump on the words from "dump" on, when it is there.
int struct_dump(vexaInterp *interp, int32_t argc, char **argv) {
  vexaCmd *dump = vexaGetCommand(interp, "dump");
  if (!dump) return vexaWrongArgs(interp, argc, argv);
  vexaCmdFunc handler = dump->handler;
  return handler(interp, argc - 1, argv + 1, dump->privdata);
}

// ---- Pointer helpers ----

int64_t read_little_endian(const uint8_t *bytes, int32_t width) {
  uint64_t value = 0;
  for (int32_t k = width - 1; k >= 0; --k) value = value << 8 | bytes[k];
  switch (width) {
    case 1:
      return (int8_t)value;
    case 2:
      return (int16_t)value;
    case 4:
      return (int32_t)value;
    default:
      return (int64_t)value;
  }
}

// Writes the low width bytes of value at a reference; false when they do not
// lie inside one live region.
bool write_little_endian(int64_t reference, int64_t value, int32_t width) {
  VexaMemView view;
  if (width < 1 || !vexaMemResolveWrite(reference, width, &view)) return false;
  uint64_t bits = (uint64_t)value;
  for (int32_t k = 0; k < width; ++k, bits >>= 8) view.bytes[view.offset + k] = (uint8_t)bits;
  return true;
}

// The text at a reference up to its zero byte, at most limit bytes (0: no
// limit). Reading never passes the end of its region: false when no zero byte
// comes before it and no limit ends the text there or sooner (a field that
// fills its block to the end is read whole).
bool read_text_at(int64_t reference, int64_t limit, std::string *text) {
  VexaMemView view;
  if (!vexaMemResolve(reference, 1, &view)) return false;
  size_t room = view.size - view.offset;
  bool limited = limit > 0 && (uint64_t)limit <= room;
  if (limited) room = (size_t)limit;
  const char *bytes = reinterpret_cast<const char *>(view.bytes + view.offset);
  size_t length = strnlen(bytes, room);
  if (length == room && !limited) return false;
  text->assign(bytes, length);
  return true;
}

bool is_aggregate(const vexaVar *var) {
  return var->type == VAR_ARRAY || var->type == VAR_STRUCT || var->type == VAR_VARIANT;
}

// The optional width word of ofaddressb and setb at index: 4 when absent, a
// positive number as read, 1 for any other word.
int64_t width_argument(int32_t argc, char **argv, int32_t index) {
  if (argc <= index) return 4;
  int64_t width = read_int64(argv[index]);
  return width > 0 ? width : 1;
}

int report_setb_failure(vexaInterp *interp, char **argv, const std::string &value) {
  vexaReportErrorAt(interp, "%s: Failed to dereference address '%s' (%s) for var '%s'", argv[0], argv[2], value.c_str(),
                    argv[1]);
  vexaSetResult(interp, "0", 1);
  return VEXA_ERROR;
}

// Finds or makes the pointer variable of setb; null after a report.
vexaVar *setb_pointer(vexaInterp *interp, char **argv) {
  const char *name = argv[1];
  vexaVar *pointer = vexaGetVar(interp, name, -1);
  if (!pointer) {
    if (set_var(interp, name, "", nullptr) != VEXA_OK || !vexaSetVarPointer(interp, name, 1) ||
        !(pointer = vexaGetVar(interp, name, -1))) {
      vexaReportErrorAt(interp, "%s: Can't create new pointer variable '%s'", argv[0], name);
      return nullptr;
    }
    return pointer;
  }
  if (pointer->is_constant) {
    vexaReportErrorAt(interp, "%s: Can't set value to const '%s'", argv[0], name);
    return nullptr;
  }
  if (!pointer->is_pointer) {
    vexaReportErrorAt(interp, "%s: Lvalue argument '%s' is not a pointer or member", argv[0], name);
    return nullptr;
  }
  return pointer;
}

// Value mode of setb: writes the number, or a member's text, through the pointer.
bool setb_write_value(vexaVar *pointer, const std::string &value, int32_t radix, int64_t number, int64_t width) {
  int64_t reference = reference_of(pointer->val);
  bool member = pointer->type == VAR_FIELD;
  if (radix) {
    int32_t bytes = width == 1 || width == 2 || width == 4 ? (int32_t)width : (width <= pointer->size ? 8 : 0);
    // A member's write stays inside its own field.
    if (!bytes || (member && bytes > pointer->size)) return false;
    return write_little_endian(reference, number, bytes);
  }
  if (!member || pointer->size <= 0) return false;
  VexaMemView view;
  if (!vexaMemResolveWrite(reference, pointer->size, &view)) return false;
  uint8_t *field = view.bytes + view.offset;
  memset(field, 0, (size_t)pointer->size);
  size_t n = value.size() < (size_t)pointer->size ? value.size() : (size_t)pointer->size;
  memcpy(field, value.data(), n);
  return true;
}

// ---- Memory commands ----

int report_invalid_arguments(vexaInterp *interp, char **argv) {
  return vexaReportErrorAt(interp, "%s: %s argument(s)", argv[0], "Invalid");
}

int memory_set(vexaInterp *interp, char **argv) {
  int64_t count = read_int64(argv[3]);
  if (count < 1) return report_invalid_arguments(interp, argv);
  char fill = argv[2][0];
  if (vexaVar *var = vexaGetVar(interp, argv[1], -1)) {
    if (var->type != VAR_AUTO) return report_invalid_arguments(interp, argv);
    if (!vexaBlockFits(count)) return vexaRefuseBlock(interp, argv[0]);
    std::string text((size_t)count, fill);
    if (set_var(interp, argv[1], text.c_str(), nullptr) != VEXA_OK) return VEXA_ERROR;
    return vexaSetIntResult(interp, count);
  }
  if (count > kVexaMemMaxBlock) return report_invalid_arguments(interp, argv);
  int64_t reference = reference_of(argv[1]);
  VexaMemView view;
  if (reference <= 0 || !vexaMemResolveWrite(reference, count, &view)) {
    vexaReportErrorAt(interp, "%s: Address %s not found", argv[0], argv[1]);
    vexaSetResult(interp, "0", 1);
    return VEXA_ERROR;
  }
  memset(view.bytes + view.offset, (unsigned char)fill, (size_t)count);
  return vexaSetIntResult(interp, count);
}

int memory_copy(vexaInterp *interp, int32_t argc, char **argv) {
  int64_t destination = reference_of(argv[1]);
  int64_t source = reference_of(argv[2]);
  int64_t length = read_int64(argv[3]);
  bool terminate = vexaHasWord(argc, argv, 4, "-t");
  int64_t copied = terminate ? length - 1 : length;
  VexaMemView to, from;
  bool usable = destination != 0 && source != 0 && copied > 0 && vexaMemResolveWrite(destination, length, &to) &&
                vexaMemResolve(source, copied, &from);
  if (!usable) return vexaReportErrorAt(interp, "%s: Error in arguments", argv[0]);
  memmove(to.bytes + to.offset, from.bytes + from.offset, (size_t)copied);
  if (terminate) to.bytes[to.offset + copied] = 0;
  return vexaSetIntResult(interp, length);
}

int memory_free(vexaInterp *interp, int32_t argc, char **argv) {
  bool by_variable = vexaHasWord(argc, argv, 1, "-var");
  int64_t reference = 0;
  if (by_variable) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return vexaReportError(interp, "%s: Variable '%s' not found\r\n", argv[0], argv[1]);
    if (var->type == VAR_AUTO) reference = reference_of(var->val);
  } else {
    reference = reference_of(argv[1]);
  }
  VexaMemView view;
  // Only the start of a live malloc block releases it.
  if (reference > 0 && vexaMemResolve(reference, 0, &view) && view.kind == MEM_MALLOC_BLOCK && view.offset == 0) {
    vexaMemRelease(view.base);
    if (by_variable) set_var(interp, argv[1], "0", nullptr);
    vexaSetResult(interp, "1", 1);
    return VEXA_OK;
  }
  vexaReportErrorAt(interp, "free: Bad argument");
  vexaSetResult(interp, "0", 1);
  return VEXA_ERROR;
}

int memory_allocate(vexaInterp *interp, char **argv) {
  int64_t n = read_int64(argv[1]);
  if (n > 0 && n >= kVexaMemMaxBlock) return vexaRefuseBlock(interp, argv[0]);
  uint32_t reference = n > 0 ? vexaMemRegister(MEM_MALLOC_BLOCK, nullptr, n + 1) : 0;
  if (!reference) return vexaReportErrorAt(interp, "%s: %s argument '%s'", argv[0], "Invalid", argv[1]);
  return vexaSetIntResult(interp, reference);
}

}  // namespace

// ---- Routines used by other areas ----

int32_t vexaStructParseFields(const char *text, char ***slot) {
  if (!text || !slot || *slot) return 0;
  char **lines = nullptr;
  int32_t line_count = vexaSplitLinesAndGroups(text, &lines);
  std::vector<std::string> fields;
  for (int32_t k = 0; k < line_count; ++k) {
    if (!lines[k]) continue;
    std::vector<std::string> words;
    const char *p = lines[k];
    while (*p) {
      while (*p == ' ' || *p == '\t') ++p;
      const char *start = p;
      while (*p && *p != ' ' && *p != '\t') ++p;
      if (p > start) words.emplace_back(start, p);
    }
    if (words.size() >= 4 && words.size() % 2 == 0) {
      for (size_t w = 0; w < words.size(); w += 2) fields.push_back(words[w] + " " + words[w + 1]);
    } else {
      fields.push_back(lines[k]);
    }
  }
  free_string_array(&lines, line_count);
  std::vector<const char *> items;
  for (const std::string &field : fields) items.push_back(field.c_str());
  return append_string_array(slot, 0, items.data(), (int32_t)items.size(), 0);
}

uint32_t vexaStructCreate(vexaInterp *interp, const char *root, int64_t block_size, int32_t field_count,
                          char **fields, const char *init) {
  if (!interp || !root || !*root || block_size < 1 || field_count < 1 || !fields) return 0;
  watch_members();
  uint32_t reference = vexaMemRegister(MEM_STRUCT_BLOCK, nullptr, block_size);
  if (!reference) return 0;
  vexaVar *owner = nullptr;
  if (set_var(interp, root, decimal(reference).c_str(), nullptr) != VEXA_OK ||
      !(owner = shape_variable(interp, root, VAR_STRUCT, block_size, false))) {
    vexaMemRelease(reference);
    vexaReportErrorAt(interp, "struct: Failed to create root struct var '%s'", root);
    return 0;
  }
  vexaMemAdopt(reference, owner);
  VexaMemView block;
  if (!vexaMemResolveWrite(reference, block_size, &block)) return 0;
  int64_t offset = 0;
  for (int32_t k = 0; k < field_count; ++k) {
    std::string field;
    int64_t size = 0;
    if (!fields[k] || !split_field(fields[k], &field, &size) || size < 1) continue;
    if (offset + size > block_size) return 0;
    if (init) {
      size_t n = strlen(init);
      memcpy(block.bytes + offset, init, n < (size_t)size ? n : (size_t)size);
      if (n < (size_t)size) block.bytes[offset + (int64_t)n] = 0;
    }
    std::string member = std::string(root) + "." + field;
    if (vexaGetVar(interp, member.c_str(), -1)) {
      vexaReportErrorAt(interp, "struct create: Member variable '%s' already exists", member.c_str());
      return 0;
    }
    vexaVar *record = nullptr;
    if (set_var(interp, member.c_str(), decimal(reference + offset).c_str(), nullptr) != VEXA_OK ||
        !(record = shape_variable(interp, member.c_str(), VAR_FIELD, size, true))) {
      vexaReportErrorAt(interp, "struct: Failed to create member variable '%s->%s'", root, field.c_str());
      vexaUnsetQuietly(interp, root);
      return 0;
    }
    owner->list->addptr(record);
    member_roots[record] = owner;
    record->struct_member = 1;
    ++registry_generation;
    offset += size;
  }
  return reference;
}

char *resolveStructMember(vexaInterp *interp, const char *root, const char *member) {
  if (!interp || !root || !member) return nullptr;
  try {
    std::string text;
    if (find_member_text(interp, root, wanted_member(member), &text) != MemberLookup::Found) return nullptr;
    if (vexaAllocationFails(VEXA_ALLOC_MEMBER_TEXT)) throw std::bad_alloc();
    return vexaCopyText(text.data(), text.size());
  } catch (const std::bad_alloc &) {
    report_exception("resolveStructMember", "Memory allocation");
    throw;
  }
}

int32_t vexaParseTypedLiteral(const char *text, int64_t *value, int32_t *width) {
  *value = 0;
  *width = 0;
  if (!text || !*text) return 0;
  // The letter after a leading "0" or "&", folded to lower case.
  char prefix = (text[0] == '0' || text[0] == '&') && text[1] ? (char)(text[1] | 0x20) : 0;
  const char *digits = prefix ? text + 2 : text;
  size_t n = prefix ? strlen(digits) : 0;
  bool hex = (text[0] == '0' && prefix == 'x') || (text[0] == '&' && prefix == 'h');
  if (hex) {
    if (n == 0 || n > 16 || !is_hex_text(digits)) return 0;
    *value = hex_text_to_int64(text);
    *width = (int32_t)(n + 1) / 2;
    return 3;
  }
  if (prefix == 'b') {
    if (n == 0 || n > 64 || !is_binary_text(digits)) return 0;
    *value = binary_text_to_int64(text);
    *width = (int32_t)(n + 7) / 8;
    return 4;
  }
  if (text[0] == '0' && prefix == 'o') {
    if (n == 0 || n > 22 || !is_octal_text(digits)) return 0;
    *value = octal_text_to_int64(text);
    *width = (int32_t)(n * 3 + 7) / 8;
    if (*width > 8) *width = 8;
    return 6;
  }
  if (text[0] == '0' && text[1] && is_octal_text(text + 1) && strlen(text + 1) <= 22) {
    *value = octal_text_to_int64(text + 1);
    *width = (int32_t)(strlen(text + 1) * 3 + 7) / 8;
    if (*width > 8) *width = 8;
    return 5;
  }
  if (is_integer_text(text)) {
    *value = read_int64(text);
    return 1;
  }
  if (is_numeric_text(text)) {
    *value = trunc_to_int64(read_decimal(text));
    return 1;
  }
  return 0;
}

int vexaStructElements(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!is_struct_with_block(var))
    return vexaReportErrorAt(interp, "%s: Struct '%s' not found or not a struct", "elements", argv[1]);
  bool sizes = argc > 2 && strcmp(argv[2], "-size") == 0;
  bool values = argc > 2 && strcmp(argv[2], "-value") == 0;
  std::vector<vexaVar *> members = live_members(var);
  if (members.empty()) return VEXA_ERROR;
  std::string out;
  for (vexaVar *member : members) {
    if (sizes)
      out += decimal(member->size);
    else if (values)
      out += member->val ? member->val : "";
    else
      out += member->name;
    out += ' ';
  }
  return vexaSetTextResult(interp, out);
}

// ---- Command handlers ----

namespace {

typedef int (*StructHandler)(vexaInterp *interp, int32_t argc, char **argv);

// Tested in this order, ignoring case. Any other word names a struct to define;
// "create" names it in the next word.
const vexaSubcommand<StructHandler> kSubcommands[] = {
    {"unset", struct_unset, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"size", struct_size, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"elements", vexaRunFromSubcommand<vexaStructElements>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"ofaddressb", vexaRunFromSubcommand<vexaCommandOfAddressb>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"dump", struct_dump, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"set", vexaRunFromSubcommand<vexaCommandStructItem>, 3, 3, VEXA_MATCH_ANY_CASE},
    {"set", vexaRunFromSubcommand<vexaCommandStructPut>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"setb", vexaRunFromSubcommand<vexaCommandSetb>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"item", vexaRunFromSubcommand<vexaCommandStructItem>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"copy", struct_copy, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"clear", struct_clear, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"create", define_struct, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE, "name ?size? fields ?-init text?"},
};

}  // namespace

int vexaCommandStruct(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // "set", the one frequent word, goes straight to the rows that have it: no
  // row before them takes that word.
  if (str_icmp(argv[1], "set") == 0) {
    return argc == 3 ? vexaRunFromSubcommand<vexaCommandStructItem>(interp, argc, argv)
                     : vexaRunFromSubcommand<vexaCommandStructPut>(interp, argc, argv);
  }
  auto run = [=](const vexaSubcommand<StructHandler> &row) { return row.handler(interp, argc, argv); };
  return vexaDispatchSubcommand(kSubcommands, argv[1], argc, run, [=](vexaSubcommandLookup lookup) {
    if (lookup == VEXA_SUBCOMMAND_WRONG_COUNT) return vexaWrongArgs(interp, argc, argv);
    return define_struct(interp, argc, argv);
  });
}

static int vexaCommandNew(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *template_name = argv[1];
  const char *name = argv[2];
  if (vexaVar *existing = vexaGetVar(interp, name, -1)) {
    const char *format =
        existing->is_constant ? "%s: Constant '%s' already exists" : "%s: Variable '%s' already exists";
    return vexaReportErrorAt(interp, format, argv[0], name);
  }
  vexaVar *source = vexaGetVar(interp, template_name, -1);
  auto not_found = [&] {
    return vexaReportErrorAt(interp, "%s: Source template '%s' not found", argv[0], template_name);
  };
  if (!source || source->type != VAR_STRUCT) return not_found();
  if (!source->list) return vexaReportErrorAt(interp, "%s: %s source struct", argv[0], "Invalid");
  // Field texts from the template's members: name without the template's own
  // name and dot, and size; the block is exactly their sum.
  std::vector<std::string> fields;
  int64_t block_size = 0;
  vexaVar *owner = vexaVarTarget(source);
  std::string prefix = std::string(owner && owner->name ? owner->name : "") + ".";
  for (vexaVar *member : live_members(source)) {
    const char *field = member->name;
    if (field[0] == ':' && field[1] == ':') field += 2;
    if (strncmp(field, prefix.c_str(), prefix.size()) == 0)
      field += prefix.size();
    else if (const char *dot = strchr(field, '.'))
      field = dot + 1;
    fields.push_back(std::string(field) + " " + decimal(member->size));
    block_size += member->size;
  }
  std::vector<char *> texts;
  for (std::string &field : fields) texts.push_back(field.data());
  if (!vexaStructCreate(interp, name, block_size, (int32_t)texts.size(), texts.data(), nullptr)) return not_found();
  return VEXA_OK;
}

namespace {

// Writes text into a field of size bytes (zero-filled first), at most length
// bytes of it when length is not negative.
void put_field(char *field, int64_t size, const char *text, int64_t length) {
  // Never more than the text holds: a length beyond it copies nothing extra.
  int64_t n = (int64_t)strlen(text);
  if (length >= 0 && length < n) n = length;
  if (n > size) n = size;
  memset(field, 0, (size_t)size);
  memcpy(field, text, (size_t)n);
}

}  // namespace

int vexaCommandStructPut(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *word = argv[1];
  const char *dot = strchr(word, '.');
  if (!dot) return vexaReportErrorAt(interp, "struct %s: Member field '%s' is invalid (Requires .)", argv[0], word);
  int64_t length = -1;
  if (argc > 3) {
    length = read_int64(argv[3]);
    if (length < 1) return vexaReportErrorAt(interp, "struct %s: Invalid struct member length '%s'", argv[0], argv[3]);
  }
  std::string root(word, dot);
  const char *wanted = dot + 1;
  // As for a read, a standing slot needs only the struct the root shows.
  vexaVar *shown = vexaVarTarget(vexaFindVarRemembered(interp, root.c_str()));
  SlotPlace place;
  if (const MemberSlot *kept = standing_slot(shown, wanted, FieldRule::FirstDot, &place)) {
    put_field(kept->bytes, kept->member_size, argv[2], length);
    const ReferenceText &reference = reference_beside(kept);
    vexaSetResult(interp, reference.text, reference.length);
    return VEXA_OK;
  }
  vexaVar *var = vexaGetVarRemembered(interp, root.c_str());
  if (!var) return vexaReportErrorAt(interp, "struct put: Struct variable '%s' not found", root.c_str());
  if (!is_struct_with_block(var) || !var->list)
    return vexaReportErrorAt(interp, "%s %s: Unexpected error", argv[0], word);
  vexaVar *member = first_live_member(var, [wanted](const vexaVar *candidate) {
    const char *own_dot = strchr(candidate->name, '.');
    return own_dot && strcmp(own_dot + 1, wanted) == 0;
  });
  if (!member) return vexaReportErrorAt(interp, "struct put: Struct member '%s' not found", wanted);
  int64_t reference = reference_of(member->val);
  int64_t size = member->size;
  VexaMemView view;
  if (!vexaMemResolveWrite(reference, size > 0 ? size : 0, &view))
    return vexaReportErrorAt(interp, "struct put: Invalid address");
  if (size <= 0) return vexaReportErrorAt(interp, "struct put: Field size %li <= 0", static_cast<long>(size));
  if (place.spare) remember_member(place, vexaVarTarget(var), member);
  put_field(reinterpret_cast<char *>(view.bytes + view.offset), size, argv[2], length);
  return vexaSetIntResult(interp, reference);
}

int vexaCommandStructItem(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  try {
    const char *word = argv[1];
    std::string text;
    const char *dot = strchr(word, '.');
    if (!dot) {
      // A member variable known under a name of its own (an upvar link).
      if (read_member_variable(interp, word, &text)) return vexaSetTextResult(interp, text);
      return vexaReportErrorAt(interp, "struct %s: Member field '%s' is invalid (Requires .)", argv[0], word);
    }
    std::string root(word, dot);
    const char *wanted = wanted_member(word);
    const char *bytes = nullptr;
    size_t length = 0;
    MemberLookup found = find_member_view(interp, root.c_str(), wanted, &bytes, &length);
    if (found == MemberLookup::Found) {
      vexaSetResult(interp, length ? bytes : "", (int32_t)length);  // the field is at most a block long
      return VEXA_OK;
    }
    if (found == MemberLookup::NoStruct) {
      if (read_member_variable(interp, word, &text)) return vexaSetTextResult(interp, text);
      return vexaReportErrorAt(interp, "struct item: struct variable '%s' not found", root.c_str());
    }
    return vexaReportErrorAt(interp, "struct item: struct member '%s' not found", wanted);
  } catch (const std::bad_alloc &) {
    report_exception("vexaCommandStructItem", "Memory allocation");
    return VEXA_ERROR;
  }
}

int vexaReadMemberView(vexaInterp *interp, const char *name, const char **view) {
  // The frequent case, a short root and a member found, as the command finds
  // them (root before the first ".", member after the last); any other outcome
  // from the command itself. One pass finds both dots and copies the root.
  constexpr size_t kShortRoot = 32;
  char root[kShortRoot];
  const char *first_dot = nullptr, *last_dot = nullptr;
  bool colon = false;
  size_t k = 0;
  for (const char *p = name; *p; ++p) {
    if (*p == '.') {
      if (!first_dot) first_dot = p;
      last_dot = p;
    } else if (*p == ':') {
      colon = true;
    }
    if (!first_dot && k + 1 < kShortRoot) root[k++] = *p;
  }
  if (first_dot && (size_t)(first_dot - name) == k) {
    root[k] = 0;
    const char *wanted = colon ? wanted_member(name) : last_dot + 1;
    const char *bytes = nullptr;
    size_t length = 0;
    if (find_member_view(interp, root, wanted, &bytes, &length) == MemberLookup::Found) {
      vexaSetResult(interp, length ? bytes : "", (int32_t)length);
      *view = vexaResultText(interp);
      return VEXA_OK;
    }
  }
  char word0[] = "item";
  char *words[3] = {word0, const_cast<char *>(name), nullptr};
  int status = vexaCommandStructItem(interp, 2, words, nullptr);
  if (status == VEXA_OK) *view = vexaResultText(interp);
  return status;
}

// "=>>" root.member ?argument ...?
static int vexaCommandStructDereference(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char *item_words[] = {argv[0], argv[1], nullptr};
  int status = vexaCommandStructItem(interp, 2, item_words, nullptr);
  if (status != VEXA_OK) return status;
  try {
    std::string command = vexaResultText(interp);
    if (command.empty()) return VEXA_OK;
    for (int32_t k = 2; k < argc; ++k) command += std::string(" {") + argv[k] + "}";
    return vexaEval(interp, command.c_str(), 0, 0, nullptr);
  } catch (const std::bad_alloc &) {
    report_exception("vexaCommandStructDereference", "Memory allocation");
    return VEXA_ERROR;
  }
}

static int vexaCommandCompare3Way(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int order = strcmp(argv[1], argv[2]);  // compares as unsigned characters
  return vexaSetIntResult(interp, order < 0 ? -1 : order > 0 ? 1 : 0);
}

static int vexaCommandSubstEval(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char *text = vexaSubstText(interp, argv[1], 0, 1, 1);
  vexaSetResult(interp, text && *text ? text : "{}", 0);
  int status = vexaEval(interp, text ? text : "", 0, 0, nullptr);
  free(text);
  return status;
}

static int vexaCommandAddressOf(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (var && var->is_constant)
    return vexaReportErrorAt(interp, "%s: Can't return the address of const '%s'", argv[0], argv[1]);
  if (!var) return vexaReportErrorAt(interp, "%s: '%s' not found", argv[0], argv[1]);
  uint32_t reference = vexaMemRegister(MEM_VAR_RECORD, vexaVarTarget(var), 0);
  if (!reference) return address_fault(interp, argv[0], "Heap or pointer exception");
  return vexaSetIntResult(interp, reference);
}

static int vexaCommandOfAddress(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int64_t reference;
  bool byte_mode = false;
  int64_t length = 0;
  if (vexaVar *var = vexaGetVar(interp, argv[1], -1)) {
    if (is_aggregate(var))
      return vexaReportErrorAt(interp, "%s: Can't dereference struct or array '%s'", argv[0], argv[1]);
    reference = reference_of(var->val);
    byte_mode = var->is_pointer != 0;
    length = var->size;
  } else {
    reference = reference_of(argv[1]);
  }
  if (reference <= 0) return vexaReportErrorAt(interp, "%s: %s address '%" PRId64 "'", argv[0], "Invalid", reference);
  std::string text;
  if (byte_mode) {
    if (!read_text_at(reference, length, &text)) return address_fault(interp, argv[0], "dereferencing");
    return vexaSetTextResult(interp, text);
  }
  VexaMemView view;
  if (!vexaMemResolve(reference, 0, &view)) return address_fault(interp, argv[0], "dereferencing");
  bool has_text = (view.kind == MEM_VAR_RECORD || view.kind == MEM_VAR_VALUE) && view.var && view.var->val;
  return vexaSetTextResult(interp, has_text ? view.var->val : "");
}

// "addressofb" and "strptr".
static int vexaCommandAddressOfb(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var) return vexaReportErrorAt(interp, "%s: '%s' not found or not handled", argv[0], argv[1]);
  if (var->is_constant)
    return vexaReportErrorAt(interp, "%s: Can't return the address of const '%s'", argv[0], argv[1]);
  if (var->type == VAR_STRUCT || var->type == VAR_FIELD) return vexaSetTextResult(interp, var->val ? var->val : "");
  uint32_t reference = vexaMemRegister(MEM_VAR_VALUE, vexaVarTarget(var), 0);
  if (!reference) {
    report_exception("vexaCommandAddressOfb", "Heap or pointer exception");
    vexaSetResult(interp, "", 0);
    return VEXA_ERROR;
  }
  return vexaSetIntResult(interp, reference);
}

static int vexaCommandOfAddressb(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  int64_t reference;
  if (var) {
    if (var->is_constant) return vexaReportErrorAt(interp, "%s: Can't dereference const '%s'", argv[0], argv[1]);
    if (is_aggregate(var))
      return vexaReportErrorAt(interp, "%s: Can't dereference '%s' as struct member, variant or array element", argv[0],
                               argv[1]);
    reference = reference_of(var->val);
  } else {
    reference = reference_of(argv[1]);
    if (reference == 0) return vexaReportErrorAt(interp, "%s: '%s' resolves to NULL address", argv[0], argv[1]);
  }
  int64_t width = width_argument(argc, argv, 2);
  if (reference < 0) return vexaReportErrorAt(interp, "%s: %s address '%" PRId64 "'", argv[0], "Invalid", reference);
  if (reference == 0) return vexaSetTextResult(interp, "");
  if (!var) {
    std::string text;
    if (!read_text_at(reference, 0, &text)) return address_fault(interp, argv[0], "bad pointer?");
    return vexaSetTextResult(interp, text);
  }
  int32_t bytes = width <= 1 ? 1 : width <= 3 ? 2 : width <= 7 ? 4 : 8;
  VexaMemView view;
  if (!vexaMemResolve(reference, bytes, &view)) return address_fault(interp, argv[0], "bad pointer?");
  return vexaSetIntResult(interp, read_little_endian(view.bytes + view.offset, bytes));
}

static int vexaCommandSetb(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // "-value" in the width's place is the option, not a width.
  int64_t width = argc > 3 && strcmp(argv[3], "-value") == 0 ? 4 : width_argument(argc, argv, 3);
  vexaVar *pointer = setb_pointer(interp, argv);
  if (!pointer) return VEXA_ERROR;
  vexaVar *source = vexaGetVar(interp, argv[2], -1);
  std::string value = source ? (source->val ? source->val : "") : argv[2];
  bool value_mode = !source || vexaHasWord(argc, argv, 3, "-value");
  int64_t number = 0;
  int32_t literal_width = 0;
  int32_t radix = vexaParseTypedLiteral(value.c_str(), &number, &literal_width);
  if (radix && literal_width > 0 && literal_width < width) width = literal_width;
  if (pointer->type == VAR_FIELD && (width == 0 || width > pointer->size)) width = pointer->size;
  bool written = false;
  if (value_mode) {
    written = setb_write_value(pointer, value, radix, number, width);
  } else {
    uint32_t reference = vexaMemRegister(MEM_VAR_VALUE, vexaVarTarget(source), 0);
    if (reference) {
      vexaPrepareWrite(pointer);
      if (vexaStoreValue(pointer, decimal(reference).c_str()) == VEXA_OK) {
        pointer->changed = 1;
        int32_t bytes = width == 1 || width == 2 || width == 4 ? (int32_t)width : width > 7 ? 8 : 0;
        written = radix && bytes && write_little_endian(reference, number, bytes);
      }
    }
  }
  if (!written) return report_setb_failure(interp, argv, value);
  return vexaSetTextResult(interp, value);
}

static int vexaCommandSizeof(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  static const struct {
    const char *name;
    int32_t size;
  } sizes[] = {{"char", 1}, {"byte", 1}, {"short", 2}, {"float", 8}, {"double", 8}, {"int64", 8}};
  int32_t size = 4;
  for (const auto &entry : sizes)
    if (str_icmp(argv[1], entry.name) == 0) size = entry.size;
  return vexaSetIntResult(interp, size);
}

static int vexaCommandSysFree(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  if (vexaGetVar(interp, argv[1], -1)) return vexaSetTextResult(interp, "1");
  vexaReportErrorAt(interp, "%s: Invalid variable name '%s'", argv[0], argv[1]);
  vexaSetResult(interp, "0", 1);
  return VEXA_ERROR;
}

// "malloc", "free", "memset" and "memcpy".
static int vexaCommandMemory(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *word = argv[0];
  try {
    if (str_icmp(word, "memset") == 0 && argc == 4) return memory_set(interp, argv);
    if (str_icmp(word, "memcpy") == 0 && argc >= 4) return memory_copy(interp, argc, argv);
    if (str_icmp(word, "free") == 0) return memory_free(interp, argc, argv);
    if (str_icmp(word, "malloc") == 0) return memory_allocate(interp, argv);
  } catch (const std::bad_alloc &) {
    return address_fault(interp, word, "Heap or pointer exception");
  }
  return report_invalid_arguments(interp, argv);
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"->", vexaCommandStructItem, VEXA_CMD_MEMBER_READER},
    {"<=>", vexaCommandCompare3Way},
    {"=>", vexaCommandStructPut},
    {"=>>", vexaCommandStructDereference},
    {"@>", vexaCommandSubstEval},
    {"addressof", vexaCommandAddressOf},
    {"addressofb", vexaCommandAddressOfb},
    {"free", vexaCommandMemory},
    {"malloc", vexaCommandMemory},
    {"memcpy", vexaCommandMemory},
    {"memset", vexaCommandMemory},
    {"new", vexaCommandNew},
    {"ofaddress", vexaCommandOfAddress},
    {"ofaddressb", vexaCommandOfAddressb},
    {"setb", vexaCommandSetb},
    {"sizeof", vexaCommandSizeof},
    {"strptr", vexaCommandAddressOfb},
    {"struct", vexaCommandStruct},
    {"sysfree", vexaCommandSysFree},
};

}  // namespace

const vexaBuiltinTable vexaStructCommands = vexaTableOf(builtins);

void vexaDropMemberCache() {
  for (MemberSlot &slot : member_slots) slot = MemberSlot();
  memset(member_used, 0, sizeof member_used);
  member_clock = 0;
}
