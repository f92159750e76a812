// Procedures: commands whose handler is vexaCallProc with a vexaProc record.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Deepest procedure frame level from which another procedure may be called.
constexpr int32_t VEXA_MAX_PROC_LEVEL = 1000;

// The handler of every procedure: a new frame, the arguments bound, the body run.
// A "return" from the body gives 0; every other status is passed on.
int vexaCallProc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// 1 when the current (non-global) frame runs a procedure of that name, 2 when an
// outer frame does, else 0.
int vexaProcActiveState(vexaInterp *interp, const char *name);
