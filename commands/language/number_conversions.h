// Number conversions: radix and byte texts, bit reversal, digit groups, IPv4
// and date numbers, random numbers, real-number cuts and fractions, type casts,
// Fibonacci numbers, booleans, character codes, packed digits and enum.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaNumberConversionCommands;
