// Reading a window id given as text (the preview's parent), apart from the X
// code so that it can be tried without a display.
#include <cstdint>

#include "plugin/x11_window.h"

uint64_t x11_parse_window_id(const char *text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') text++;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  uint64_t value = 0;
  const char *p = text;
  for (; *p; p++) {
    int digit;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return 0;  // no X id is that large
  }
  return p == text ? 0 : value;
}
