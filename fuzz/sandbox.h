// What the fuzz targets that evaluate script text share: the commands taken out
// of their interpreters and the work budget of one input.
#pragma once

#include <cstdint>

struct vexaInterp;

// Removes every command that reaches outside the interpreter (programs, files,
// streams, sockets, the display, sleeping, ending the program, the environment).
void fuzz_sandbox_commands(vexaInterp *interp);

// Starts the budget of a new input. An evaluation that would pass the budget
// fails with "fuzz: work budget spent".
void fuzz_budget_reset();
