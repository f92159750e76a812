// Number commands: counting variables up and down, statistics over the
// arguments, real-number conversions and range tests; plus the number-output
// helpers that the number commands and the number conversions share.
#pragma once

#include <cstdint>
#include <string>

#include "incw/number_text.h"
#include "interp/vexa.h"

// "++", "--", "incr", "decr": name ?step? ?-unsigned? ?-width bits?
int vexaCommandIncr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "+++": name-or-number
int vexaCommandIncrFast(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "precision": number
int vexaCommandPrecision(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "mode": value ?value ...?
int vexaCommandMode(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "median": number ?number ...?
int vexaCommandMedian(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "mean": number ?number ...?
int vexaCommandMean(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "ceil": number
int vexaCommandCeil(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "atof": number
int vexaCommandAtof(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "ftoa": number
int vexaCommandFtoa(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "min", "max": integer ?integer ...?
int vexaCommandMinMax(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inrange": value target ?percent?
int vexaCommandInRange(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "all", "any": integer ?integer ...?
int vexaCommandAll(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandAny(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Number output shared with the number conversions ----

// The result as "%.15f" text (the infinities and NaN as format_double15 writes
// them); VEXA_OK.
int set_decimal_result(vexaInterp *interp, double value);
// Reads a prefixed integer ("0x", "&h", "0b", "&b", "0o" or decimal); reports an
// unknown "&" prefix as "Unknown type". VEXA_OK or VEXA_ERROR.
int read_prefixed(vexaInterp *interp, const char *word, const char *text, int64_t *value);
