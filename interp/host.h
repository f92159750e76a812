// The host's start-up, shared by driftglow and its script test driver: the check
// of the command line, the start-up variables and the run of a script.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/vexa.h"

// Checks the command-line words after the program's path. Ends the process for a
// word holding a double quote (4), too many parameters (1) or "/?" (0).
// Returns true when a word is "/echo" (any case).
bool vexaHostCheckArguments(int argc, char **argv);

// Prepares an interpreter with every built-in and the start-up variables for the
// word list "driftglow.exe", argv[0..argc-1], then prepares the script and prints
// it (echo) or evaluates it. With report_result, prints "STATUS RESULT" after the
// evaluation. Returns the program's exit code.
int vexaHostRunScript(const char *script, int argc, char **argv, bool echo, bool report_result);

// The interpreter's nesting limits are meant for its full stack: on a smaller one
// (under an address-space limit) they are fitted to the stack obtained, and one
// line on standard error says so.
void vexaHostFitLimitsToStack(size_t obtained_bytes);

// The script language's version, as tcl_version holds it.
extern const char *const vexaLanguageVersion;

void vexaSetStartupVariables(vexaInterp *interp, int32_t count, char **words);

// Host routines used by other commands.
const char *var_type_name(int32_t type);
int parse_int_prefixed(vexaInterp *interp, const char *text, int64_t *result);
void print_banner(int title_colour, int colour_high, int colour_low);
// Sets the console title to the product word, the user (or the elevation) and the
// script name ("<No file>" for none; at most its first 80 characters).
void set_console_title(const char *script_name);
