// Dictionaries: the dictionary variable (a hash_table of key and value texts
// behind the marker "<dict>"), its list text, and the ensemble command dict.
// The evaluator and set read dictionary variables through vexaDictToList.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The list text of a dictionary variable (new heap text the caller frees); null
// when the record is absent, not a dictionary, has no table or holds no pairs.
char *vexaDictToList(vexaInterp *interp, vexaVar *var);

// Empties the named dictionary variable (its buckets stay); 1, or 0 for an empty
// name or a name that is not a dictionary variable with a table.
int vexaDictClear(vexaInterp *interp, const char *name);

// The dictionary text with the value at the key path keys[0..count-1] replaced by
// value; a key missing at its level gets a new pair appended there holding the
// rest of the path nested. A new heap text the caller frees; null when count < 1.
char *vexaDictSetPath(const char *text, const char *const *keys, int32_t count, const char *value);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaDictionaryCommands;
