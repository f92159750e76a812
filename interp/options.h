// The interpreter's process-wide settings: the option switches the evaluator, the
// error reporter, the preprocessor and many commands read, and the paths and
// texts the shell and the preprocessor share. Every interpreter sees the same.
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

// Path of the script being loaded or run ("" for none).
extern char script_path[261];
// The text that "$h" in the prompt and "#__HOST__" stand for; nothing sets it.
extern char shell_host_text[261];

// Every switch back to its default and settings_path emptied.
void vexaOptionSwitchesReset();
