// The plug-in loader: the command "lib", the process-wide list of loaded plug-in
// libraries, and the call the host's message pumps make into loaded plug-ins.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// One loaded plug-in library.
struct vexaLibModule {
  char *name;     // the file stem, a heap copy; compared without regard to case
  void *handle;   // the platform loader's handle
  int32_t (*pump)(void);  // its optional _pump_messages export, or null
  int32_t (*flush)(void);  // its optional _flush_output export, or null
};

// Loaded libraries in load order, shared by every interpreter of the process.
extern vexaLibModule *loadedModules;
extern int32_t vexaLoadedModuleCount;
// Put in front of a library name without a folder; nothing sets it, so it stays "".
extern char lib_directory[261];

// "lib name ?-list? ?-nocomplain? ?-verbose? ?-unload? ?-replace? ?-info?
//  ?-modules? ?-commands? ?-description? ?-loaded?"
int vexaCommandLib(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Forgets every loaded plug-in (at process exit): the list and its names are
// released; the libraries stay mapped until the process ends, since their own
// exit handlers may still run.
void vexaReleasePluginList();

// How many times "lib" could not load a plug-in in this process (missing, damaged,
// no plug-in, or its hand-over refused), "-nocomplain" or not.
int32_t vexaPluginLoadFailures();

// Lets every loaded plug-in that has windows of its own dispatch their waiting
// events; the host's message pumps call it. Answers how many plug-ins were served.
int32_t vexaPumpPluginMessages();

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaPluginLoaderCommands;
