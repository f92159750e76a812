// Searches on terminated byte strings that answer 1-based positions (0 = not
// found), character tests and ASCII case folding, counts and bracket matching.
// Case-blind variants fold ASCII letters only; bytes 128-255 are never folded.
#pragma once

#include <cstdint>

#include "incw/char_class.h"

int32_t is_space_char(char c);  // TAB, LF, CR, space
int32_t is_all_alnum(const char* text);  // "" gives 1
int32_t is_all_alpha(const char* text);

// Substring searches: 0 for a null or empty text or substring, or a substring
// longer than the text.
int32_t strpos(const char* text, const char* sub);
int32_t stripos(const char* text, const char* sub);
int32_t strrpos(const char* text, const char* sub);
int32_t strripos(const char* text, const char* sub);

// Character searches: 0 for a null text. chrpos/chripos answer 0 for a zero
// character, chrrpos answers the terminator's position (length + 1).
int32_t chrpos(const char* text, char c);
int32_t chripos(const char* text, char c);
// True when c (not the terminator) is one of the set's characters; a null set
// holds none.
bool vexaInSet(const char* set, char c, bool nocase = false);
int32_t chrrpos(const char* text, char c);

// First or last character of the text that is a member of the set.
int32_t strpbrk_pos(const char* text, const char* set);
int32_t strpbrk_ipos(const char* text, const char* set);
int32_t strrpbrk_pos(const char* text, const char* set);
int32_t strrpbrk_ipos(const char* text, const char* set);

int32_t strlen_cap(const char* text, int32_t n);
int32_t count_char(const char* text, char c);
int32_t count_set_chars_nocase(const char* text, const char* set);
// Counts set members; a doubled backslash counts once when the set holds one.
int32_t count_set_chars_escaped(const char* text, const char* set);
// Occurrences of open[0] minus occurrences of close[0].
int32_t count_balance(const char* text, const char* open, const char* close);

// 1-based index of the character after which the bracket balance first drops to
// 0 or below; -1 unclosed, -3 null or empty text, -4 open equal to close.
int32_t find_matching_close(const char* text, char open, char close);
// Index after which the balance is exactly 0; 0 when never (or null text).
int32_t find_matching_close_simple(const char* text, char open, char close);
