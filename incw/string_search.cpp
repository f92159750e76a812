// Searches answering 1-based positions, character tests, counts and bracket
// matching on terminated byte strings.
#include "incw/string_search.h"

#include <cctype>
#include <cstring>

// Answers searches, counts and character tests on terminated byte strings, with positions counted
// from 1 so that 0 can mean "not found". The substring searches share one scan and the forward
// character searches another; the set searches run that character scan on the set once per text
// character. Letter case is folded in one comparison helper used by both scans. Nothing is
// allocated or kept between calls.
int32_t is_space_char(char c) {
    return vexaIsWhite(c);
}

int32_t is_all_alnum(const char* text) {
    if (text == nullptr) return 0;
    // The cast keeps bytes 128-255 from reaching isalnum as negative values, for which its
    // behaviour is undefined.
    for (; *text != '\0'; text++)
        if (!isalnum(static_cast<unsigned char>(*text))) return 0;
    return 1;
}

int32_t is_all_alpha(const char* text) {
    if (text == nullptr) return 0;
    for (; *text != '\0'; text++)
        if (!isalpha(static_cast<unsigned char>(*text))) return 0;
    return 1;
}

static bool same_char(char a, char b, bool nocase) {
    return nocase ? downcase_char(a) == downcase_char(b) : a == b;
}

// Does not look for a terminator itself; find_sub passes only starts that leave sub_len bytes in
// the text.
static bool matches_at(const char* at, const char* sub, size_t sub_len, bool nocase) {
    for (size_t i = 0; i < sub_len; i++)
        if (!same_char(at[i], sub[i], nocase)) return false;
    return true;
}

static int32_t find_sub(const char* text, const char* sub, bool nocase, bool last) {
    if (text == nullptr || sub == nullptr || *text == '\0' || *sub == '\0') return 0;
    size_t len = strlen(text);
    size_t sub_len = strlen(sub);
    // Must come before the unsigned subtraction below, which would wrap for a substring longer
    // than the text.
    if (sub_len > len) return 0;
    // "abcabc" with "bc" has 6 - 2 + 1 = 5 starts, indexes 0 to 4. Searching forward matches at
    // index 1 and answers 2; with last set, k = 0 tries index 4 first and answers 5.
    size_t starts = len - sub_len + 1;
    for (size_t k = 0; k < starts; k++) {
        size_t i = last ? starts - 1 - k : k;
        if (matches_at(text + i, sub, sub_len, nocase)) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

int32_t strpos(const char* text, const char* sub) { return find_sub(text, sub, false, false); }
int32_t stripos(const char* text, const char* sub) { return find_sub(text, sub, true, false); }
int32_t strrpos(const char* text, const char* sub) { return find_sub(text, sub, false, true); }
int32_t strripos(const char* text, const char* sub) { return find_sub(text, sub, true, true); }

static int32_t find_char(const char* text, char c, bool nocase) {
    if (text == nullptr || c == '\0') return 0;
    for (int32_t i = 0; text[i] != '\0'; i++)
        if (same_char(text[i], c, nocase)) return i + 1;
    return 0;
}

int32_t chrpos(const char* text, char c) { return find_char(text, c, false); }
int32_t chripos(const char* text, char c) { return find_char(text, c, true); }

bool vexaInSet(const char* set, char c, bool nocase) { return find_char(set, c, nocase) > 0; }

int32_t chrrpos(const char* text, char c) {
    if (text == nullptr) return 0;
    int32_t len = static_cast<int32_t>(strlen(text));
    if (c == '\0') return len + 1;
    for (int32_t i = len; i > 0; i--)
        if (text[i - 1] == c) return i;
    return 0;
}

// The position is that in the text, not in the set: "a,b;c" with the set ";," gives 2 for the
// first member and 4 for the last.
static int32_t find_in_set(const char* text, const char* set, bool nocase, bool last) {
    if (text == nullptr || set == nullptr) return 0;
    int32_t len = static_cast<int32_t>(strlen(text));
    for (int32_t k = 0; k < len; k++) {
        int32_t i = last ? len - 1 - k : k;
        if (find_char(set, text[i], nocase) != 0) return i + 1;
    }
    return 0;
}

int32_t strpbrk_pos(const char* text, const char* set) { return find_in_set(text, set, false, false); }
int32_t strpbrk_ipos(const char* text, const char* set) { return find_in_set(text, set, true, false); }
int32_t strrpbrk_pos(const char* text, const char* set) { return find_in_set(text, set, false, true); }
int32_t strrpbrk_ipos(const char* text, const char* set) { return find_in_set(text, set, true, true); }

int32_t strlen_cap(const char* text, int32_t n) {
    if (text == nullptr || n <= 0) return 0;
    // strnlen reads at most n bytes, so the text needs no terminator within them.
    return static_cast<int32_t>(strnlen(text, static_cast<size_t>(n)));
}

int32_t count_char(const char* text, char c) {
    if (text == nullptr || c == '\0') return 0;
    int32_t count = 0;
    for (; *text != '\0'; text++)
        if (*text == c) count++;
    return count;
}

int32_t count_set_chars_nocase(const char* text, const char* set) {
    if (text == nullptr || set == nullptr) return 0;
    int32_t count = 0;
    for (; *text != '\0'; text++)
        if (chripos(set, *text) != 0) count++;
    return count;
}

int32_t count_set_chars_escaped(const char* text, const char* set) {
    if (text == nullptr || set == nullptr) return 0;
    int32_t count = 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (chrpos(set, *p) == 0) continue;
        count++;
        // Three backslashes in a row count 2: the first pair once, then the single one. A set
        // without a backslash never gets here with one.
        if (*p == '\\' && p[1] == '\\') p++;  // the escaped second backslash
    }
    return count;
}

int32_t count_balance(const char* text, const char* open, const char* close) {
    if (text == nullptr || open == nullptr || close == nullptr || *text == '\0') return 0;
    return count_char(text, open[0]) - count_char(text, close[0]);
}

int32_t find_matching_close(const char* text, char open, char close) {
    if (text == nullptr || *text == '\0') return -3;
    if (open == close) return -4;
    int32_t balance = 0;
    for (int32_t i = 0; text[i] != '\0'; i++) {
        if (text[i] == open) balance++;
        else if (text[i] == close) balance--;
        // The text should start at the opening bracket: "(a(b)c)d" gives 7, but any other first
        // character leaves the balance at 0 or below and gives 1.
        if (balance <= 0) return i + 1;
    }
    return -1;
}

int32_t find_matching_close_simple(const char* text, char open, char close) {
    if (text == nullptr) return 0;
    int32_t balance = 0;
    for (int32_t i = 0; text[i] != '\0'; i++) {
        if (text[i] == open) balance++;
        else if (text[i] == close) balance--;
        // A negative balance does not stop the scan, unlike in find_matching_close: ")(" goes to
        // -1, then 0, and gives 2 where the other gives 1.
        if (balance == 0) return i + 1;
    }
    return 0;
}
