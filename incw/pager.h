// The console pager and the script syntax highlighter: page_lines shows an array
// of lines a screen at a time with its own keys, highlight_line prints one line of
// script in syntax colours, keeping open strings and block comments between lines.
#pragma once

#include <cstdint>

// Highlighter state kept from one line to the next; a reset call clears both.
extern int16_t hl_in_string;
extern int16_t hl_in_comment;

// Prints one line of script in colours, then the end marker (when asked), the
// attribute reset and "\r\n". Keywords are tried in array order (pass them
// longest first); one beginning with "#" names a procedure and matches without
// its "#". With reset set, only the state is cleared. Answers 0.
int highlight_line(int32_t reset, const char *const *keywords, int32_t keyword_count, const char *text,
                   int32_t end_marker, int32_t keyword_colour, int32_t bits, int32_t string_colour,
                   int32_t ignore_case);

// Shows the lines (optionally highlighted with the keywords, optionally the
// first as a title line in title_attr), pausing after each screen when paging is
// set. unused_a and unused_b are not read. Answers 27 when the user leaves with
// Esc, otherwise the last key code read (0 when none was read). With paging it
// ends only with Esc (end of input reads as Esc).
int page_lines(const char *const *lines, int32_t count, int32_t title_attr, int32_t unused_a, int32_t unused_b,
               int32_t end_marker, int32_t paging, int32_t title, const char *const *keywords,
               int32_t keyword_count);

// Tests only: where the pager reads its keys after printing a prompt (null: the
// console's key reader). A reader answers one key code per call (an extended key
// is two calls), 27 for end of input.
typedef int (*pager_key_reader)();
void pager_set_key_reader(pager_key_reader reader);
