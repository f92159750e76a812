// In-place trims and edits that never lengthen a text, bounded copies up to a
// set, and substring replacement in place, in fixed buffers and in dynamic
// strings. Case-blind matching folds ASCII letters only.
#pragma once

#include <cstdint>

// Trims and single-character edits; each returns the text it was given.
char* ltrim_set(char* text, const char* set);
char* rtrim_set(char* text, const char* set);
char* trim_set(char* text, const char* set);  // null text or set gives null
char* ltrim_char(char* text, char c);
char* rtrim_char(char* text, char c);
char* drop_first_in_set(char* text, const char* set);
char* drop_last_in_set(char* text, const char* set);

// Drops the first n characters; a non-zero fill keeps the length by filling the end.
char* shift_text_left(char* text, int32_t n, char fill);
// Halves every run of c (rounded up); returns the address of the terminator.
char* collapse_repeats(char* text, char c);
char* replace_char(char* text, char from, char to);
// Set members become c, or are deleted when c is 0.
char* replace_set_chars(char* text, const char* set, char c);
// Copies src up to the first set member, at most n characters when n > 0
// (nothing when n < 0), and terminates. Returns dest.
char* copy_until_set(char* dest, const char* src, const char* set, int32_t n);
void print_repeated_char(char c, int32_t count, int16_t line_end);

// Replaces every occurrence in the text's own storage; refuses an empty
// replacement or one longer than the search text.
char* replace_all_in_place(char* text, const char* search, const char* replacement, int16_t nocase);
// Replaces every exact occurrence (an empty replacement deletes). On allocation
// failure prints the fault line and throws std::bad_alloc; the slot is untouched.
char* replaces_all_dynamic(char** slot, const char* search, const char* replacement);

// Replace the first case-blind occurrence within a buffer of `capacity` bytes
// (terminator included). in_place: null when not found or it would not fit;
// leaves and returns the text for null/empty arguments. fits: also null for
// any null argument or a capacity <= 0.
char* replace_first_in_place(char* text, int32_t capacity, const char* search, const char* replacement);
char* replace_first_fits(char* text, int32_t capacity, const char* search, const char* replacement);
// The same on a dynamic string, growing it when needed; returns the slot's value.
char* replace_first_dynamic(char** slot, const char* search, const char* replacement);

// Replaces every case-blind occurrence, left to right, never searching inserted
// text; an empty replacement deletes. Refuses (returns null, text unchanged)
// when the replacement begins with the search text.
char* replace_all_nocase(char** slot, const char* search, const char* replacement);
