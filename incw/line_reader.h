// The line reader of the stream commands and the help viewer: one line of at most
// size characters, carriage returns dropped, tabs optionally expanded.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one line into buffer (size + 1 bytes). Answers 10 for a line ended by LF
// (or by the end of the stream after some characters), -1 at the end of the stream
// (and after the loop guard), 0 for a null buffer; when the buffer filled, the
// last character read, or with discard the one that ended discarding (10 or 255).
int fgetstr(FILE *stream, char *buffer, int32_t size, int32_t tab_width, int16_t discard);
