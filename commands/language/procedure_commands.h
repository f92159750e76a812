// The commands that define, call, return from and manage commands by name.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

int vexaCommandProc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUndef(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaProcedureCommands;
