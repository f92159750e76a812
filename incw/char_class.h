// Character tests shared by the tokenizers and number readers: plain ASCII
// classes, the same whatever the locale says.
#pragma once

inline bool vexaIsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool vexaIsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool vexaIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
