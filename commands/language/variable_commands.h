// Variable commands beyond set/unset/upvar: global and static links, constants,
// let, append and setat, swap, clear, the lookups item, chain and type, subst,
// defined, varname, and the listings walk and vars.
#pragma once

#include "interp/vexa.h"

// "clear": ?-list?; also called with no words at all, which is a plain clear.
int nemboCommandClear(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "vars": ?pattern? ?-wide? ?-const? ?-auto? ?-all? ?-level n? ?-list? ?-quiet?
// The single-step prompt calls it with the single word "vars".
int vexaCommandVars(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaVariableCommands;
