// Cached forms of values (recorded script tokens, compiled expressions, list
// element vectors) only ever save work: the text stays the truth. Setting
// VEXA_NO_CACHE in the environment turns every cache off, so that runs with
// and without them can be compared.
#pragma once

// True unless VEXA_NO_CACHE is set to something other than "" or "0"; read once.
bool vexaCachesEnabled();
