// String commands that search texts, cut pieces out of them, edit variables'
// values in place, split texts into arrays or lists and wrap text to a width,
// with the small helpers the string ensemble shares.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// ---- Cutting ----
// "left", "right": text n ?-var?
int vexaCommandLeft(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandRight(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "mids": text start ?length? ?-var?
int vexaCommandMids(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Editing in place ----
// "map": ?-nocase? mapping text|var
int vexaCommandMap(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Splitting and wrapping ----
// "strsplit": text ?separator? ?var?
int vexaCommandStrsplit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Shared with the string ensemble ----

// True for a variable of type auto.
bool vexaStringVarIsPlain(const vexaVar *var);
// "%s: Variable '%s' not found at level %i in %s\r\n"; returns the error status.
int vexaStringReportNotFound(vexaInterp *interp, const char *command, const char *name);
// Sets the result to count bytes of text ("" for count <= 0).
int vexaStringSetPiece(vexaInterp *interp, const char *text, int64_t count);
// Sets the result to a decimal number.
// True when c (never the terminator) belongs to the set, ASCII case ignored with nocase.
bool vexaStringInSet(const char *set, char c, bool nocase);
// True when some word from argv[from] on equals word exactly.
bool vexaStringHasWord(int32_t argc, char **argv, int32_t from, const char *word);
// Replaces a variable's value by count bytes of text in place and passes it on
// to what the variable links to.
void vexaStringReplaceValue(vexaVar *var, const char *text, int64_t count);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaStringCommands;
