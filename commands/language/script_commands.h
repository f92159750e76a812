// Commands that run script text from elsewhere: "source" (a file), "eval" (its
// words joined) and "interp" (a private child interpreter).
#pragma once

#include <cstdint>

#include "interp/lifecycle.h"
#include "interp/vexa.h"

int vexaCommandEval(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaScriptCommands;
