// What the fuzz targets that evaluate script text share: the commands taken out
// of their interpreters and the work budget of one input.
#pragma once

#include <cstdint>
#include <string>

struct vexaInterp;

// Removes every command that reaches outside the interpreter (programs, files,
// streams, sockets, the display, sleeping, ending the program, the environment).
void fuzz_sandbox_commands(vexaInterp *interp);

// Captures the console output of one input into *into, up to the budget's
// share of output; past it every write fails as on a full device, so that a
// command writing a script-given count of lines ends.
void fuzz_capture_begin(std::string *into);
void fuzz_capture_end();

// Starts the budget of a new input. An evaluation that would pass the budget
// fails with "fuzz: work budget spent".
void fuzz_budget_reset();
