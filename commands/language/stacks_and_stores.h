// Stack variables (type "stack": a fixed-capacity Stack of text copies behind
// the marker "<stack>") with their ensemble stack, and the process-wide registry
// of text stores (named or unnamed growing texts) with its ensemble store.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "stack": subcommand name ?argument ...? (create, peek, pop, is_empty, size,
// count, clear, list, listr, push, unset, item, foreach). static -unset and
// clear call it as "stack" "unset" name "-nocomplain".
int vexaCommandStack(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// "store": subcommand ?name? ?text? ?-size n? ?-var name? (add, get, length,
// peek, list, clear, exists). run empties the registry with "store" "clear".
int vexaCommandStore(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// Releases every store of the registry (at process exit).
void vexaReleaseStores();
