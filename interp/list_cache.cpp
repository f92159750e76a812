// Element vectors of list values, kept per value stamp in a few slots; see
// list_cache.h for when they apply.
#include "interp/list_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "interp/caches.h"
#include "interp/subst.h"
#include "interp/variables.h"

vexaInterp *vexaMirrorShownBy = nullptr;

namespace {

// Shorter values split faster than a vector is looked up.
constexpr size_t kMinCachedLength = 64;

using Slot = vexaListCacheSlot;
vexaListCache &cache = vexa_core_caches.lists;
vexaResultMirror &mirror = cache.mirror;
uint64_t last_stamp = 0;  // stamps are never given twice, whatever is dropped

struct Lent {
  const char *value = nullptr;
  vexaVar *var = nullptr;
};
Lent lent;

// Whether the mirror block is ours to write: kept here, or still interp's result.
// In the second case the interpreter's own record of the block's size counts.
bool mirror_owned(vexaInterp *interp) {
  if (!vexaMirrorShownBy) return mirror.block != nullptr;
  if (vexaMirrorShownBy != interp || interp->result != mirror.block) return false;
  mirror.cap = interp->result_cap > 0 ? (size_t)interp->result_cap : 0;
  return true;
}

bool grow_mirror(size_t needed) {
  if (needed <= mirror.cap) return true;
  size_t wanted = needed > mirror.cap * 2 ? needed : mirror.cap * 2;
  char *block = static_cast<char *>(realloc(mirror.block, wanted));
  if (!block) return false;
  mirror.block = block;
  mirror.cap = wanted;
  return true;
}

// The variable whose value arg is, while it is lent and unchanged; else null.
vexaVar *lender_of(const char *arg) {
  if (!arg || arg != lent.value || !lent.var || lent.var->val != arg) return nullptr;
  if (!vexaCachesEnabled() || lent.var->parent) return nullptr;
  return lent.var;
}

Slot *slot_for(vexaVar *var) {
  if (var->value_stamp) {
    for (Slot &slot : cache.slots)
      if (slot.stamp == var->value_stamp) return &slot;
  } else {
    size_t len = strlen(var->val);
    if (len < kMinCachedLength) return nullptr;
    vexaStampValue(var, len, len + 1);
  }
  if (var->val_len < kMinCachedLength) return nullptr;
  // A fresh slot: each form is made when a reader first needs it.
  Slot &slot = cache.slots[cache.next_slot];
  cache.next_slot = (cache.next_slot + 1) % vexaListCache::kSlots;
  vexaClearListForm(slot.form);
  slot.stamp = var->value_stamp;
  return &slot;
}

vexaListForm *form_of(const char *arg) {
  vexaVar *var = lender_of(arg);
  Slot *slot = var ? slot_for(var) : nullptr;
  return slot ? &slot->form : nullptr;
}

}  // namespace

void vexaStampAsRead(vexaVar *var) {
  size_t len = strlen(var->val);
  vexaStampValue(var, len, len + 1);
}

void vexaStampValue(vexaVar *var, size_t len, size_t cap) {
  if (!var || !vexaCachesEnabled()) return;
  var->value_stamp = ++last_stamp;
  var->val_len = len;
  var->val_cap = cap;
}

vexaVar *vexaLendableOwner(vexaVar *var, const char *value) {
  if (!vexaCachesEnabled() || var->val != value || var->subscript) return nullptr;
  // A link's value was just made equal to its target's: the target's is lent.
  vexaVar *owner = var->parent ? vexaVarTarget(var) : var;
  if (!owner || owner->parent || owner->type != VAR_AUTO || !owner->val) return nullptr;
  return strnlen(owner->val, kMinCachedLength) == kMinCachedLength ? owner : nullptr;
}

void vexaLendValue(const char *value, vexaVar *var) {
  lent.value = value;
  lent.var = var;
}

namespace {

[[maybe_unused]] bool same_items(char **a, int32_t a_count, char **b, int32_t b_count) {
  if (a_count != b_count) return false;
  for (int32_t k = 0; k < a_count; ++k)
    if (strcmp(a[k], b[k]) != 0) return false;
  return true;
}

// Checked builds: a form found again is what the text splits into now.
void check_form(const vexaListForm &form, const char *text) {
  if (form.count_made) VEXA_ASSERT(form.count == vexaCountListItems(text));
  if (form.items_made) {
    char **items = nullptr;
    int16_t line_end = 0;
    int32_t count = vexaTokeniseList(text, &items, &line_end, 0, 1);
    VEXA_ASSERT(line_end == form.line_end && same_items(items, count, form.items, form.count));
    free_string_array(&items, count);
  }
  if (form.tcl_made && form.tcl_usable) {
    char **items = nullptr;
    int32_t count = TclTokenised3(text, &items, 0, nullptr);
    VEXA_ASSERT(same_items(items, count, form.tcl_items, form.tcl_count));
    free_string_array(&items, count);
  }
}

}  // namespace

const vexaListForm *vexaListFormOf(const char *arg) {
  vexaListForm *form = form_of(arg);
  if (form && !form->items_made) {
    form->items_made = form->count_made = true;
    form->count = vexaTokeniseList(arg, &form->items, &form->line_end, 0, 1);
  } else if (form && vexaCheckThisHit()) {
    check_form(*form, arg);
  }
  return form;
}

bool vexaListCountOf(const char *arg, int32_t *count) {
  vexaListForm *form = form_of(arg);
  if (!form) return false;
  if (!form->count_made) {
    form->count_made = true;
    form->count = vexaCountListItems(arg);
  } else if (vexaCheckThisHit()) {
    check_form(*form, arg);
  }
  *count = form->count;
  return true;
}

bool vexaTclItemsOf(const char *arg, char ***items, int32_t *count) {
  vexaListForm *form = form_of(arg);
  if (!form) return false;
  if (!form->tcl_made) {
    form->tcl_made = true;
    // A bracket section is reported as it is split: such lists are split each time.
    form->tcl_usable = strchr(arg, '[') == nullptr;
    if (form->tcl_usable) form->tcl_count = TclTokenised3(arg, &form->tcl_items, 0, nullptr);
  } else if (vexaCheckThisHit()) {
    check_form(*form, arg);
  }
  if (!form->tcl_usable) return false;
  *items = form->tcl_items;
  *count = form->tcl_count;
  return true;
}

void vexaClearListForm(vexaListForm &form) {
  free_string_array(&form.items, form.count);
  free_string_array(&form.tcl_items, form.tcl_count);
  form = vexaListForm{};
}

void vexaTakeBackMirror(vexaInterp *interp) {
  if (!vexaMirrorShownBy || vexaMirrorShownBy != interp) return;
  char *held = mirror.held;
  int32_t held_cap = mirror.held_cap;
  mirror.held = nullptr;
  mirror.held_cap = 0;
  if (interp->result != mirror.block) {  // given away with the result: nothing to give back
    free(held);
    return;
  }
  mirror.cap = interp->result_cap > 0 ? (size_t)interp->result_cap : 0;
  vexaMirrorShownBy = nullptr;
  if (held) held[0] = 0;
  interp->result = held;
  interp->result_cap = held ? held_cap : 0;
  interp->result_len = 0;
}

void vexaSetAppendedResult(vexaInterp *interp, vexaVar *var, uint64_t old_stamp, size_t old_len, const char *added,
                           size_t added_len) {
  size_t len = old_len + added_len;
  if (!var->value_stamp || !vexaCachesEnabled()) {
    vexaSetResult(interp, var->val, (int32_t)len);
    return;
  }
  bool owned = mirror_owned(interp);
  if (!owned) {  // given away with a result that is gone
    free(mirror.held);
    mirror = vexaResultMirror{};
    vexaMirrorShownBy = nullptr;
  }
  bool follows = owned && old_stamp && mirror.stamp == old_stamp && mirror.len == old_len;
  // While lent, the block is interp's result: a failed growth leaves it as it was.
  if (!grow_mirror(len + 1)) throw std::bad_alloc();
  if (follows) {
    memcpy(mirror.block + old_len, added, added_len + 1);
    if (vexaCheckThisHit()) VEXA_ASSERT(memcmp(mirror.block, var->val, len + 1) == 0);
  } else
    memcpy(mirror.block, var->val, len + 1);
  mirror.len = len;
  mirror.stamp = var->value_stamp;
  if (vexaMirrorShownBy == interp) {
    interp->result = mirror.block;  // the block may have moved
  } else {
    mirror.held = interp->result;  // the interpreter's own block waits for the mirror's return
    mirror.held_cap = interp->result_cap;
    interp->result = mirror.block;
    vexaMirrorShownBy = interp;
  }
  interp->result_cap = mirror.cap < (size_t)INT32_MAX ? (int32_t)mirror.cap : INT32_MAX;
  interp->result_len = (int32_t)len;
}
