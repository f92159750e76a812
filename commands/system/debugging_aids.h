// The debugging aids: the trace and watch lists, single-step switches, assert,
// explain, dump and dumpmem, dummy and checkheap, and the trace log writer.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// Appends one line to the log file: the local time as "Y-m-d@h:i:s" in double
// quotes, then each field in double quotes, comma-separated, then CR LF. Nothing
// for a missing field array; a file that cannot be opened is skipped silently.
void vexaTraceLogWrite(const char *path, const char *const *fields, int32_t count);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaDebuggingCommands;
