// Array commands: the array ensemble with its subcommands, array foreach, and the
// conversions between arrays, lists and texts (array_to_string, string_to_array,
// array_to_list, list_to_array, is_array).
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "array foreach": the words from "foreach" on: foreach name valueVar ?keyVar? body.
int vexaArrayForeach(vexaInterp *interp, int32_t argc, char **argv);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaArrayCommands;
