// The interactive shell (a read-evaluate-print loop on the console), its prompt
// and the commands that belong to it: cli, load, run, prompt, result, util, logo.
#pragma once

#include <cstdint>

#include "interp/options.h"
#include "interp/vexa.h"

// The program text that load read; null when none is loaded.
extern char *loaded_program;
// Set once load has loaded a program (not into a variable); never cleared.
extern int32_t program_loaded;
// Set while run evaluates the loaded program and for a shell line that sources.
extern int32_t script_running;
// The prompt template, initially "$u@$h$s$k$g".
extern char prompt_template[257];

// Runs the shell until a line returns status 5 or standard input ends; returns
// the number held by the last non-empty result (0 when there was none).
int64_t vexaInteractiveShell(vexaInterp *interp, const char *host_text, const char *template_text);

// The shell with the host text and the prompt template of the process.
int64_t vexaRunShell(vexaInterp *interp);

// The prompt that the template expands to (without the blank that follows it),
// as a new dynamic string.
char *vexaExpandPrompt(vexaInterp *interp, const char *host_text, const char *template_text);

int vexaCommandResult(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Tests only: no program loaded, no script path, the default prompt template.
void vexaShellResetForTests();

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaShellCommands;
