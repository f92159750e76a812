// Building a full interpreter, and releasing it and the tables every
// interpreter of the process shares.
#include "interp/lifecycle.h"

#include <cstdlib>
#include <cstring>

#include "incw/dynamic_strings.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/host.h"
#include "interp/list_cache.h"
#include "interp/subst.h"
#include "interp/variables.h"

// An interpreter is built in layers: the record first, then the built-ins, then, for programs, the
// start-up variables. vexaFreeInterp undoes this for one record, variables before frames and
// commands, while vexaReleaseProcessTables drops what outlives any single interpreter.
void vexaCreateInterp(vexaInterp *interp) {
  vexaInterpInit(interp);
  vexaRegisterCoreCommands(interp, 0);
}

void vexaCreateProgramInterp(vexaInterp *interp, int32_t count, char **words) {
  vexaCreateInterp(interp);
  vexaSetStartupVariables(interp, count, words);
}

int vexaFreeInterp(vexaInterp *interp) {
  if (!interp) return 0;
  static const char *const owned_variables[] = {
      "argc",       "argv",        "argv0",        "env",     "eof",       "exe_name",  "false",         "NAN",
      "pi",         "qbf",         "autoexec_ran", "tcl_cli", "tcl_cgi",   "tcl_date",  "tcl_precision", "tcl_threaded",
      "tcl_config", "tcl_version", "true",         "win64",   "errorCode", "errorInfo", "errorLine",     "errorMsg",
  };
  // Unsetting needs a current frame, so it comes before the loop that drops them all.
  if (interp->callframe)
    for (const char *name : owned_variables) vexaForceUnset(interp, name);
  // The current frame, then any frame the record still holds.
  while (interp->callframe) vexaDropCallFrame(interp);
  if (interp->cmd_table) vexaFreeCommands(interp);
  // The result may be the list cache's mirror block. Taking it back first puts the interpreter's
  // own block, or null, in result; otherwise the free below would release memory the cache still
  // uses.
  vexaResultLeaving(interp);
  free(interp->result);
  free(interp->trace_line);
  free_string_array(&interp->trace_names, interp->trace_count);
  free_string_array(&interp->watch_names, interp->watch_count);
  // Cleared pointers let a second call find nothing to release. The record itself stays the
  // caller's.
  memset(interp, 0, sizeof *interp);
  return 0;
}

void vexaReleaseProcessTables() {
  vexaTraceRelease();
  // The hook is optional: it runs only when one has been set.
  if (vexa_hooks.release_shared_tables) vexa_hooks.release_shared_tables();
  vexaDropCaches();
  vexaReleaseKeptRecords();
}
