// Conditionals (if, ?, switch, on), loops (while, for, do, foreach, loop, floop)
// and loop control (break, continue). Conditions run as commands or, with the
// option "expression" on, through the expression engine.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// if cond body ?elseif cond body ...? ?else body?
int vexaCommandIf(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// ? cond then-script else-script, or ? cond then-script : else-script
int vexaCommandTernary(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// switch ?-exact? ?-glob? ?-nocase? ?-eval? ?--? value {pattern body ...}
// or switch value pattern body ?pattern body ...?
int vexaCommandSwitch(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// on n script ?script ...? ?-default script?
int vexaCommandOn(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// while cond body
int vexaCommandWhile(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// for init test next body (the body runs once before the first test)
int vexaCommandFor(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// do body cond; do body while|until cond; do while|until cond body
int vexaCommandDo(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// foreach varlist list ?varlist list ...? body
int vexaCommandForeach(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// loop count ?step? body, or loop var from to ?step? body
int vexaCommandLoop(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// floop var from to ?step? body
int vexaCommandFLoop(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "break" gives 3, "continue" 4.
int vexaCommandBreak(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Cuts the body list of the one-argument switch into words (braced words lose
// their braces, quoted words their quotes, bracketed words keep their brackets;
// an empty braced or quoted word becomes "{}"). Fills the empty slot and returns
// the word count; the caller releases the array with free_string_array.
int32_t vexaSplitArgs(const char *text, char ***slot);
