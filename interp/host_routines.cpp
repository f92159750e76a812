// Small host routines that commands share: the help viewer's banner line, the
// console title of loaded scripts and the integer reader with radix prefixes used
// by the number commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/identity.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "interp/host.h"

namespace {


}  // namespace

void print_banner(int title_colour, int colour_high, int colour_low) {
  // Keeps the background bits of title_colour and sets all four foreground bits, so 0x1E becomes
  // 0x1F: bright white on the title's own background.
  console_set_attr((title_colour & ~0x0F) | 0x0F);
  // Padding to 79 columns carries that background past the end of the text.
  console_printf("%-79s", " Vexa Tcl 1.27 (14th May 2023): script language of the Driftglow screensaver");
  console_set_attr(colour_high | colour_low);
  console_printf("\r\n\r\n");
}

void set_console_title(const char *script_name) {
  // Stays empty when no user name comes back; 24 characters leave room for the terminator.
  char user[25] = "";
  char *name = user_name_bstr();
  if (name) strcpy_n(user, name, 24);
  free(name);
  char title[160];
  int length;
  // Elevation wins over administrator rights, and the user's name shows only when neither applies.
  if (is_elevated())
    length = snprintf(title, sizeof title, "%s [Elevated]", "Vexa");
  else
    length = snprintf(title, sizeof title, "%s %s", "Vexa", is_admin() ? " [Administrator]" : user);
  if (length < 0) length = 0;
  // snprintf returns the length it wanted, not what it stored, so the clamp keeps end inside
  // title.
  if ((size_t)length >= sizeof title) length = sizeof title - 1;
  char *end = title + length;
  strcat_n(end, " - ", 3);
  end = title + strlen(title);
  if (script_name && *script_name)
    strcat_n(end, script_name, 80);
  else
    strcat_n(end, "<No file>", 9);
  console_set_title(title);
}

// Returns 1 only for "&" followed by neither h nor b, with *result left at 0. Null text reads as 0
// and succeeds. A sign before a prefix, as in "-0x10", goes to the plain decimal branch.
int parse_int_prefixed(vexaInterp *, const char *text, int64_t *result) {
  *result = 0;
  if (!text) return 0;
  char first = text[0], second = first ? downcase_char(text[1]) : 0;
  // The hex and binary readers get the text with its prefix, but the octal one starts after it:
  // "0o17" is passed on as "17".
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
