// Array commands: the array ensemble with its subcommands, array foreach, and the
// conversions between arrays, lists and texts (array_to_string, string_to_array,
// array_to_list, list_to_array, is_array).
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "array": subcommand name ?argument ...? ?options?. unset and source call it
// directly with "array", "unset", name ?-nocomplain? to remove an array.
int vexaCommandArray(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "array foreach": the words from "foreach" on: foreach name valueVar ?keyVar? body.
int vexaArrayForeach(vexaInterp *interp, int32_t argc, char **argv);
// "array_to_string": name ?-start n? ?-stop n? ?-stopstr text? ?-join text? ?-nocase?
int vexaCommandArrayToString(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "string_to_array": text name ?-chars? ?-asc? ?-stopchar c? ?-start n? ?-append?
int vexaCommandStringToArray(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "array_to_list": name ?varName? ?-values?
int vexaCommandArrayToList(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "list_to_array": list name ?base?
int vexaCommandListToArray(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "is_array": name
int vexaCommandIsArray(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// "dim name size"
int vexaCommandDim(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "array_set name list ?-const? ?-nocase?", "array_set name key value ... ?-const? ?-nocase?"
int vexaCommandArraySet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
