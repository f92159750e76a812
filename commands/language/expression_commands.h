// The expression commands expr, calc, arity and funct.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "expr arg ?arg ...?"; under the word "calc" with a last word "-explain" it
// answers the translation instead.
int vexaCommandExpr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "calc word ?word ...?": translates the words and evaluates the translation.
int vexaCommandCalc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "arity name": the table arity of a function name, else -1.
int vexaCommandArity(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "funct name ?arg ...?": calls a function by name with the arguments.
int vexaCommandFunct(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
