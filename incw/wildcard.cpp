// Whole-text wildcard matching with single-star backtracking: after a mismatch
// the pattern goes back to just after the last "*" and the text restarts one
// character further on, so the match runs in O(text x pattern) at worst.
#include "incw/wildcard.h"

#include "incw/string_search.h"

int32_t wildcard_match(const char* text, const char* pattern, int16_t nocase) {
    if (text == nullptr || pattern == nullptr) return 0;
    const char* t = text;
    const char* p = pattern;
    const char* after_star = nullptr;
    const char* restart = nullptr;
    while (*t != '\0') {
        if (*p == '*') {
            if (p[1] == '\0') return 1;
            after_star = ++p;
            restart = t;
            continue;
        }
        bool same = nocase ? downcase_char(*p) == downcase_char(*t) : *p == *t;
        if (*p != '\0' && (*p == '?' || same)) {
            p++;
            t++;
            continue;
        }
        if (after_star == nullptr) return 0;
        p = after_star;
        t = ++restart;
    }
    while (*p == '*') p++;
    return *p == '\0';
}
