// Array elements: reading and writing by subscript, and the evaluator's
// reading of "$name(subscript)".
#pragma once

#include <cstring>
#include <string>

#include "interp/vexa.h"

// 1 when the element exists, with *value (may be null) set to the table's own
// text, valid until the next write to the array; 0 otherwise.
int vexaArrayGet(vexaInterp *interp, const char *name, const char *subscript, char **value, int16_t ignore_case);
int vexaArraySet(vexaInterp *interp, const char *name, const char *subscript, const char *value, int16_t unused,
                 int16_t is_protected, int16_t ignore_case);
// vexaArraySet with the array's record as vexaFindVar(interp, name) finds it
// (null: none) already known.
int vexaArraySetIn(vexaInterp *interp, vexaVar *var, const char *name, const char *subscript, const char *value,
                   int16_t unused, int16_t is_protected, int16_t ignore_case);
int evalResolveArray(vexaInterp *interp, vexaParser *parser, const char *name, char **result);
// The evaluator's "$name(subscript)" (the parser stands after the subscript):
// with view given, the element's value is shown in place (*view, valid until
// the next write to the array) and must be copied before anything else runs;
// without, or when a struct member followed the subscript, *text is a new copy.
// VEXA_OK, or VEXA_ERROR reported.
int vexaReadElement(vexaInterp *interp, vexaParser *parser, const char *name, char **text, const char **view);

// A reference "name(sub)" split in two; false without "(" after the first
// character. The subscript runs to the last ")" (or the end).
inline bool vexaSplitArrayRef(const char *ref, std::string &name, std::string &subscript) {
  if (!ref || !*ref) return false;
  const char *open = strchr(ref + 1, '(');
  if (!open) return false;
  const char *close = strrchr(open, ')');
  if (!close) close = open + strlen(open);
  name.assign(ref, (size_t)(open - ref));
  subscript.assign(open + 1, (size_t)(close - open - 1));
  return true;
}

// The same for a reference "name(sub)" (one leading "$" ignored).
int vexaArrayGetByRef(vexaInterp *interp, const char *ref, char **value, int16_t ignore_case);
int vexaArraySetByRef(vexaInterp *interp, const char *ref, const char *value, int16_t unused, int16_t is_protected,
                      int16_t ignore_case);
// The array variable of a reference "name(sub)" in the current frame, or none.
vexaVar *vexaArrayVarOfRef(vexaInterp *interp, const char *ref);
// A new copy of the value a "$..." reference names (an element, or a variable
// when it has no subscript); none when nothing was found.
char *vexaExpandArrayRef(vexaInterp *interp, const char *ref);
// Loads the list's elements into name(first), name(first + 1) ...; 0 with *count
// set, or 1.
int vexaArraySetInt(vexaInterp *interp, const char *name, const char *list, int32_t *count, int32_t first,
                    int16_t is_constant, int16_t ignore_case);
