// Whole-text wildcard match: "*" matches any run (also none), "?" any one
// character, everything else itself; no classes, no escapes.
#pragma once

#include <cstdint>

// 1 when the pattern matches the whole text, else 0 (also for a null argument).
// With nocase, ASCII letters are compared folded to lower case.
int32_t wildcard_match(const char* text, const char* pattern, int16_t nocase);
