// The variable commands (set, =, variable, unset, upvar, uplevel, setresult,
// inspect) and vexaSetCore, the read and write worker that set, the substitution
// routines and plug-ins share.
#pragma once

#include <string>

#include "interp/vexa.h"

// Reads (value null) or writes a scalar, an element "name(sub)" or a struct
// root as text; 0 with the value as the result, or 1 (reported when complain is set).
int vexaSetCore(vexaInterp *interp, const char *name, const char *value, int16_t complain);

// A subscript as set and array element reads see it: double quotes off both ends,
// then every backslash-blank pair becomes a blank.
std::string clean_subscript(std::string subscript);

// "set", "=", "variable": name ?value?
int vexaCommandSet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "unset": name ?name ...? ?-glob? ?-nocomplain? ?-const? ?-nocase?
int vexaCommandUnset(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "upvar": ?level|@absolute? other ?local? ?-nocomplain?
int vexaCommandUpvar(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "uplevel": ?level|@absolute? script
int vexaCommandUplevel(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "setresult": text
int vexaCommandSetResult(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inspect": name ?note?
int vexaCommandInspect(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
