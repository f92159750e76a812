// Element vectors of list values, kept per value stamp in a few slots or with
// a plan's literal part; see list_cache.h for when they apply.
#include "interp/list_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "interp/caches.h"
#include "interp/evaluation.h"
#include "interp/evaluator.h"
#include "interp/subst.h"
#include "interp/variables.h"

vexaInterp *vexaMirrorShownBy = nullptr;

namespace {

using Slot = vexaListCacheSlot;
vexaListCache &cache = vexa_core_caches.lists;
vexaResultMirror &mirror = cache.mirror;
uint64_t last_stamp = 0;  // stamps are never given twice, whatever is dropped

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

// The form of the value with stamp; a fresh (empty) one the first time.
// hold (when given) keeps it alive past the next use of the slots. A word
// shorter than kMinListFormLength gets no slot.
vexaListForm *form_of_stamp(uint64_t stamp, const char *word, vexaListFormHold *hold) {
  Slot *found = &cache.slots[cache.last_slot];
  if (found->stamp != stamp) {
    found = nullptr;
    for (int32_t k = 0; k < vexaListCache::kSlots && !found; ++k)
      if (cache.slots[k].stamp == stamp) found = &cache.slots[k];
  }
  if (!found) {
    if (strnlen(word, kMinListFormLength) < kMinListFormLength) return nullptr;
    found = &cache.slots[cache.next_slot];
    cache.next_slot = (cache.next_slot + 1) % vexaListCache::kSlots;
    found->stamp = 0;
    found->form = vexaNewListForm();
    if (!found->form) return nullptr;
    found->stamp = stamp;
  }
  cache.last_slot = (int32_t)(found - cache.slots);
  if (hold) *hold = found->form;
  return found->form.get();
}

// The kept form of word k of the running command, when argv are its words and
// word k is still the text whose origin was noted.
vexaListForm *form_of_word(int32_t argc, char **argv, int32_t k, vexaListFormHold *hold) {
  using evaluation::Words;
  const Words *words = evaluation::running_words;
  if (!words || words->v != argv || words->n != argc || k <= 0 || k >= Words::kLiteralWords) return nullptr;
  uint32_t bit = 1u << k;
  if (words->stamp_mask & bit) return argv[k] == words->given[k] ? form_of_stamp(words->stamp[k], argv[k], hold) : nullptr;
  if (!(words->literal_mask & bit)) return nullptr;
  const vexaListFormHold &kept = evaluation::literal_list_form(*words->literal_from, *words->literal[k], argv[k]);
  if (hold) *hold = kept;
  return kept.get();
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

uint64_t vexaListStampOf(vexaVar *var) {
  if (var->subscript) return 0;
  // A link's value was just made equal to its target's: the target's stamp names it.
  vexaVar *owner = var->parent ? vexaVarTarget(var) : var;
  if (!owner || owner->parent || owner->type != VAR_AUTO || !owner->val) return 0;
  if (owner != var && (!var->val || strcmp(owner->val, var->val) != 0)) return 0;
  // A value read without a stamp gets one (none while caches are off), so that
  // its next reads need not measure it again.
  if (!owner->value_stamp && vexaCachesEnabled()) vexaStampAsRead(owner);
  return owner->value_stamp && owner->val_len >= kMinListFormLength ? owner->value_stamp : 0;
}

vexaVar *vexaLendableOwner(vexaVar *var, const char *value) {
  if (var->val != value || var->subscript) return nullptr;
  // A short value is copied as fast as it is lent.
  if (var->value_stamp && !var->parent) return var->val_len >= kMinLentLength && var->type == VAR_AUTO ? var : nullptr;
  if (!vexaCachesEnabled()) return nullptr;
  // A link's value was just made equal to its target's: the target's is lent.
  vexaVar *owner = var->parent ? vexaVarTarget(var) : var;
  if (!owner || owner->parent || owner->type != VAR_AUTO || !owner->val) return nullptr;
  return strnlen(owner->val, kMinLentLength) == kMinLentLength ? owner : nullptr;
}

namespace {

[[maybe_unused]] bool same_items(char **a, int32_t a_count, char **b, int32_t b_count) {
  if (a_count != b_count) return false;
  for (int32_t k = 0; k < a_count; ++k) {
    const char *x = a[k] ? a[k] : "", *y = b[k] ? b[k] : "";
    if (strcmp(x, y) != 0) return false;
  }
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
  if (form.split_by) {
    char **items = nullptr;
    int32_t count = form.split_by(text, &items);
    VEXA_ASSERT(same_items(items, count, form.split_items, form.split_count));
    free_string_array(&items, count);
  }
}

// The form of word k, checked now and then against the word's text.
vexaListForm *checked_form_of_word(int32_t argc, char **argv, int32_t k, vexaListFormHold *hold) {
  vexaListForm *form = form_of_word(argc, argv, k, hold);
  if (form && vexaCheckThisHit()) check_form(*form, argv[k]);
  return form;
}

}  // namespace

namespace {

vexaListForm *items_of_word(int32_t argc, char **argv, int32_t k, vexaListFormHold *hold) {
  vexaListForm *form = checked_form_of_word(argc, argv, k, hold);
  if (form && !form->items_made) {
    form->count = vexaTokeniseListPacked(argv[k], &form->items, &form->item_texts, &form->line_end);
    form->items_made = form->count_made = true;
  }
  return form;
}

}  // namespace

const vexaListForm *vexaListFormOfWord(int32_t argc, char **argv, int32_t k) {
  return items_of_word(argc, argv, k, nullptr);
}

vexaListFormHold vexaHoldListFormOfWord(int32_t argc, char **argv, int32_t k) {
  vexaListFormHold hold;
  return items_of_word(argc, argv, k, &hold) ? hold : nullptr;
}

bool vexaListCountOfWord(int32_t argc, char **argv, int32_t k, int32_t *count) {
  vexaListForm *form = checked_form_of_word(argc, argv, k, nullptr);
  if (!form) return false;
  if (!form->count_made) {
    form->count = vexaCountListItems(argv[k]);
    form->count_made = true;
  }
  *count = form->count;
  return true;
}

bool vexaTclItemsOfWord(int32_t argc, char **argv, int32_t k, vexaListFormHold *hold, char ***items,
                        int32_t *count) {
  vexaListForm *form = checked_form_of_word(argc, argv, k, hold);
  if (!form) return false;
  if (!form->tcl_made) {
    // A bracket section is reported as it is split: such lists are split each time.
    form->tcl_usable = strchr(argv[k], '[') == nullptr;
    if (form->tcl_usable) form->tcl_count = TclTokenised3(argv[k], &form->tcl_items, 0, nullptr);
    form->tcl_made = true;
  }
  if (!form->tcl_usable) return false;
  *items = form->tcl_items;
  *count = form->tcl_count;
  return true;
}

bool vexaSplitItemsOfWord(int32_t argc, char **argv, int32_t k, vexaListSplitter split, vexaListFormHold *hold,
                          char ***items, int32_t *count) {
  vexaListForm *form = checked_form_of_word(argc, argv, k, hold);
  if (!form || (form->split_by && form->split_by != split)) return false;
  if (!form->split_by) {
    form->split_count = split(argv[k], &form->split_items);
    form->split_by = split;
  }
  *items = form->split_items;
  *count = form->split_count;
  return true;
}

vexaHeldScript *vexaSplitItemScript(vexaListForm &form, int32_t k) {
  if (!form.split_by || k < 0 || k >= form.split_count) return nullptr;
  if (!form.split_scripts) {
    form.split_scripts = new (std::nothrow) vexaHeldScript[(size_t)form.split_count];
    if (!form.split_scripts) return nullptr;
    for (int32_t e = 0; e < form.split_count; ++e) {
      const char *text = form.split_items[e] ? form.split_items[e] : "";
      form.split_scripts[e].text = text;
      form.split_scripts[e].len = strlen(text);
    }
  }
  return &form.split_scripts[k];
}

void vexaClearListForm(vexaListForm &form) {
  delete[] form.split_scripts;
  if (form.item_texts) {
    free(form.items);
    free(form.item_texts);
  } else {
    free_string_array(&form.items, form.count);
  }
  free_string_array(&form.tcl_items, form.tcl_count);
  free_string_array(&form.split_items, form.split_count);
  form = vexaListForm{};
}

vexaListFormHold vexaNewListForm() {
  vexaListForm *form = new (std::nothrow) vexaListForm{};
  if (!form) return nullptr;
  try {
    return vexaListFormHold(form, [](vexaListForm *held) {
      vexaClearListForm(*held);
      delete held;
    });
  } catch (const std::bad_alloc &) {
    delete form;
    return nullptr;
  }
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
