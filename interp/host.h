// The host's start-up, shared by driftglow and its script test driver: the check
// of the command line, the start-up variables and the run of a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// How vexa_script runs a script: like the embedded one, except that an empty
// script has nothing to run and succeeds, and that the exit code tells how it ended.
struct vexaScriptRun {
  const char *text;  // the script; null runs the interactive shell instead
  const char *name;  // what messages call it: the file's name, "-" or "-e"
  int argc;          // the words argv0 and argv() get: the name, then the script's words
  char **argv;
  bool echo;
  bool report_result;  // print "STATUS RESULT" last and answer 0 for a script that ran
};

// Runs it and returns the exit code: 0 for status 0; for exit, its whole-number
// value modulo 256 (0 without one); 1 after a line on standard error for any
// other status, or after a failed preprocessor run. The shell answers the number
// it returned, modulo 256.
int vexaHostRunScriptFile(const vexaScriptRun &run);

// What the last exit or die gave as the program's exit value (null: none).
void vexaNoteExitValue(const char *value);

// The line (from 1) of the first NUL byte of a script text, 0 when it holds
// none. Such a script is refused whole: the evaluator would stop at that byte.
int32_t vexaNulByteLine(const char *text, size_t length);
// "File 'NAME' holds a NUL byte on line N", the refusal's message.
std::string vexaNulByteMessage(const char *name, int32_t line);

// The language version that tcl_version reports.
extern const char vexaLanguageVersion[];

// The interpreter's nesting limits are meant for its full stack: on a smaller one
// (under an address-space limit) they are fitted to the stack obtained, and one
// line on standard error says so.
void vexaHostFitLimitsToStack(size_t obtained_bytes);

void vexaSetStartupVariables(vexaInterp *interp, int32_t count, char **words);

// Host routines used by other commands.
const char *var_type_name(int32_t type);
int parse_int_prefixed(vexaInterp *interp, const char *text, int64_t *result);
void print_banner(int title_colour, int colour_high, int colour_low);
// Sets the console title to the product word, the user (or the elevation) and the
// script name ("<No file>" for none; at most its first 80 characters).
void set_console_title(const char *script_name);
