// Dynamic strings, string arrays, bounded copies and the fatal exit of the
// foundation library. All memory comes from malloc/realloc/free so that blocks
// can pass freely between the host, its routines and plug-ins.
#include "incw/dynamic_strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/cp437.h"

// Builds, grows, compares and releases heap strings and heap arrays of heap strings. The growing
// functions take the address of the caller's pointer, since realloc may move the block, and store
// the new address only once the allocation has succeeded. A string's length is measured afresh at
// each call, whereas an array's count lives with the caller, who must pass in the right one and
// keep the one handed back. The case-blind compares run through str_nicmp.
void fatal_exit(const char* message, int32_t code) {
    if (message != nullptr && message[0] != '\0') printf("%s", message);
    fflush(stdout);
    exit(code);
}

void swap_int32(int32_t* a, int32_t* b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
}

char* strcpy_n(char* dest, const char* src, int32_t n) {
    if (dest == nullptr || src == nullptr) return dest;
    int32_t i = 0;
    for (; i < n && src[i] != '\0'; i++) dest[i] = src[i];
    // i is at most n here: with n = 3 and "abcde" the loop copies a, b and c, and the terminator
    // becomes the fourth byte written.
    dest[i] = '\0';
    return dest;
}

char* strcat_n(char* dest, const char* src, int32_t n) {
    if (dest == nullptr) return nullptr;
    if (src == nullptr) return dest;
    // n limits the added characters, not the total, so dest needs room for its old text plus n + 1
    // bytes. Passing the returned address as the next dest spares this strlen a walk over the text
    // already joined.
    char* end = dest + strlen(dest);
    for (int32_t i = 0; i < n && src[i] != '\0'; i++) *end++ = src[i];
    *end = '\0';
    return end;
}

char* makestr(char** slot, int32_t length, int32_t fill) {
    if (slot == nullptr) return nullptr;
    // Storing a new block over a filled slot would drop the slot's pointer to the old one, so the
    // process ends instead, with exit code 0.
    if (*slot != nullptr) fatal_exit("makestr in != NULL", 0);
    if (length < 1) length = 1;
    char* block = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (block == nullptr) return nullptr;
    // With fill 0 the string reads as empty although length + 1 bytes are there to write into.
    memset(block, static_cast<unsigned char>(fill), static_cast<size_t>(length));
    block[length] = '\0';
    *slot = block;
    return block;
}

char* append_dynamic(char** slot, const char* text, int32_t n) {
    if (slot == nullptr) return nullptr;
    if (text == nullptr) return *slot;
    // With a positive n, text needs no terminator within its first n bytes. The length is taken
    // before the copy because appending the slot's own text overwrites the old terminator.
    size_t add = n > 0 ? strnlen(text, static_cast<size_t>(n)) : strlen(text);
    char* old = *slot;
    size_t old_len = old != nullptr ? strlen(old) : 0;
    // Appending a piece of the slot's own text: remember where it lies, since
    // realloc may move the block.
    bool own_text = old != nullptr && text >= old && text <= old + old_len;
    // If the slot holds "abc" and text points at its "bc", the offset is 1 and add is 2; the block
    // grows to 6 bytes and ends as "abcbc".
    size_t own_offset = own_text ? static_cast<size_t>(text - old) : 0;
    char* block = static_cast<char*>(realloc(old, old_len + add + 1));
    if (block == nullptr) return nullptr;
    if (own_text) text = block + own_offset;
    memmove(block + old_len, text, add);
    block[old_len + add] = '\0';
    *slot = block;
    return block;
}

char* append_char_dynamic(char** slot, char c) {
    if (slot == nullptr) return nullptr;
    size_t len = *slot != nullptr ? strlen(*slot) : 0;
    char* block = static_cast<char*>(realloc(*slot, len + 2));
    if (block == nullptr) return nullptr;
    // A zero c leaves the string's measured length as it was, and the next append writes over it.
    block[len] = c;
    block[len + 1] = '\0';
    *slot = block;
    return block;
}

char* free_and_null(char** slot) {
    // An empty slot passes through untouched, so a repeated call does nothing, and makestr accepts
    // the slot afterwards.
    if (slot != nullptr && *slot != nullptr) {
        free(*slot);
        *slot = nullptr;
    }
    return nullptr;
}

char** alloc_string_array(char*** slot, int32_t count, int32_t item_length) {
    if (slot == nullptr) return nullptr;
    if (count <= 0) return *slot;
    // The array is built aside and reaches the slot only when complete. The slot's earlier value
    // is not released, so it should be empty on entry. With item_length 0 or less the items stay
    // null.
    char** array = static_cast<char**>(calloc(static_cast<size_t>(count), sizeof(char*)));
    if (array == nullptr) return nullptr;
    if (item_length > 0) {
        for (int32_t i = 0; i < count; i++) {
            if (makestr(&array[i], item_length, 0) == nullptr) {
                // Passing i releases the finished items 0 to i - 1 together with the array.
                free_string_array(&array, i);
                return nullptr;
            }
        }
    }
    *slot = array;
    return array;
}

static char* duplicate_or_null(const char* text) {
    return text != nullptr ? strdup(text) : nullptr;
}

// Appends copies of n source items, keeping at most `maximum` items when it is positive.
static int32_t append_copies(char*** slot, int32_t count, const char* const* items, int32_t n,
                             int32_t maximum) {
    if (maximum < 0) return count;
    int64_t wanted = static_cast<int64_t>(count) + n;
    // With count 3 and n 4, a maximum of 5 lets two new items in; a maximum of 2 frees one old
    // item and copies nothing.
    if (maximum > 0 && maximum < wanted) wanted = maximum;
    if (wanted <= 0 || wanted > INT32_MAX) return count;
    int32_t new_count = static_cast<int32_t>(wanted);
    char** array = *slot;
    // Items cut off by the maximum are released before the array shrinks.
    for (int32_t i = new_count; array != nullptr && i < count; i++) free(array[i]);
    char** grown = static_cast<char**>(realloc(array, static_cast<size_t>(new_count) * sizeof(char*)));
    if (grown == nullptr) return count;
    for (int32_t i = count; i < new_count; i++) grown[i] = duplicate_or_null(items[i - count]);
    *slot = grown;
    return new_count;
}

// Makes room for n null items after duplicates of the old items.
static int32_t append_null_items(char*** slot, int32_t count, int32_t n, int32_t maximum) {
    if (*slot == nullptr) return count;
    int64_t wanted = static_cast<int64_t>(count) + n;
    if (count < 0 || wanted > INT32_MAX) return count;
    int32_t new_count = static_cast<int32_t>(wanted);
    char** array = static_cast<char**>(calloc(static_cast<size_t>(new_count), sizeof(char*)));
    if (array == nullptr) return count;
    // The maximum limits the old items carried over, not the new length: count 4, n 2 and maximum
    // 3 give 6 items, of which the last three are null.
    int32_t kept = maximum > 0 && maximum < count ? maximum : count;
    for (int32_t i = 0; i < kept; i++) array[i] = duplicate_or_null((*slot)[i]);
    // The old strings go too, so pointers to them taken before the call are dead afterwards.
    free_string_array(slot, count);
    *slot = array;
    return new_count;
}

int32_t append_string_array(char*** slot, int32_t count, const char* const* items, int32_t n,
                            int32_t maximum) {
    if (slot == nullptr) return 0;
    if (n <= 0) return count;
    // A null items asks for n empty places instead of copies. Either way the answer is the count
    // to keep, unchanged when nothing was added.
    if (items != nullptr) return append_copies(slot, count, items, n, maximum);
    return append_null_items(slot, count, n, maximum);
}

int32_t remove_string_array_item(char*** slot, int32_t* count, const char* text, int16_t nocase) {
    if (count == nullptr) return 0;
    if (slot == nullptr || *slot == nullptr || text == nullptr || text[0] == '\0') return *count;
    char** array = *slot;
    int32_t n = *count;
    int32_t found = -1;
    for (int32_t i = 0; i < n && found < 0; i++) {
        if (array[i] == nullptr) continue;
        if (nocase ? str_icmp(array[i], text) == 0 : strcmp(array[i], text) == 0) found = i;
    }
    if (found < 0) return n;
    free(array[found]);
    // The last item fills the gap, so order is not kept: removing b from a, b, c, d leaves a, d,
    // c.
    array[found] = array[n - 1];
    // If the match was the last item, the line above copied a freed pointer onto itself; this
    // clears it.
    array[n - 1] = nullptr;
    n--;
    if (n == 0) {
        free(array);
        *slot = nullptr;
    } else {
        // A failed shrink leaves the larger block, which is still valid.
        char** shrunk = static_cast<char**>(realloc(array, static_cast<size_t>(n) * sizeof(char*)));
        if (shrunk != nullptr) *slot = shrunk;
    }
    *count = n;
    return n;
}

int32_t free_string_array(char*** slot, int32_t count) {
    if (slot == nullptr || *slot == nullptr) return 0;
    for (int32_t i = 0; i < count; i++) free((*slot)[i]);
    free(*slot);
    *slot = nullptr;
    // The 0 can be stored directly as the array's new count.
    return 0;
}

char* wide_to_ansi(const char16_t* text) {
    if (text == nullptr) return nullptr;
    size_t units = 0;
    while (text[units] != 0) units++;
    // Each UTF-16 unit yields at most 3 bytes (a surrogate pair yields 4 for 2 units).
    char* out = static_cast<char*>(malloc(units * 3 + 2));
    if (out == nullptr) return nullptr;
    size_t len = 0;
    for (size_t i = 0; i < units; i++) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            i++;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        len += utf8_encode(cp, out + len);
    }
    out[len] = '\0';
    out[len + 1] = '\0';
    return out;
}

static int fold_lower(unsigned char c) {
    // Folding downwards decides how letters sort against the characters between 'Z' and 'a': '_'
    // (95) comes before 'A', which counts as 97.
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int32_t str_nicmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        int ca = fold_lower(static_cast<unsigned char>(a[i]));
        int cb = fold_lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        // Stopping at a shared terminator is what lets str_icmp pass SIZE_MAX as the length.
        if (ca == 0) return 0;
    }
    return 0;
}

bool vexaStartsNoCase(const char* text, const char* prefix) {
    // An empty prefix matches every text; a text shorter than the prefix differs at its own
    // terminator, so nothing beyond it is read.
    return str_nicmp(text, prefix, strlen(prefix)) == 0;
}

int32_t str_icmp(const char* a, const char* b) {
    return str_nicmp(a, b, SIZE_MAX);
}

char* vexaCopyText(const char* text, size_t len) {
  char* copy = static_cast<char*>(malloc(len + 1));
  if (!copy) throw std::bad_alloc();
  // A null text may come with len 0, and memcpy must not be given a null pointer.
  if (len) memcpy(copy, text, len);
  copy[len] = 0;
  return copy;
}

char* vexaCopyText(const char* text) { return vexaCopyText(text ? text : "", text ? strlen(text) : 0); }

bool vexaHasWord(int32_t argc, char** argv, int32_t from, const char* word) {
  for (int32_t k = from; k < argc; ++k)
    if (argv[k] && strcmp(argv[k], word) == 0) return true;
  return false;
}
