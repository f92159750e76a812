// fgetstr: reading one line character by character, with the rest of an
// over-long line left in the stream or discarded under a loop guard.
#include "incw/line_reader.h"

#include "incw/console.h"

namespace {

constexpr long discard_guard = 200000;
constexpr int line_end = 10;
constexpr int end_byte = 255;

// Throws the rest of the line away; answers 10 or 255, or -1 past the guard.
int discard_rest(FILE *stream) {
  for (long discarded = 0;; discarded++) {
    if (discarded >= discard_guard) {
      console_printf("FATAL: Loop guard in %s:fgetstr, line: %li\n", "fgetstrw", 129L);
      return -1;
    }
    int c = getc(stream);
    if (c == '\n') return line_end;
    if (c == EOF || c == end_byte) return end_byte;
  }
}

}  // namespace

int fgetstr(FILE *stream, char *buffer, int32_t size, int32_t tab_width, int16_t discard) {
  if (!stream || feof(stream)) return -1;
  if (!buffer) return 0;
  if (size < 0) size = 0;
  int32_t stored = 0;
  bool read_any = false;
  int last = 0;
  while (stored < size) {
    int c = getc(stream);
    if (c == EOF) {
      buffer[stored] = 0;
      return read_any ? line_end : -1;
    }
    read_any = true;
    last = c;
    if (c == '\n') {
      buffer[stored] = 0;
      return line_end;
    }
    if (c == '\r') continue;
    if (c == '\t' && tab_width > 0) {
      for (int32_t i = 0; i < tab_width && stored < size; i++) buffer[stored++] = ' ';
      continue;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  return discard ? discard_rest(stream) : last;
}
