// The process-wide option switches read by the evaluator, the error reporter,
// the preprocessor and many commands.
#pragma once

#include <cstdint>

extern int16_t opt_autoexec;
extern int32_t opt_echo;
extern int16_t opt_verbose;
extern int16_t opt_escape;
extern int16_t opt_flow_eval;
extern int16_t opt_preprocessor;
extern int32_t opt_stacktrace;
extern int32_t opt_breakpoint;
extern int32_t opt_ndebug;
extern int16_t debug_flag;
extern char settings_path[261];

struct vexaInterp;

// The commands option, autoexec, debug, escape and unescape.
int vexaCommandOption(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandAutoexec(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDebug(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandEscape(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUnescape(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Tests only: every switch back to its default, settings_path emptied, and the
// save slots marked unfilled.
void vexaOptionsResetForTests();
