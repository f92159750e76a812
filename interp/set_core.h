// The read and write worker that set, the substitution routines and plug-ins
// share, with the element and subscript rules set reads names by.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/short_text.h"
#include "interp/list_cache.h"
#include "interp/vexa.h"

// Reads (value null) or writes a scalar, an element "name(sub)" or a struct
// root as text; 0 with the value as the result, or 1 (reported when complain is set).
int vexaSetCore(vexaInterp *interp, const char *name, const char *value, int16_t complain);

// True for a variable set writes as plain text: its own record (no link), of
// no type, neither a pointer nor a constant.
inline bool vexaIsTextVar(const vexaVar *var) {
  return !var->parent && var->type == VAR_AUTO && !var->is_pointer && !var->is_constant;
}
// Writes value into a variable set writes as text (a link readied first) as
// set does, and answers it; VEXA_ERROR when memory runs out.
int vexaSetTextVar(vexaInterp *interp, vexaVar *var, const char *value);

// A subscript as set and array element reads see it: double quotes off both ends,
// then every backslash-blank pair becomes a blank.
std::string vexaCleanSubscript(std::string subscript);
// Appends the characters from from to end with every backslash-blank pair read
// as a blank.
void vexaAppendUnescapedBlanks(const char *from, const char *end, vexaShortText<64> &out);
// vexaCleanSubscript of len characters at from, written to out.
void vexaCleanSubscriptInto(const char *from, size_t len, vexaShortText<64> &out);

// "name(sub)" as set reads it: the subscript runs to the first ")" after "(",
// cleaned as above. False with no such subscript.
bool vexaSplitSetElement(const char *name, std::string &array, std::string &subscript);

// Reports that set cannot handle a variable of var's kind; the error status.
int vexaReportNotHandled(vexaInterp *interp, const char *name, const vexaVar *var);

// Remembers value as var's text read as a plain integer, for the text's stamp.
inline void vexaRememberInt(vexaVar *var, int64_t value) {
  var->int_stamp = var->value_stamp;
  var->int_value = value;
}

// A variable's own value (var no link) read as a plain integer, remembered with
// its stamp (a value read for the first time is stamped).
__attribute__((always_inline)) inline bool vexaPlainIntOf(vexaVar *var, int64_t *value) {
  if (var->value_stamp && var->int_stamp == var->value_stamp) {
    *value = var->int_value;
    if (vexaCheckThisHit()) VEXA_ASSERT(read_plain_int64(var->val, value) && *value == var->int_value);
    return true;
  }
  if (!var->val || !read_plain_int64(var->val, value)) return false;
  vexaStampOf(var);
  vexaRememberInt(var, *value);
  return true;
}

// Whether a counting command's word counts down: "decr" in any case, or "--".
inline bool vexaCountsDown(const char *word) {
  if (word[0] == '-') return strcmp(word, "--") == 0;
  return (word[0] == 'd' || word[0] == 'D') && str_icmp(word, "decr") == 0;
}

// The usual count of incr and its kin: var (found by name as vexaGetVar finds
// it) holds a plain integer and is neither a field nor a constant. False when
// it is of any other kind, and nothing was done; else the value is counted by
// step (down when asked), stored, made the result, and *status is the count's.
bool vexaCountPlain(vexaInterp *interp, vexaVar *var, const char *name, int64_t step, bool down, int *status);
