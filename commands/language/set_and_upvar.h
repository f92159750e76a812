// The variable commands set, =, variable, unset, upvar, uplevel, setresult and
// inspect.
#pragma once

#include "interp/vexa.h"

// "set", "=", "variable": name ?value?
int vexaCommandSet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "unset": name ?name ...? ?-glob? ?-nocomplain? ?-const? ?-nocase?
int vexaCommandUnset(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// Runs "unset name -nocomplain"; its status.
int vexaUnsetQuietly(vexaInterp *interp, const char *name);
// "upvar": ?level|@absolute? other ?local? ?-nocomplain?
int vexaCommandUpvar(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inspect": name ?note?
int vexaCommandInspect(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaSetAndUpvarCommands;
