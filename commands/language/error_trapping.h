// Error trapping (try, catch, error, cmdcount), the script combinators (pipe,
// expand, apply, after, K), waiting for a variable (vwait) and ending an
// evaluation (exit, die, stop).
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "pipe" command words, with "," between commands: each command gets the
// previous result as its first argument.
int vexaCommandPipe(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "expand" text: evaluates "{*}" followed by the text.
int vexaCommandExpand(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "apply" {args body ?namespace?} ?arg ...?: a temporary procedure, called once.
int vexaCommandApply(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "after" ms word ?word ...?: sleeps without pumping, then runs the words.
int vexaCommandAfter(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "K" value ?word ...?: the value.
int vexaCommandK(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "vwait" name ?ms?: waits, pumping messages, until the variable has been assigned.
int vexaCommandVwait(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "exit" ?value?: status 5.
int vexaCommandExit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "die" ?message? ?-code value?: prints the message, status 5.
int vexaCommandDie(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "stop": status 6.
int vexaCommandStop(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "try" {code} catch {code} ?-quiet?
int vexaCommandTry(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "catch" script ?var? ?-quiet?: the script's status as the result.
int vexaCommandCatch(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "error" message ?info? ?code? ?line?: status 1, or code when given.
int vexaCommandError(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "cmdcount" ?-reset?, or cmdcount script ?var?: commands run.
int vexaCommandCmdCount(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
