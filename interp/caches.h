// Cached forms of values (recorded script tokens, compiled expressions, list
// element vectors) only ever save work: the text stays the truth. Setting
// VEXA_NO_CACHE in the environment turns every cache off, so that runs with
// and without them can be compared.
#pragma once

// True unless VEXA_NO_CACHE is set to something other than "" or "0"; read once.
bool vexaCachesEnabled();

// Forgets every cached form, so that what runs next makes its own from the text
// (between unrelated runs such as a fuzz target's inputs, and at process exit).
// Each cache gives its own drop below, and vexaDropCaches calls them all.
void vexaDropCaches();
void vexaDropPlanCache();   // plans of scripts seen again and command places (evaluator)
void vexaDropShapeCache();  // rewritten expression shapes (calc)
void vexaDropProgramCache();  // compiled expression programs
void vexaDropListCache();   // list element vectors and lappend's result mirror
// vexaDropCaches also forgets what the command areas keep (where struct members
// read last lie), through vexa_hooks.drop_caches.
