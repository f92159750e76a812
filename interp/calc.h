// Expression translation: the precedence pass that expr runs before evaluating,
// the translation of infix text into nested prefix commands (with constant
// folding) that calc and the preprocessor use.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The constant-folding switch: on at start; the "-explain" form clears it for good.
extern int16_t vexa_fold_constants;

// The failures of the precedence pass.
constexpr int32_t VEXA_PRECEDENCE_RUN_OF_SIGNS = 1;     // three or more "+"/"-" in a row
constexpr int32_t VEXA_PRECEDENCE_TOO_DEEP = 2;         // nested too deeply
constexpr int32_t VEXA_PRECEDENCE_TOO_MANY_TOKENS = 3;  // too many tokens

// Rewrites *slot in place so that the left-to-right evaluator computes products,
// quotients and powers before sums, and "&&"/"||" last. 0 done, else one of the
// failures above.
int32_t vexaApplyOperatorPrecedence(char **slot);
// Translates an infix text into prefix command text in *slot (which must be empty;
// a text in it is released and 0 returned). 0 success (the slot may stay empty),
// 1 failure. The third argument is not used.
int32_t DecomposeExpression(const char *text, char **slot, void *unused);
// 1 when a "," stands outside parentheses.
int32_t vexaHasTopLevelComma(const char *text);
// Splits at every separator outside parentheses, dropping empty parts, into a new
// string array in *slot; the number of parts.
int32_t vexaSplitTopLevel(const char *text, char ***slot, char separator);
// 1 when the text holds only digits, points, operator characters, parentheses,
// brackets, blanks and tabs, apart from "funct " followed by a name.
int32_t vexaIsConstantExpression(const char *text);
// 1 when the text holds a "(" and no ")" after it is followed by anything other
// than ")".
int32_t vexaParenGroupClosesAtEnd(const char *text);
