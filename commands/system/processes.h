// The commands that start other programs: shell (the command interpreter for
// interactive use), exec and "@" (one command line through it, answering the exit
// code) and spawn (a program with its output captured), with the pipe reader.
#pragma once

#include <cstdint>

struct vexaInterp;
struct vexaBuiltinTable;

int vexaCommandExec(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Reads the pipe in chunks until it ends or fails; each chunk adds its text up to
// its first NUL byte; with echo each chunk is also written to standard output as
// read (a failed write ends the reading). A new dynamic string, null when nothing
// was added. The pipe stays open.
char *readPipeOutput(int handle, int16_t echo);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaProcessCommands;
