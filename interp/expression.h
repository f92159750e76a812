// The expression evaluator: infix text to a value, computed by running each
// operator's command through the evaluator and each function call through the
// math functions; the operator reader and the command expr.
#pragma once

#include <cstdint>
#include <memory>

#include "interp/math_functions.h"  // function calls are part of every expression
#include "interp/vexa.h"

// Deepest nesting of parentheses and function arguments that one expression may
// have before it fails with an ordinary error.
constexpr int32_t VEXA_MAX_EXPR_NESTING = 1000;

// Evaluates an expression text (braced groups and bracketed commands resolved
// first, then the stack evaluation). Status 0, 1, or the status of a failing
// bracketed command; *value receives a new heap text or stays null. The status is
// also left in interp->last_code. A text already in *value is released first.
int vexaExprEvaluate(vexaInterp *interp, const char *text, char **value);
// The stack evaluation, strictly left to right. A new heap text (every item left,
// joined by blanks) or null. *text is left where reading stopped. *error: 0, 1
// empty expression, 3 unknown operator, 4 missing operand, or the status (1, 5, 6)
// of a failing operator command.
char *vexaExprEvalInfix(vexaInterp *interp, const char **text, int32_t *error);
// 1 while an evaluation that went past VEXA_MAX_EXPR_NESTING is unwinding: the
// levels on the way out fail too instead of going on with a stand-in value.
int32_t vexaExprNestingFailed();
// Reads the operator at the text (leading blanks and tabs skipped) into op (at
// least three bytes). Returns op when an operator, or nothing but blanks (op
// empty, *length 0), was found, else null. *length counts the characters of the
// operator itself, after the blanks.
char *vexaReadOperator(const char *text, char *op, int32_t *length);
// 0 not an operator, 1 unary, 2 binary, 3 ternary.
int32_t vexaOperatorArity(const char *op);

// What expr makes of its words (joined, the precedence pass, vexaExprEvaluate)
// through the compiled form of their shape: false when they have none that may
// run now, and nothing was done; else *status and *value as vexaExprEvaluate
// leaves them, except that a value equal to the interpreter's result is not
// copied: *value stays null and *value_is_result is set.
bool vexaExprRunCompiledWords(vexaInterp *interp, int32_t argc, char **argv, char **value, bool *value_is_result,
                              int *status);
// "expr A op B" with A and B runs of digits and op a comparison or one of
// "+ - * / %": the most frequent expressions, a loop's condition or a step once
// their variables are in.
bool vexaIsLiteralOperation(int32_t argc, char **argv);
// What vexaExprEvaluate makes of such words, without reading them character by
// character: the status; *has_value when there is a value, which is then the
// interpreter's result.
int vexaEvaluateLiteralOperation(vexaInterp *interp, char **argv, bool *has_value);
// What vexaEvaluateLiteralOperation does for "A op B" of two runs of digits read
// as a and b, when op (the command of the operator word) is a built-in operator
// command answering its operation on them: true with the integer in *answer and
// as the result,
// the operator counted as a command and last_code 0. False, with nothing done,
// where the words must go that way instead (a hook watching commands, a nesting
// limit, another command, a failing operation).
bool vexaAnswerLiteralOperation(vexaInterp *interp, const vexaCmd *op, int64_t a, int64_t b, int64_t *answer);

// The program of an expr whose words join into shape (runs of digits written as
// one "0", runs of them), flattened into steps over integers and kept by its
// caller; null when such words must be evaluated as expr evaluates them.
struct vexaIntExpression;
std::shared_ptr<vexaIntExpression> vexaCompileIntExpression(const char *shape, int32_t runs);
// Whether two compilations of one shape came out the same (both none counts).
bool vexaSameIntExpression(const vexaIntExpression *a, const vexaIntExpression *b);
// What expr makes of words of that shape whose runs of digits read as the
// integers runs, in order: true with the integer in *answer and as the result,
// each operator counted as a command and last_code 0. False, with nothing done,
// where the words must go through expr (see vexaAnswerLiteralOperation), and
// where a value met is no plain integer.
bool vexaRunIntExpression(vexaInterp *interp, vexaIntExpression &e, const int64_t *runs, int64_t *answer);

// Frees the work space that compiled expressions reuse between runs (between
// unrelated runs, with the caches).
void vexaReleaseExpressionScratch();
