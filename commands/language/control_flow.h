// Conditionals (if, ?, switch, on), loops (while, for, do, foreach, loop, floop)
// and loop control (break, continue). Conditions run as commands or, with the
// option "expression" on, through the expression engine.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Cuts the body list of the one-argument switch into words (braced words lose
// their braces, quoted words their quotes, bracketed words keep their brackets;
// an empty braced or quoted word becomes "{}"). Fills the empty slot and returns
// the word count; the caller releases the array with free_string_array.
int32_t vexaSplitArgs(const char *text, char ***slot);

// "if": cond body ?elseif cond body ...? ?else body?
int vexaCommandIf(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaControlFlowCommands;
