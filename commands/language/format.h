// The format, printf and scan commands: texts built from printf-like templates
// and values read back out of texts by sscanf-like templates, with the helpers
// that cut a scan template into its specifiers.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "format": template ?argument ...?; the formatted text.
int vexaCommandFormat(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "printf": template ?argument ...?; writes the formatted text, answers its length.
int vexaCommandPrintf(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "scan": input template ?variable ...?; the number of conversions stored, or
// the value of the first conversion that finds no variable word left.
int vexaCommandScan(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Length of the scan specifier that starts at the "%" of spec: up to and including
// the first conversion character, or to the end of the text. 0 when spec does not
// start with "%".
int32_t scanSpecLength(const char *spec);
// Field width of a scan specifier: the number after "%" or "%*", 0 for none, -1
// (refused) when a "-" stands right there or a "." anywhere.
int32_t scanSpecWidth(const char *spec);
// Number of characters before the first blank, tab or the end.
int32_t scanTokenLength(const char *text);
// Removes the first "*" of a specifier in place; 1 when one was removed.
int32_t scanStripSuppress(char *spec);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaFormatCommands;
