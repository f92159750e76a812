// Text splitters into string arrays and the string-array sort with its
// comparison routines.
#include "incw/splitters.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/source_line.h"
#include "incw/string_search.h"

namespace {

// One field of a text being split: its characters, or a null item.
struct field_span {
    // Points into the text being split, which must outlive the list; the characters are not
    // NUL-ended, so length alone says where they stop.
    const char* start;
    size_t length;
    bool is_null;
};

using field_list = std::vector<field_span>;

// The caller releases the copy. When the allocation fails, the item simply stays without a text
// and the field count is not reduced.
char* copy_span(const field_span& span) {
    char* copy = static_cast<char*>(malloc(span.length + 1));
    if (copy == nullptr) return nullptr;
    memcpy(copy, span.start, span.length);
    copy[span.length] = '\0';
    return copy;
}

// Allocates the array and copies the fields into it. Returns the field count,
// also when the array cannot be made (the slot then stays as it was).
int32_t store_fields(char*** slot, const field_list& fields) {
    int32_t count = static_cast<int32_t>(fields.size());
    if (count == 0) return 0;
    // Built in a local and handed to the slot only after the last copy, so the slot never shows a
    // half-filled array.
    char** items = nullptr;
    if (alloc_string_array(&items, count, 0) == nullptr) return count;
    for (int32_t i = 0; i < count; i++) {
        if (!fields[i].is_null) items[i] = copy_span(fields[i]);
    }
    *slot = items;
    return count;
}

// find answers a 1-based position, 0 for none. With "a,,b" and "," it gives 2: the field is "a"
// and point moves 1 + 1 characters to ",b". Next it gives 1, an empty field that only keep_empty
// stores, and the rest "b" is added after the loop.
int32_t split_by_text_with(const char* text, char*** slot, const char* separator, bool keep_empty,
                           int32_t (*find)(const char*, const char*)) {
    if (text == nullptr || slot == nullptr || separator == nullptr) return 0;
    if (text[0] == '\0' || separator[0] == '\0') return 0;
    size_t separator_length = strlen(separator);
    field_list fields;
    const char* point = text;
    while (*point != '\0') {
        int32_t found = find(point, separator);
        if (found == 0) break;
        if (found > 1 || keep_empty) fields.push_back({point, static_cast<size_t>(found - 1), false});
        point += found - 1 + separator_length;
    }
    // A text that ends in a separator leaves point on the terminator, so no empty last field is
    // added.
    if (*point != '\0') fields.push_back({point, strlen(point), false});
    return store_fields(slot, fields);
}

const char* text_or_empty(const void* item) {
    const char* text = *static_cast<char* const*>(item);
    return text != nullptr ? text : "";
}

}  // namespace

int32_t split_by_char_set(const char* text, char*** slot, const char* set, int16_t nocase) {
    if (text == nullptr || slot == nullptr || set == nullptr) return 0;
    field_list fields;
    const char* point = text;
    while (*point != '\0') {
        // This search and the skipping below must follow the same case rule; if they disagreed,
        // point could stay on a separator and the loop would not end.
        int32_t found = nocase ? strpbrk_ipos(point, set) : strpbrk_pos(point, set);
        if (found == 0) break;
        // Later fields are never empty, because point has passed the whole run: ",,a,,b" gives
        // null, "a", "b".
        if (point == text && found == 1) {
            fields.push_back({point, 0, true});  // a separator at the very start
        } else {
            fields.push_back({point, static_cast<size_t>(found - 1), false});
        }
        point += found - 1;
        while (*point != '\0' && vexaInSet(set, *point, nocase)) point++;
    }
    if (*point != '\0') fields.push_back({point, strlen(point), false});
    return store_fields(slot, fields);
}

int32_t split_by_char_set_keep_empty(const char* text, char*** slot, const char* set) {
    if (text == nullptr || slot == nullptr || set == nullptr) return 0;
    field_list fields;
    if (text[0] == '\0') {
        fields.push_back({text, 0, false});
        return store_fields(slot, fields);
    }
    const char* start = text;
    for (const char* point = text;; point++) {
        // The terminator closes a field just as a separator does, so the count is the separators
        // plus one: "a,,b," gives "a", null, "b", null.
        if (*point == '\0' || vexaInSet(set, *point, false)) {
            size_t length = static_cast<size_t>(point - start);
            fields.push_back({start, length, length == 0});
            if (*point == '\0') break;
            start = point + 1;
        }
    }
    return store_fields(slot, fields);
}

int32_t split_by_text(const char* text, char*** slot, const char* separator, int16_t keep_empty) {
    return split_by_text_with(text, slot, separator, keep_empty != 0, strpos);
}

int32_t split_by_text_nocase(const char* text, char*** slot, const char* separator) {
    return split_by_text_with(text, slot, separator, false, stripos);
}

int32_t split_strtok(const char* text, char*** slot, const char* separators) {
    if (text == nullptr || slot == nullptr || separators == nullptr || text[0] == '\0') return 0;
    // strtok_r writes terminators into the text it scans, so it works on a copy. The fields point
    // into that copy, which is why it is released only after store_fields.
    char* copy = strdup(text);
    if (copy == nullptr) return 0;
    field_list fields;
    char* state = nullptr;
    for (char* token = strtok_r(copy, separators, &state); token != nullptr;
         token = strtok_r(nullptr, separators, &state)) {
        fields.push_back({token, strlen(token), false});
    }
    int32_t count = store_fields(slot, fields);
    free(copy);
    return count;
}

int32_t split_csv_fields(const char* text, char*** slot, int32_t maximum) {
    SOURCE_LINE();
    if (text == nullptr || slot == nullptr || text[0] == '\0' || *slot != nullptr) return 0;
    int32_t count = 0;
    char* field = nullptr;
    bool quoted = false;
    for (const char* point = text; *point != '\0'; point++) {
        char c = *point;
        if (c == '"') {
            // A quote may stand in the middle of a field, since it only flips the state: x"a,b"y,c
            // gives xa,by and c.
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == '\r' || c == '\n')) {
            if (field != nullptr && field[0] != '\0') count = append_string_array(slot, count, &field, 1, 0);
            free_and_null(&field);
            // Checked after each separator, so count is below a positive maximum whenever the scan
            // goes on, and the last field after the loop can at most reach it.
            if (maximum > 0 && count >= maximum) break;
        } else if (!(quoted && (c == '\r' || c == '\n'))) {
            append_char_dynamic(&field, c);
        }
    }
    if (field != nullptr && field[0] != '\0') count = append_string_array(slot, count, &field, 1, 0);
    free_and_null(&field);
    return count;
}

void sort_strings(char*** slot, int32_t count, int32_t direction, int16_t nocase) {
    if (slot == nullptr || *slot == nullptr || count < 2) return;
    int (*compare)(const void*, const void*);
    if (nocase) {
        compare = direction == 1 ? compare_stri_asc : compare_stri_desc;
    } else {
        compare = direction == 1 ? compare_str_asc : compare_str_desc;
    }
    // qsort is not stable: items that compare equal, such as "A" and "a" with nocase, may come out
    // in any order.
    qsort(*slot, static_cast<size_t>(count), sizeof(char*), compare);
}

int compare_str_asc(const void* a, const void* b) { return strcmp(text_or_empty(a), text_or_empty(b)); }

int compare_str_desc(const void* a, const void* b) { return compare_str_asc(b, a); }

int compare_stri_asc(const void* a, const void* b) { return str_icmp(text_or_empty(a), text_or_empty(b)); }

int compare_stri_desc(const void* a, const void* b) { return compare_stri_asc(b, a); }

int compare_doubles(const void* a, const void* b) {
    double x = *static_cast<const double*>(a);
    double y = *static_cast<const double*>(b);
    // A difference converted to int would turn 0.75 - 0.5 into 0 and report the two as equal.
    return (x > y) - (x < y);
}

int compare_uint32(const void* a, const void* b) {
    uint32_t x = *static_cast<const uint32_t*>(a);
    uint32_t y = *static_cast<const uint32_t*>(b);
    // A difference would wrap: 1 - 3000000000 is 1294967297 in 32 bits, which as an int claims
    // that 1 is the larger.
    return (x > y) - (x < y);
}
