// The expression commands expr, calc, arity and funct.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaExpressionCommands;
