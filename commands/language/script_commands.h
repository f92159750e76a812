// Commands that run script text from elsewhere: "source" (a file), "eval" (its
// words joined) and "interp" (a private child interpreter).
#pragma once

#include <cstdint>

#include "interp/lifecycle.h"
#include "interp/vexa.h"

int vexaCommandSource(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandEval(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandInterp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
