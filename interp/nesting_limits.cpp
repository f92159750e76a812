// The nesting limits in force, and their fitting to the stack the interpreter got.
#include "interp/nesting_limits.h"

#include "interp/expression.h"
#include "interp/vexa.h"

namespace {

// Holds the limits in force and rescales them from these constants, never from the current values,
// so repeated fittings do not compound.
constexpr vexaNestingLimits kFullLimits{VEXA_MAX_EVAL_DEPTH, VEXA_MAX_EXPR_NESTING, VEXA_MAX_CALC_NESTING,
                                        VEXA_MAX_REF_NESTING};

// Rounds down: 1000 on a quarter of the stack gives 250. A result below 1 becomes 1, so some
// nesting stays possible.
int32_t scaled(int32_t full, size_t stack_bytes, size_t full_bytes) {
  auto value = static_cast<int32_t>(static_cast<double>(full) * static_cast<double>(stack_bytes) /
                                    static_cast<double>(full_bytes));
  return value < 1 ? 1 : value;
}

}  // namespace

vexaNestingLimits vexaLimits = kFullLimits;

void vexaFitNestingLimits(size_t stack_bytes, size_t full_bytes) {
  // The zero test also protects the division in scaled.
  if (full_bytes == 0 || stack_bytes >= full_bytes) {
    vexaLimits = kFullLimits;
    return;
  }
  vexaLimits = vexaNestingLimits{scaled(kFullLimits.eval_depth, stack_bytes, full_bytes),
                                 scaled(kFullLimits.expr_nesting, stack_bytes, full_bytes),
                                 scaled(kFullLimits.calc_nesting, stack_bytes, full_bytes),
                                 scaled(kFullLimits.ref_nesting, stack_bytes, full_bytes)};
}
