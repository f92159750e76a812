// Error trapping (try, catch, error, cmdcount), the script combinators (pipe,
// expand, apply, after, K), waiting for a variable (vwait) and ending an
// evaluation (exit, die, stop).
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "exit" ?value?: status 5.
int vexaCommandExit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaErrorTrappingCommands;
