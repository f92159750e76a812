// The integer operations on two plain integers, by code: an operator command
// declares the code of its word in its registration row (vexaOperationTraits),
// and the evaluator, plans and compiled expressions answer such a command on two
// plain integers without calling it, except where the operation fails (a
// division by zero), which the command itself reports.
#pragma once

#include <cstdint>

enum : int32_t {
  VEXA_OP_ADD,
  VEXA_OP_SUB,
  VEXA_OP_MUL,
  VEXA_OP_AND,
  VEXA_OP_OR,
  VEXA_OP_XOR,
  VEXA_OP_LOG_AND,
  VEXA_OP_LOG_OR,
  // The relations answer 1 or 0.
  VEXA_OP_GREATER,
  VEXA_OP_GREATER_EQUAL,
  VEXA_OP_LESS,
  VEXA_OP_LESS_EQUAL,
  VEXA_OP_EQUAL,
  VEXA_OP_NOT_EQUAL,
  // Truncating division and its remainder, failing for a zero divisor and for
  // the one quotient that does not fit.
  VEXA_OP_DIV,
  VEXA_OP_MOD,
};

// *value gets the answer of operation code for a and b (wrapping as unsigned
// arithmetic does); false for any other code and where the operation fails.
__attribute__((always_inline)) inline bool vexaOperate(int32_t code, int64_t a, int64_t b, int64_t *value) {
  uint64_t ua = (uint64_t)a, ub = (uint64_t)b;
  switch (code) {
    case VEXA_OP_ADD: *value = (int64_t)(ua + ub); return true;
    case VEXA_OP_SUB: *value = (int64_t)(ua - ub); return true;
    case VEXA_OP_MUL: *value = (int64_t)(ua * ub); return true;
    case VEXA_OP_AND: *value = a & b; return true;
    case VEXA_OP_OR: *value = a | b; return true;
    case VEXA_OP_XOR: *value = a ^ b; return true;
    case VEXA_OP_LOG_AND: *value = a != 0 && b != 0; return true;
    case VEXA_OP_LOG_OR: *value = a != 0 || b != 0; return true;
    case VEXA_OP_GREATER: *value = a > b; return true;
    case VEXA_OP_GREATER_EQUAL: *value = a >= b; return true;
    case VEXA_OP_LESS: *value = a < b; return true;
    case VEXA_OP_LESS_EQUAL: *value = a <= b; return true;
    case VEXA_OP_EQUAL: *value = a == b; return true;
    case VEXA_OP_NOT_EQUAL: *value = a != b; return true;
    case VEXA_OP_DIV:
    case VEXA_OP_MOD:
      if (b == 0 || (a == INT64_MIN && b == -1)) return false;
      *value = code == VEXA_OP_DIV ? a / b : a % b;
      return true;
    default: return false;
  }
}
