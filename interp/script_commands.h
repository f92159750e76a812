// Commands that run script text from elsewhere: "source" (a file), "eval" (its
// words joined) and "interp" (a private child interpreter), with the teardown of
// an interpreter record (interp/lifecycle.h).
#pragma once

#include <cstdint>

#include "interp/lifecycle.h"
#include "interp/vexa.h"

int vexaCommandSource(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandEval(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandInterp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Releases the tables every interpreter of the process shares: the call trace,
// text stores, open streams, memory blocks and the plug-in list. vexaInterpInit
// arranges for it to run at process exit.
void vexaReleaseProcessTables();
