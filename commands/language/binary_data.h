// Binary data: Base64 texts, byte strings held in ordinary variables (which may
// hold zero bytes and keep their byte count in the variable's size), and the
// encrypt/decrypt pair that scrambles a text with a key and carries it as Base64.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaBinaryDataCommands;
