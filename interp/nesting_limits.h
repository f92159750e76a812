// The nesting limits in force. Their full values are meant for the interpreter's
// large stack; on a smaller stack they are lowered in proportion, so that a
// runaway script still meets an ordinary error before the stack runs out.
#pragma once

#include <cstddef>
#include <cstdint>

// Full values of the limits that have no header of their own.
constexpr int32_t VEXA_MAX_CALC_NESTING = 1000;  // parentheses of one calc expression
constexpr int32_t VEXA_MAX_REF_NESTING = 200;    // braces and "$" prefixes inside one variable reference

struct vexaNestingLimits {
  int32_t eval_depth;    // nested evaluations (full: VEXA_MAX_EVAL_DEPTH)
  int32_t expr_nesting;  // nested expression evaluations (full: VEXA_MAX_EXPR_NESTING)
  int32_t calc_nesting;
  int32_t ref_nesting;
};

extern vexaNestingLimits vexaLimits;

// Fits the limits to a stack of stack_bytes where full_bytes was meant: the full
// values when it is at least that large, else each in proportion (at least 1).
void vexaFitNestingLimits(size_t stack_bytes, size_t full_bytes);
