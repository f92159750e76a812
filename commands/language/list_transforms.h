// List transforms: commands that make a new list or text from a list (queue
// operations, lappend, lsort, join, split, lmap, lrand, lremove, lreplace,
// lreverse) and the list sort routine that info shares.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The list sorted (order 1 ascending, 2 descending) by the first that applies of
// integer, real, case-blind text and byte order; split by vexaTokeniseList and
// written with single blanks, an element holding a blank braced, empty ones
// dropped. A new heap text, or null for an absent or empty text.
char *vexaSortList(const char *text, int32_t order, int16_t nocase, int16_t integer, int16_t real);

// An index word against the last index: a word not beginning with "end" (any
// case) read as a number; "end" is last, "end-N" last - N (0 when negative); any
// other "end" form 0.
int32_t parseEndIndex(const char *word, int32_t last);

// "lpush" list item ?-var?, "lpop" list ?-n count? ?-var?, "ltail" list,
// "lpeek" list ?-var?: one handler dispatching on the command word.
int vexaCommandLStack(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lappend" var item ?item ...?
int vexaCommandLAppend(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lsort" list-or-var ?-descending? ?-decreasing? ?-nocase? ?-integer? ?-real?
int vexaCommandLSort(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "join" list ?separator?
int vexaCommandJoin(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "split" text ?chars? ?-literal? ?-array name?
int vexaCommandSplit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lmap" lambda list
int vexaCommandLMap(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lrand" list ?-norepeat?
int vexaCommandLRand(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lremove" list-or-var item ?-nocase? ?-all? ?-var?
int vexaCommandLRemove(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lreplace" list first last ?element ...?
int vexaCommandLReplace(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lreverse" list
int vexaCommandLReverse(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
