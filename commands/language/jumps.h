// Labelled code blocks and jumps: goto_block runs (label, code) pairs in order and
// moves between them on "goto"/"gosub" pairs and on the status of `goto`.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// goto_block {label code ?label code ...?}
int vexaCommandGotoBlock(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// goto label: the label becomes the result and the status is 7 (goto).
int vexaCommandGoto(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
