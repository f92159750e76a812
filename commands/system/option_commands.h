// The commands that read and change the option switches (interp/options.h).
#pragma once

#include <cstdint>

#include "interp/options.h"

struct vexaInterp;
struct vexaBuiltinTable;

// The commands option, autoexec, debug, escape and unescape.
int vexaCommandOption(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandAutoexec(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDebug(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandEscape(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUnescape(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Tests only: every switch back to its default, settings_path emptied, and the
// save slots marked unfilled.
void vexaOptionsResetForTests();

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaOptionCommands;
