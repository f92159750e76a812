// Ways into the evaluator for callers that already hold a command's words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/vexa.h"

// Runs one command made of count words (copies of the texts are made) exactly as
// vexaEval runs a script of that single command line whose parse gives these
// words: same lookup, hooks, status rules and result.
int vexaEvalWords(vexaInterp *interp, int32_t count, const char *const *texts, const size_t *lengths);
