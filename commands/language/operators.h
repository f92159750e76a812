// The operator commands: arithmetic and logic, relational comparison, compound
// assignment, string comparison and the two "not" words. Each handler dispatches
// on the command word it was called by; registration loops over the word lists.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "+", "-", "*", "/", "**", ">>", "<<", "%", "&", "|", "^", "&&", "||": a b ?width?
int vexaCommandMath(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// ">", ">=", "<", "<=", "==", "!=": a b ?-unsigned?
int vexaCommandCompare(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "*=", "+=", "-=", "/=", "&=", "|=", "^=": variable-or-value b ?-unsigned?
int vexaCommandCombiMath(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "eq" ... "ge", the case-blind "eqi" ... "gei", "eqn" and "nen": a b ?n? ?-nocase?
int vexaCommandStringCompare(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "!" and "~": a ?-unsigned?
int vexaCommandNot(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Each math word that cannot fail on two plain integers and each relational
// word declares its integer operation (interp/operations.h) in its row.

// The command words of the four operator groups, in registration order; each
// group is registered against one handler above, and the handlers dispatch on
// a word's place in its list.
extern const char *const vexaMathWords[];
extern const int32_t vexaMathWordCount;
extern const char *const vexaCompareWords[];
extern const int32_t vexaCompareWordCount;
extern const char *const vexaCombiMathWords[];
extern const int32_t vexaCombiMathWordCount;
extern const char *const vexaStringCompareWords[];
extern const int32_t vexaStringCompareWordCount;

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaOperatorCommands;
