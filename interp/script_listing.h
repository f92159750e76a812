// The highlighted script listing of dump: a script's lines paged with the command
// names and the procedures the text defines as keywords.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Pages the lines (no title line, title colour 64) highlighted with every command
// name of the interpreter and "#name" for each "proc name"/"sub name" of the
// text, longest first; end_marker shows the line ends. The pager's answer.
int dump_with_highlight(vexaInterp *interp, const char *const *lines, int32_t count, int32_t end_marker,
                        int32_t paging);

// qsort comparison of two text addresses: longer texts first.
int compare_length_desc(const void *a, const void *b);
