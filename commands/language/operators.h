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

// What handler, called with the three words of argv, would answer when that is an
// integer reached without any report: a math word that cannot fail or a
// relational word (answering 1 or 0), on two plain integers (read_plain_int64).
// False for any other call, which must go to the handler.
bool vexaPlainOperation(vexaCmdFunc handler, char **argv, int64_t *value);
// The same answer in steps, for callers that meet one word again and again:
// the code of a math or relational word (-1 for any other word), then what
// handler would answer for that word and two plain integers (as
// read_plain_int64 reads the operands).
int32_t vexaOperationCode(const char *word);
bool vexaOperate(vexaCmdFunc handler, int32_t code, int64_t a, int64_t b, int64_t *value);

// True for the five handlers above: they run no script and set a non-empty
// result whenever they return VEXA_OK.
bool vexaIsOperatorCommand(vexaCmdFunc handler);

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
