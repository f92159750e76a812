// Labelled code blocks and jumps: goto_block runs (label, code) pairs in order and
// moves between them on "goto"/"gosub" pairs and on the status of `goto`.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaJumpCommands;
