// The commands that define, call, return from and manage commands by name.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

int vexaCommandProc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandSub(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandReturn(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandLevel(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsActive(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandRename(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandAlias(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUndef(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandClearprocs(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandCall(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandGosub(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
