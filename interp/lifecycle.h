// One way to build a full interpreter and one to release it, for the host, the
// child interpreters, the preprocessor and the tests.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Builds an interpreter in *interp, whatever it held: the record value-initialised
// and prepared (it becomes _pglobal_interp), and every built-in registered
// ("exit" included). Routine tests start from this, with no globals but theirs.
void vexaCreateInterp(vexaInterp *interp);

// The same with the start-up variables a program sees, from the count words it
// was started with (none: argc "0", argv0 "", no argv): the host's interpreter,
// a child of "interp" and the preprocessor's own.
void vexaCreateProgramInterp(vexaInterp *interp, int32_t count = 0, char **words = nullptr);

// Releases everything the record holds (start-up and error variables, frames,
// commands, result, trace and watch lists) and zeroes it. 0, also for null.
int vexaFreeInterp(vexaInterp *interp);

// Releases the tables every interpreter of the process shares: the call trace,
// text stores, open streams, memory blocks, the plug-in list and the cached
// forms (interp/caches.h). vexaInterpInit arranges for it to run at process exit.
void vexaReleaseProcessTables();
