// Element vectors of list values, kept so that reading one element of a long,
// unchanged list does not split the whole text again. The text stays the truth:
// a form follows the value it was split from, never the word that carried it.
// Each word 1 to 7 of the running command notes where its text came from (see
// evaluation::Words): the whole value of a variable under one value stamp
// (vexaVar::value_stamp; any write of the value clears the stamp, and stamps
// are never given twice, so a stamp names one exact text), or a whole literal
// word of a plan (whose text never changes). A form is kept by stamp in a few
// slots here, or in the plan's slot of that literal part.
//
// A handler asks for the form of one of its words by number, with the argc and
// argv it was called with: only the handler the evaluator called with those
// words gets an answer, and only for a word it has not replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "interp/vexa.h"

// Marks var's value as changed: its cached forms no longer apply.
inline void vexaValueChanged(vexaVar *var) {
  if (var) var->value_stamp = 0;
}

// Gives var a fresh stamp for a value of len characters in a block of cap bytes
// (a caller that just wrote the value knows both); no stamp while caches are off.
void vexaStampValue(vexaVar *var, size_t len, size_t cap);
// var's stamp, given first to a value read without one (its block is taken to
// be exactly as long as its text); 0 while caches are off or without a value.
void vexaStampAsRead(vexaVar *var);
inline uint64_t vexaStampOf(vexaVar *var) {
  if (!var->value_stamp && var->val) vexaStampAsRead(var);
  return var->value_stamp;
}

// Shorter values split faster than a form is looked up.
constexpr size_t kMinListFormLength = 16;
// Shorter values are copied into a command's words as fast as they are lent.
constexpr size_t kMinLentLength = 256;

// A splitter of a command area, which the core does not know: (text, &items)
// gives the element count; elements may be null for empty ones.
typedef int32_t (*vexaListSplitter)(const char *text, char ***items);

// A list value split once, in the forms the list readers use; each form is
// made when it is first asked for.
struct vexaListForm {
  bool count_made;  // count is known
  bool items_made;  // items and line_end are known
  char **items;     // as vexaTokeniseList gives them, empty elements kept
  char *item_texts;  // the block holding the items' texts (null: each its own block)
  int32_t count;
  int16_t line_end;  // a quoted element was followed by a line end
  bool tcl_made;     // the TclTokenised3 form below has been made
  bool tcl_usable;   // false when that tokenizer would print as it splits
  char **tcl_items;
  int32_t tcl_count;
  vexaListSplitter split_by;  // the splitter that made split_items (null: none yet)
  char **split_items;
  int32_t split_count;
  vexaHeldScript *split_scripts;  // split_items run as scripts, made when one first runs
};

// Element k of form's split_items as a script held for running again; null
// when memory runs out (the caller runs the text).
vexaHeldScript *vexaSplitItemScript(vexaListForm &form, int32_t k);

// A form as its users hold it: a handler that runs scripts while it reads a
// form keeps it alive, whatever the cache drops meanwhile.
using vexaListFormHold = std::shared_ptr<vexaListForm>;
// A new empty form; null when memory runs out.
vexaListFormHold vexaNewListForm();

// The stamp that var's value (var itself, or the target of a whole-variable
// link) has while it is long enough to have a list form, given first to a
// value read without one; 0 otherwise and while caches are off.
uint64_t vexaListStampOf(vexaVar *var);

// The plain variable whose value the evaluator may lend instead of copying
// value, just read from var (var itself, or the target of a whole-variable
// link); null when it must be copied. A lent value saves a copy only: its
// forms are found by its stamp as a copy's are.
vexaVar *vexaLendableOwner(vexaVar *var, const char *value);

// Word k of the running command split as vexaTokeniseList splits it (empty
// elements kept), made on first use; null when the word has no kept form
// (argc and argv are not the running command's words, the word was replaced,
// its text is short or fresh): the caller splits the text itself.
// The form stays valid while the handler runs no script and asks for no other
// form; one that does holds it with vexaHoldListFormOfWord.
const vexaListForm *vexaListFormOfWord(int32_t argc, char **argv, int32_t k);
vexaListFormHold vexaHoldListFormOfWord(int32_t argc, char **argv, int32_t k);
// Word k's element count (as vexaCountListItems gives it); false without a form.
bool vexaListCountOfWord(int32_t argc, char **argv, int32_t k, int32_t *count);
// Word k's TclTokenised3 form, kept alive by *hold; false without a form.
bool vexaTclItemsOfWord(int32_t argc, char **argv, int32_t k, vexaListFormHold *hold, char ***items,
                        int32_t *count);
// Word k as split splits it, kept alive by *hold; false without a form (or
// when another splitter made the form's split first).
bool vexaSplitItemsOfWord(int32_t argc, char **argv, int32_t k, vexaListSplitter split, vexaListFormHold *hold,
                          char ***items, int32_t *count);

// ---- lappend's result ----
// lappend's result is the whole new value. Copying it each time would make
// appends cost the list's length, so the result block mirrors the variable and
// takes only the added text while nothing else changed either.

// Sets the result to var's value after lappend added the added_len characters of
// added to a value of old_len characters that had the stamp old_stamp.
void vexaSetAppendedResult(vexaInterp *interp, vexaVar *var, uint64_t old_stamp, size_t old_len, const char *added,
                           size_t added_len);
// Called by the result setter before it replaces or frees the result block, and
// by the teardown of an interpreter: a mirror block is taken back, not freed.
extern vexaInterp *vexaMirrorShownBy;  // the interpreter whose result is the mirror block
void vexaTakeBackMirror(vexaInterp *interp);
inline void vexaResultLeaving(vexaInterp *interp) {
  if (vexaMirrorShownBy == interp) vexaTakeBackMirror(interp);
}
