// Shared libraries loaded at run time: opening one by path or bare name, looking
// up its exports, releasing it, and the loader's text for the last failure. A
// library file is checked before it is loaded, and loaded first in a short-lived
// child process, so that a damaged file cannot bring the program down.
#pragma once

// An opened library; null when nothing is open.
typedef void *library_handle;

// Opens a library with every symbol bound at once and its symbols kept to
// itself. A name with a "/" is opened as it stands; a bare name is looked for
// beside the running program first (anything of that name there is the one
// opened, a folder too), then through the system's library search (never the
// current folder). A named pipe, a socket or a device is refused unopened. Null
// on failure.
// Before the first load of a file in this process, the file is checked (an ELF
// shared library for this machine whose loadable segments lie inside the file)
// and loaded once in a child process; a file that fails the check or brings the
// child down is refused as damaged.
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

enum library_fault {
  LIBRARY_FAULT_NONE,        // the last open succeeded (or none was tried)
  LIBRARY_FAULT_UNLOADABLE,  // missing, not a library for this machine, or refused by the loader
  LIBRARY_FAULT_DAMAGED,     // a broken library file, or one that crashed the loader in its trial
};
// Why the last open failed.
library_fault library_last_fault();
// The full path of the file the last open tried: the file found beside the
// program, or the path given made absolute; for a bare name left to the system's
// search, the place beside the program where it was looked for first.
const char *library_last_path();
// The full path an open library was loaded from, "" when unknown.
const char *library_path_of(library_handle library);
