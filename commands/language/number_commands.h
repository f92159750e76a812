// Number commands: counting variables up and down, statistics over the
// arguments, real-number conversions and range tests; plus the number-output
// helpers that the number commands and the number conversions share.
#pragma once

#include <cstdint>
#include <string>

#include "incw/number_text.h"
#include "interp/vexa.h"

// ---- Number input shared with the number conversions ----

// Reads a prefixed integer ("0x", "&h", "0b", "&b", "0o" or decimal); reports an
// unknown "&" prefix as "Unknown type". VEXA_OK or VEXA_ERROR.
int vexaReadPrefixed(vexaInterp *interp, const char *word, const char *text, int64_t *value);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaNumberCommands;
