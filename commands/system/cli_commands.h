// The shell's program commands load, run, util and logo.
#pragma once

#include "interp/vexa.h"

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaCliCommands;
