// In-place trims and edits, copies up to a set, and substring replacement in
// place, in fixed buffers and in dynamic strings.
#include "incw/string_edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "incw/dynamic_strings.h"
#include "incw/source_line.h"
#include "incw/string_search.h"

char* ltrim_set(char* text, const char* set) {
    if (text == nullptr || *text == '\0' || set == nullptr || *set == '\0') return text;
    size_t skip = 0;
    while (text[skip] != '\0' && vexaInSet(set, text[skip])) skip++;
    if (skip > 0) memmove(text, text + skip, strlen(text + skip) + 1);
    return text;
}

char* rtrim_set(char* text, const char* set) {
    if (text == nullptr || set == nullptr) return text;
    size_t len = strlen(text);
    while (len > 0 && vexaInSet(set, text[len - 1])) len--;
    text[len] = '\0';
    return text;
}

char* trim_set(char* text, const char* set) {
    // A null set answers null here, while the two one-sided trims answer the text.
    if (text == nullptr || set == nullptr) return nullptr;
    // Trimming the right end first leaves fewer bytes for the left trim to shift.
    return ltrim_set(rtrim_set(text, set), set);
}

char* ltrim_char(char* text, char c) {
    // A NUL to trim would match the terminator and run the scan past the end.
    if (text == nullptr || c == '\0') return text;
    size_t skip = 0;
    while (text[skip] == c) skip++;
    if (skip > 0) memmove(text, text + skip, strlen(text + skip) + 1);
    return text;
}

char* rtrim_char(char* text, char c) {
    if (text == nullptr || c == '\0') return text;
    size_t len = strlen(text);
    while (len > 0 && text[len - 1] == c) len--;
    text[len] = '\0';
    return text;
}

char* drop_first_in_set(char* text, const char* set) {
    if (text == nullptr || *text == '\0' || !vexaInSet(set, text[0])) return text;
    memmove(text, text + 1, strlen(text));
    return text;
}

char* drop_last_in_set(char* text, const char* set) {
    if (text == nullptr || *text == '\0') return text;
    size_t len = strlen(text);
    if (vexaInSet(set, text[len - 1])) text[len - 1] = '\0';
    return text;
}

char* shift_text_left(char* text, int32_t n, char fill) {
    if (text == nullptr || *text == '\0' || n <= 0) return text;
    size_t len = strlen(text);
    size_t shift = static_cast<size_t>(n);
    if (shift > len) return text;
    // "abcdef" shifted by 2 becomes "cdef". With the fill '.', the places from the new terminator
    // on are overwritten and the length stays 6: "cdef..". A shift equal to the length leaves ""
    // or only fill characters.
    memmove(text, text + shift, len - shift + 1);
    if (fill != '\0') {
        memset(text + len - shift, static_cast<unsigned char>(fill), shift);
        text[len] = '\0';
    }
    return text;
}

// Halves each run of c rather than reducing it to one: (5 + 1) / 2 keeps 3 of five, and a single c
// stays. The answer is the address of the terminator, not the start of the text.
char* collapse_repeats(char* text, char c) {
    if (text == nullptr) return nullptr;
    if (c == '\0') return text + strlen(text);
    // Deleting the second of each pair leaves ceil(k / 2) of a run of k.
    char* out = text;
    const char* in = text;
    while (*in != '\0') {
        if (*in != c) {
            *out++ = *in++;
            continue;
        }
        size_t run = 0;
        while (in[run] == c) run++;
        for (size_t i = 0; i < (run + 1) / 2; i++) *out++ = c;
        in += run;
    }
    *out = '\0';
    return out;
}

char* replace_char(char* text, char from, char to) {
    if (text == nullptr || from == '\0') return text;
    for (char* p = text; *p != '\0'; p++)
        if (*p == from) *p = to;
    return text;
}

char* replace_set_chars(char* text, const char* set, char c) {
    if (text == nullptr || *text == '\0' || set == nullptr || *set == '\0') return text;
    // out never gets ahead of in, since each character read writes at most one. With c NUL the set
    // characters are deleted: "a-b-c" with the set "-" becomes "abc".
    char* out = text;
    for (const char* in = text; *in != '\0'; in++) {
        if (!vexaInSet(set, *in)) *out++ = *in;
        else if (c != '\0') *out++ = c;
    }
    *out = '\0';
    return text;
}

char* copy_until_set(char* dest, const char* src, const char* set, int32_t n) {
    if (dest == nullptr) return nullptr;
    size_t i = 0;
    // n 0 means no limit and a negative n copies nothing; dest needs room for the copied
    // characters plus the terminator.
    if (src != nullptr && n >= 0) {
        while (src[i] != '\0' && !vexaInSet(set, src[i]) && (n == 0 || i < static_cast<size_t>(n))) {
            dest[i] = src[i];
            i++;
        }
    }
    dest[i] = '\0';
    return dest;
}

void print_repeated_char(char c, int32_t count, int16_t line_end) {
    for (int32_t i = 0; i < count; i++) putchar(static_cast<unsigned char>(c));
    if (line_end) putchar('\n');
}

// Next exact or case-blind occurrence at or after `from`, or null. Scans without
// measuring the rest of the text, so replacing many occurrences stays linear-ish.
static const char* find_from(const char* from, const char* search, bool nocase) {
    for (const char* p = from; *p != '\0'; p++) {
        size_t i = 0;
        // The terminator of the text ends a partial match, so the comparison does not run past it.
        // Callers rule out an empty search, which would match without moving them on.
        while (search[i] != '\0' &&
               (nocase ? downcase_char(p[i]) == downcase_char(search[i]) : p[i] == search[i]))
            i++;
        if (search[i] == '\0') return p;
    }
    return nullptr;
}

char* replace_all_in_place(char* text, const char* search, const char* replacement, int16_t nocase) {
    if (text == nullptr || *text == '\0' || search == nullptr || *search == '\0' ||
        replacement == nullptr || *replacement == '\0')
        return text;
    size_t search_len = strlen(search);
    size_t repl_len = strlen(replacement);
    // A longer replacement leaves the text unchanged. Neither search nor replacement may lie
    // inside text, because both are read again after parts of it were rewritten.
    if (repl_len > search_len) return text;
    // The replacement is never longer than what it replaces, so the text is
    // rewritten where it stands: the write point never passes the read point.
    const char* hit = find_from(text, search, nocase != 0);
    if (hit == nullptr) return text;
    // Text before the first hit stays in place. For "xabyabz" with "ab" to "c", the first round
    // keeps nothing and writes c at 1, the second moves y to 2 and writes c at 3, and the tail z
    // follows: "xcycz".
    char* write = text + (hit - text);
    const char* point = hit;
    for (; hit != nullptr; hit = find_from(point, search, nocase != 0)) {
        size_t kept = static_cast<size_t>(hit - point);
        memmove(write, point, kept);
        write += kept;
        memcpy(write, replacement, repl_len);
        write += repl_len;
        // Continues after the hit in the old text, so inserted text is never searched.
        point = hit + search_len;
    }
    memmove(write, point, strlen(point) + 1);
    return text;
}

// Builds the text with every occurrence of search replaced; null on allocation
// failure. Empty replacements delete.
static char* build_replaced(const char* text, const char* search, const char* replacement, bool nocase) {
    size_t search_len = strlen(search);
    size_t repl_len = strlen(replacement);
    size_t hits = 0;
    for (const char* p = text; (p = find_from(p, search, nocase)) != nullptr; p += search_len) hits++;
    // Hits do not overlap, so the subtraction cannot go below 0: "a-b-c" with "-" to "--" gives 5
    // - 2 + 4 + 1 = 8 bytes. The second pass repeats the same searches and fills exactly this
    // size.
    size_t size = strlen(text) - hits * search_len + hits * repl_len + 1;
    char* out = static_cast<char*>(malloc(size));
    if (out == nullptr) return nullptr;
    char* w = out;
    const char* point = text;
    for (const char* hit; (hit = find_from(point, search, nocase)) != nullptr; point = hit + search_len) {
        memcpy(w, point, static_cast<size_t>(hit - point));
        w += hit - point;
        memcpy(w, replacement, repl_len);
        w += repl_len;
    }
    strcpy(w, point);
    return out;
}

char* replaces_all_dynamic(char** slot, const char* search, const char* replacement) {
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr || search == nullptr || *search == '\0' || replacement == nullptr) return *slot;
    SOURCE_LINE();
    // Even without a match the text moves to a new block, so pointers into the old one become
    // invalid. The old block is released only after building, so search or replacement may point
    // into it.
    char* built = build_replaced(*slot, search, replacement, false);
    if (built == nullptr) {
        printf("FATAL: At %li in replaces_all_dynamic\n", static_cast<long>(_source_line));
        fflush(stdout);
        throw std::bad_alloc();
    }
    free(*slot);
    *slot = built;
    return built;
}

char* replace_first_in_place(char* text, int32_t capacity, const char* search, const char* replacement) {
    if (text == nullptr || search == nullptr || *search == '\0' || replacement == nullptr ||
        *replacement == '\0' || capacity <= 0)
        return text;
    int32_t pos = stripos(text, search);
    // No match answers null, whereas the unusable arguments above answer the text.
    if (pos == 0) return nullptr;
    size_t cap = static_cast<size_t>(capacity);
    size_t len = strlen(text);
    if (len >= cap) return nullptr;
    size_t search_len = strlen(search);
    size_t repl_len = strlen(replacement);
    char* at = text + pos - 1;
    // In "foo bar baz" with "bar" found at 5, tail is 11 - 4 - 3 + 1 = 5: " baz" and the
    // terminator.
    size_t tail = len - static_cast<size_t>(pos - 1) - search_len + 1;  // terminator included
    // The new length must stay below the capacity to leave room for the terminator: "quux" for
    // "bar" there makes 12 characters and needs 13 bytes.
    if (repl_len > search_len && len + repl_len - search_len >= cap) return nullptr;
    // The tail moves first, as a longer replacement written before that would overwrite its start.
    memmove(at + repl_len, at + search_len, tail);
    memmove(at, replacement, repl_len);
    return text;
}

char* replace_first_fits(char* text, int32_t capacity, const char* search, const char* replacement) {
    if (text == nullptr || search == nullptr || replacement == nullptr || capacity <= 0) return nullptr;
    return replace_first_in_place(text, capacity, search, replacement);
}

char* replace_first_dynamic(char** slot, const char* search, const char* replacement) {
    if (slot == nullptr) return nullptr;
    char* text = *slot;
    if (text == nullptr || *text == '\0' || search == nullptr || *search == '\0' ||
        replacement == nullptr || *replacement == '\0')
        return text;
    // Settles the no-match case here, since the in-place routine would answer null, and avoids a
    // needless block.
    if (stripos(text, search) == 0) return text;
    size_t len = strlen(text);
    size_t search_len = strlen(search);
    size_t repl_len = strlen(replacement);
    if (repl_len <= search_len) {
        replace_first_fits(text, static_cast<int32_t>(len + 1), search, replacement);
        return text;
    }
    size_t size = len + (repl_len - search_len) + 1;
    char* grown = static_cast<char*>(malloc(size));
    if (grown == nullptr) return text;
    memcpy(grown, text, len + 1);
    // From here search and replacement must not point into the old text, as the call below still
    // reads them.
    free(text);
    *slot = grown;
    replace_first_fits(grown, static_cast<int32_t>(size), search, replacement);
    return grown;
}

char* replace_all_nocase(char** slot, const char* search, const char* replacement) {
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr || search == nullptr || replacement == nullptr) return *slot;
    // A replacement that begins with the search text is refused (so is an empty search).
    if (strncmp(replacement, search, strlen(search)) == 0) return nullptr;
    // No match keeps the old block and answers the text; null is left for a null slot or a refused
    // replacement.
    if (stripos(*slot, search) == 0) return *slot;
    char* built = build_replaced(*slot, search, replacement, true);
    // A failure answers the old text unchanged, where replaces_all_dynamic throws.
    if (built == nullptr) return *slot;
    free(*slot);
    *slot = built;
    return built;
}
