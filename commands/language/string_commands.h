// String commands that search texts, cut pieces out of them, edit variables'
// values in place, split texts into arrays or lists and wrap text to a width,
// with the small helpers the string ensemble shares.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// ---- Search ----
// "instr": text sub ?start? ?-nocase?
int vexaCommandInstr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "strchr": text char ?-nocase?
int vexaCommandStrchr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "strstr", "rinstr", "strstrr": text sub ?-nocase? ?-var?
int vexaCommandStrstr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "charcount": text set ?-nocase?
int vexaCommandCharcount(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "cmp": text1 text2 ?start? ?length? ?-nocase?
int vexaCommandCmp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "sc": text1 text2 ?-nocase? ?-verbose? ?-expand?
int vexaCommandSc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Cutting ----
// ".": text ?-var?
int vexaCommandFirstChar(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lastchar": text
int vexaCommandLastChar(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "index": text position ?-var?
int vexaCommandIndex(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "left", "right": text n ?-var?
int vexaCommandLeft(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandRight(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "mids": text start ?length? ?-var?
int vexaCommandMids(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "extract": text set ?default? ?-var? ?-nocase? ?-offset n?
int vexaCommandExtract(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "stripto", "striptor": find text ?-var? ?-nocase? ?-remove?
int vexaCommandStripto(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "strto": text set ?-nocase? ?-var? ?-right?; "strtor": ... ?-left?
int vexaCommandStrto(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "content": text open close ?-var name?
int vexaCommandContent(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Editing in place ----
// "setl", "setr": var text
int vexaCommandSetl(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandSetr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "setc": var text ?length?
int vexaCommandSetc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "mid": var text position ?length?
int vexaCommandMid(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "chomp": var ?n? ?-leave?
int vexaCommandChomp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "makestr": length ?fill? ?var?
int vexaCommandMakestr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "map": ?-nocase? mapping text|var
int vexaCommandMap(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Splitting and wrapping ----
// "chartok": text set arrayname ?-nocase?
int vexaCommandChartok(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "strtok": text separator arrayname ?-nocase?
int vexaCommandStrtok(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "strsplit": text ?separator? ?var?
int vexaCommandStrsplit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "wrap": text ?width? ?eol? ?-wordwrap? ?-crlf? ?-indent n?
int vexaCommandWrap(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Shared with the string ensemble ----

// True for a variable of type auto.
bool string_var_is_plain(const vexaVar *var);
// "%s: Variable '%s' not found at level %i in %s\r\n"; returns the error status.
int string_report_not_found(vexaInterp *interp, const char *command, const char *name);
// Sets the result to count bytes of text ("" for count <= 0).
int string_set_piece(vexaInterp *interp, const char *text, int64_t count);
// Sets the result to a decimal number.
// True when c (never the terminator) belongs to the set, ASCII case ignored with nocase.
bool string_in_set(const char *set, char c, bool nocase);
// True when some word from argv[from] on equals word exactly.
bool string_has_word(int32_t argc, char **argv, int32_t from, const char *word);
// Replaces a variable's value by count bytes of text in place and passes it on
// to what the variable links to.
void string_replace_value(vexaVar *var, const char *text, int64_t count);
