// Character tests shared by the tokenizers and number readers: plain ASCII
// classes, the same whatever the locale says.
#pragma once

inline bool vexaIsBlank(char c) { return c == ' ' || c == '\t'; }
// Blank or line end: what separates words in scripts and lists.
inline bool vexaIsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool vexaIsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool vexaIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII case folding; bytes outside A-Z / a-z are left as they are.
inline char upcase_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
inline char downcase_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
