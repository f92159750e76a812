// Commands that run script text from elsewhere: "source" (a file), "eval" (its
// words joined) and "interp" (a private child interpreter), with the teardown of
// an interpreter record.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

int vexaCommandSource(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandEval(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandInterp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Releases everything the record holds (start-up and error variables, frames,
// commands, result, trace and watch lists) and zeroes it. 0, also for null.
int vexaFreeInterp(vexaInterp *interp);
// Releases the tables every interpreter of the process shares: the call trace,
// text stores, open streams, memory blocks and the plug-in list. vexaInterpInit
// arranges for it to run at process exit.
void vexaReleaseProcessTables();
