// Streams and text output: the process-wide stream handle table and the
// commands open, close, eof, flush, gets, read, rewind, tell, puts, echo and
// input_csv, plus the stream seek of "file seek".
#pragma once

#include <cstdint>
#include <cstdio>

#include "interp/vexa.h"

// The open stream of a handle text, or null when the text names no open entry.
FILE *vexaStreamFromHandle(const char *handle);

// Turns a comma-separated text into a list (fields braced when they hold a
// blank, each followed by "\r\n" with line_end); answers the field count and
// stores the list (none for an empty text) in *list, which the caller frees.
int32_t csv_line_to_list(const char *text, char **list, int16_t line_end, int32_t maximum);

int vexaCommandOpen(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandClose(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// Closes every stream that open left open (at process exit).
void vexaCloseAllStreams();
int vexaCommandEof(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandFlush(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandGets(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandRewind(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandTell(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The seek of "file seek": argv[0] the command word, argv[1] the handle (or
// "stdin"), argv[2] the offset, argv[3] the optional origin (0 start, 1 current,
// 2 end). Result "1" when the seek succeeded, else "0".
int vexaStreamSeek(vexaInterp *interp, int32_t argc, char **argv);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaStreamCommands;
