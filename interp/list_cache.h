// Element vectors of list values kept beside the variables that hold them, so
// that reading one element of a long, unchanged list does not split the whole
// text again. The text stays the truth: a vector belongs to one stamp of one
// value (see vexaVar::value_stamp), and any write of the value clears the stamp.
//
// The evaluator may lend a list reader the value of a plain variable as its word
// 1 instead of a copy (vexaLendsValueTo); while that call runs, the reader finds
// the variable's vector through its argument with vexaListFormOf.
#pragma once

#include <cstddef>
#include <cstdint>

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

// A list value split once, in the forms the list readers use; each form is
// made when it is first asked for.
struct vexaListForm {
  bool count_made;  // count is known
  bool items_made;  // items and line_end are known
  char **items;     // as vexaTokeniseList gives them, empty elements kept
  int32_t count;
  int16_t line_end;  // a quoted element was followed by a line end
  bool tcl_made;     // the TclTokenised3 form below has been made
  bool tcl_usable;   // false when that tokenizer would print as it splits
  char **tcl_items;
  int32_t tcl_count;
};

// Frees what form holds and empties it.
void vexaClearListForm(vexaListForm &form);

// The plain variable whose value the evaluator may lend instead of copying
// value, just read from var (var itself, or the target of a whole-variable
// link); null when it must be copied.
vexaVar *vexaLendableOwner(vexaVar *var, const char *value);
// Set by the evaluator around such a call (null, null after it): word 1 is the
// value of var.
void vexaLendValue(const char *value, vexaVar *var);

// The cached elements of arg when it is the lent value of a variable, made on
// first use; null otherwise (the caller splits the text itself).
const vexaListForm *vexaListFormOf(const char *arg);
// The element count of arg (as vexaCountListItems gives it) when it is a lent
// value; false otherwise.
bool vexaListCountOf(const char *arg, int32_t *count);
// The TclTokenised3 form of arg when it is a lent value; false otherwise.
bool vexaTclItemsOf(const char *arg, char ***items, int32_t *count);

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
