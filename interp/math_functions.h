// The forty math functions that expressions call as name(arg, arg), their
// table of names and arities, and the commands arity and funct.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// 1 when the name is one of the forty function names, case ignored ("error" is
// not a function here), else 0.
int32_t vexaIsMathFunction(const char *name);
// The table arity of the name compared exactly ("error" included); -1 when none.
int32_t vexaMathFunctionArity(const char *name);
// The index-th of the forty function names in table order; null past the last.
const char *vexaMathFunctionName(int32_t index);
// Calls the function on the parenthesised argument list at *text, each argument an
// expression of its own. A new heap text with the value, or null when there is
// none (syntax, domain and overflow errors, reported). *text is moved to the ")"
// that closes the list.
char *vexaCallMathFunction(vexaInterp *interp, const char *name, const char **text);
