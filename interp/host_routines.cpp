// Small host routines that commands share: the help viewer's banner line and the
// integer reader with radix prefixes used by the number commands.
#include <cstdio>

#include "incw/console.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "interp/host.h"

namespace {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

}  // namespace

void print_banner(int title_colour, int colour_high, int colour_low) {
  console_set_attr((title_colour & ~0x0F) | 0x0F);
  console_printf("%-79s", " Vexa Tcl 1.27 (14th May 2023): script language of the Driftglow screensaver");
  console_set_attr(colour_high | colour_low);
  console_printf("\r\n\r\n");
}

int parse_int_prefixed(vexaInterp *, const char *text, int64_t *result) {
  *result = 0;
  if (!text) return 0;
  char first = text[0], second = first ? lower(text[1]) : 0;
  if (first == '0' && second == 'x') {
    *result = hex_text_to_int64(text);
  } else if (first == '0' && second == 'b') {
    *result = binary_text_to_int64(text);
  } else if (first == '0' && second == 'o') {
    *result = octal_text_to_int64(text + 2);
  } else if (first == '&') {
    if (second == 'h')
      *result = hex_text_to_int64(text);
    else if (second == 'b')
      *result = binary_text_to_int64(text);
    else
      return 1;
  } else {
    *result = read_int64(text);
  }
  return 0;
}
