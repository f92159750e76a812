// The read and write worker that set, the substitution routines and plug-ins
// share, with the element and subscript rules set reads names by.
#pragma once

#include <cstdint>
#include <string>

#include "incw/short_text.h"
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
