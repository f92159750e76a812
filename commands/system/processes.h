// The commands that start other programs: shell (the command interpreter for
// interactive use), exec and "@" (one command line through it, answering the exit
// code) and spawn (a program with its output captured), with the pipe reader.
#pragma once

#include <cstdint>

struct vexaInterp;

// shell ?words?; exec words; @ words; spawn varname ?-echo? ?-nowait? program ?arguments?
// The evaluator also hands a command word that is not in the table to
// vexaCommandExec (private data null) while autoexec is on.
int vexaCommandShell(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandExec(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandSpawn(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Reads the pipe in chunks until it ends or fails; each chunk adds its text up to
// its first NUL byte; with echo each chunk is also written to standard output as
// read (a failed write ends the reading). A new dynamic string, null when nothing
// was added. The pipe stays open.
char *readPipeOutput(int handle, int16_t echo);
