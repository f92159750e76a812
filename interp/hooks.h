// The calls the core makes into the command areas, gathered in one record that
// the registration table fills, so that the core never includes a command
// header (what a command is, the evaluator learns from its record's traits);
// and the one rule for reading a variable as text, which needs two of
// them. A hook left empty (a core linked without commands) falls back to the
// plain value or to doing nothing, as each field says.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

struct vexaHooks {
  // Runs a command word missing from the table while autoexec is on (exec).
  vexaCmdFunc run_missing_command;
  // Shows the help for a command, called with the words "help" and its name.
  vexaCmdFunc show_help;
  // Reads the struct member name as the command "->" does for the words "item"
  // and name; on success *view shows its text (the interpreter result).
  int (*read_member)(vexaInterp *interp, const char *name, const char **view);
  // The list text of a dictionary variable (new heap text), or null.
  char *(*dict_to_list)(vexaInterp *interp, vexaVar *var);
  // A new copy of the text of member of the struct named root, or null.
  char *(*struct_member)(vexaInterp *interp, const char *root, const char *member);
  // Lists the current frame's variables, called with the single word "vars".
  vexaCmdFunc list_vars;
  // Removes a variable as unset does, called with the words "unset", its name,
  // "-nocomplain" and "-const"; when empty the record alone goes.
  vexaCmdFunc unset_variable;
  // Appends one line of fields to a log file.
  void (*write_log)(const char *path, const char *const *fields, int32_t count);
  // Runs the interactive shell on interp; nonzero when its last result was.
  int64_t (*run_shell)(vexaInterp *interp);
  // Releases the tables the command areas share between interpreters (text
  // stores, open streams, memory blocks, then the plug-in list), at process exit.
  void (*release_shared_tables)();
  // Forgets what the command areas cache (see vexaDropCaches); none when empty.
  void (*drop_caches)();
};

// Filled by the registration table; all empty in a core linked alone.
extern const vexaHooks vexa_hooks;

// A variable's text as the evaluator and set read it: a struct member reads as
// its field's text (through read_member), a dictionary as its list text ("" for
// none), anything else as its value. *out gets a new heap text; with view given
// a plain value is not copied but shown in *view, and *out stays null. VEXA_OK,
// or the member read's status.
int vexaReadVarTextSlowly(vexaInterp *interp, vexaVar *var, const char *name, char **out, const char **view);
// Whether var's text is its value as it stands (read without the slow way).
inline bool vexaReadsAsValue(const vexaVar *var) { return var->type != VAR_FIELD && var->type != VAR_DICTIONARY; }
inline int vexaReadVarText(vexaInterp *interp, vexaVar *var, const char *name, char **out,
                           const char **view = nullptr) {
  if (view && vexaReadsAsValue(var)) {
    *view = var->val ? var->val : "";  // the frequent case, without a call
    return VEXA_OK;
  }
  return vexaReadVarTextSlowly(interp, var, name, out, view);
}
