// Stack variables (type "stack": a fixed-capacity Stack of text copies behind
// the marker "<stack>") with their ensemble stack, and the process-wide registry
// of text stores (named or unnamed growing texts) with its ensemble store.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Releases every store of the registry (at process exit).
void vexaReleaseStores();

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaStackAndStoreCommands;
