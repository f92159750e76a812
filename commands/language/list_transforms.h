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

// "split" text ?chars? ?-literal? ?-array name?
int vexaCommandSplit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaListTransformCommands;
