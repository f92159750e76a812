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

// "is_command name", "is_proc name"
int vexaCommandIsCommand(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsProc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_mod a b ?script?"
int vexaCommandIsMod(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_empty name", "is_set name ?-nocase?" (name may be "name(sub)")
int vexaCommandIsEmpty(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsSet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_alnum" ... "is_xdigit": text ?-var?; dispatches on the command word.
int vexaCommandIsCharClass(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_const name", "is_static name", "is_pointer name"
int vexaCommandIsConst(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsStatic(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsPointer(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_null text", "is_numeric text ?-comma?", "is_list text"
int vexaCommandIsNull(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsNumeric(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsList(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_file path", "is_dir path" (unescaped in place while the escape option is on)
int vexaCommandIsFile(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsDir(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_admin"
int vexaCommandIsAdmin(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The file command's existence test, in handler form with exactly two words (a
// command word and the path): trailing separators are removed from the path in
// place; result "1" when a file or folder of that name exists, else "0".
int vexaDirExists(vexaInterp *interp, int32_t argc, char **argv);
