// The file command: one word for the file-related operations, most of them
// handed on to the stream, file and folder, predicate and MD5 commands.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaFileCommands;
