// Shared libraries loaded at run time: opening one by path or bare name, looking
// up its exports, releasing it, and the loader's text for the last failure.
#pragma once

// An opened library; null when nothing is open.
typedef void *library_handle;

// Opens a library with every symbol bound at once and its symbols kept to
// itself. A name with a "/" is opened as it stands; a bare name is looked for
// beside the running program first, then through the system's library search
// (never the current folder). Null on failure.
library_handle library_open(const char *name);
// The address of an exported name, or null.
void *library_symbol(library_handle library, const char *name);
// Releases the library; true on success.
bool library_close(library_handle library);
// Keeps a library that is already loaded (named as it was loaded, e.g.
// "libcairo.so.2") in memory for the rest of the process, even after everything
// that loaded it is released. False when it is not loaded.
bool library_keep_resident(const char *name);
// What the system said about the last failed open (a copy that the next call
// replaces), "" when it said nothing.
const char *library_last_error();
