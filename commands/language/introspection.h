// Introspection and predicates: the command, procedure and function listings, and
// the is_* tests on commands, variables, texts, numbers, paths and the user's rights.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "commands ?pattern?", "procs ?pattern?", "functions ?pattern?": names in table
// order, filtered by a case-blind wildcard pattern, separated by single blanks.
int vexaCommandCommands(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandProcs(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandFunctions(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

int vexaCommandIsSet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_file path", "is_dir path" (unescaped in place while the escape option is on)
int vexaCommandIsFile(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsDir(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The file command's existence test, in handler form with exactly two words (a
// command word and the path): trailing separators are removed from the path in
// place; result "1" when a file or folder of that name exists, else "0".
int vexaDirExists(vexaInterp *interp, int32_t argc, char **argv);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaIntrospectionCommands;
