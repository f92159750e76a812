// Plans of scripts evaluated again and again (plans.cpp): found by a script's
// text, and run as the token evaluator runs the text.
#pragma once

#include <cstdint>
#include <memory>

#include "interp/evaluator.h"
#include "interp/vexa.h"

struct vexaPlan;

namespace evaluation {

// A lone operation's integer answer, when it gave one without a handler.
using Answer = vexaIntAnswer;


// The plan of a script, or null when the script runs through the parser.
// seen_before: the caller knows the text ran already (its first sight may have
// been forgotten).
std::shared_ptr<const vexaPlan> take_plan(const char *script, int32_t len, bool seen_before = false);
// Runs a plan as the token evaluator runs its text (an operation's integer
// answer of a lone command goes to answer, when given).
int run_plan(vexaInterp *interp, const vexaPlan &plan, Answer *answer = nullptr);
// The plan of a script that a running handler got as one of its words, a whole
// literal of the plan that called it; null otherwise.
const std::shared_ptr<const vexaPlan> *literal_plan(const char *script, int32_t len);

}  // namespace evaluation
