// The help viewer over the help file "vexa.man": one topic shown in colours with
// highlighted code sections, a page at a time, or the topics holding a keyword;
// and the commands help and find.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Shows the topic named by text (search 0: 1 found, 0 not found) or lists the
// topics whose text holds it (search set: the number of rows); -1 when the file
// cannot be opened, 0 for an empty file name or text. skip_see_also drops search
// hits mentioning "see also"; section_colour is the base colour of code sections.
int vexaHelpView(vexaInterp *interp, const char *file_name, const char *text, int32_t search,
                 int32_t skip_see_also, int32_t section_colour);

// help ?word ...?: the summary, or the topic named by the words. Status 0.
int vexaCommandHelp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaHelpCommands;
