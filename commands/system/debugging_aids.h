// The debugging aids: the trace and watch lists, single-step switches, assert,
// explain, dump and dumpmem, dummy and checkheap, and the trace log writer.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Appends one line to the log file: the local time as "Y-m-d@h:i:s" in double
// quotes, then each field in double quotes, comma-separated, then CR LF. Nothing
// for a missing field array; a file that cannot be opened is skipped silently.
void vexaTraceLogWrite(const char *path, const char *const *fields, int32_t count);

int vexaCommandTrace(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandWatch(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "halt" and "resume".
int vexaCommandHalt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandAssert(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandExplain(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDump(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDumpMem(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDummy(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandCheckHeap(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
