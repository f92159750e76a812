// Dynamic strings (heap char* owned by one slot), string arrays (heap arrays of
// heap strings with a count kept by the caller), bounded copies, ASCII case-blind
// compares and the foundation library's one fatal exit.
#pragma once

#include <cstddef>
#include <cstdint>

// Prints the message as plain text (nothing for null or ""), flushes stdout and
// ends the process with the code.
[[noreturn]] void fatal_exit(const char* message, int32_t code);

void swap_int32(int32_t* a, int32_t* b);

// Copies at most n characters and a terminator (dest needs n + 1 bytes); n <= 0
// gives "". Returns dest.
char* strcpy_n(char* dest, const char* src, int32_t n);

// Appends at most n characters of src to dest. Returns the new terminator's
// address; dest itself for a null src; null for a null dest.
char* strcat_n(char* dest, const char* src, int32_t n);

// Fills a fresh block of length characters (0 counts as 1) and stores it in the
// empty slot. A slot that is not empty is a fatal fault.
char* makestr(char** slot, int32_t length, int32_t fill);

// Appends text (all of it for n <= 0, else at most n characters) to the slot.
// On allocation failure the slot keeps its old text and null is returned.
char* append_dynamic(char** slot, const char* text, int32_t n);
char* append_char_dynamic(char** slot, char c);

// Releases the slot's block and stores null; returns null.
char* free_and_null(char** slot);
// A malloc'ed copy of len bytes of text and a terminator; a null text copies as
// "". Throws std::bad_alloc when memory runs out.
char* vexaCopyText(const char* text, size_t len);
char* vexaCopyText(const char* text);
// True when one of argv[from..argc-1] is word (exact case; null entries skipped).
bool vexaHasWord(int32_t argc, char** argv, int32_t from, const char* word);

char** alloc_string_array(char*** slot, int32_t count, int32_t item_length);
int32_t append_string_array(char*** slot, int32_t count, const char* const* items, int32_t n,
                            int32_t maximum);
int32_t remove_string_array_item(char*** slot, int32_t* count, const char* text, int16_t nocase);
int32_t free_string_array(char*** slot, int32_t count);

// A string array and its count, released when it goes out of scope; at() reads a
// null item as "".
struct OwnedWords {
  char** items = nullptr;
  int32_t count = 0;
  OwnedWords() = default;
  OwnedWords(const OwnedWords&) = delete;
  OwnedWords& operator=(const OwnedWords&) = delete;
  ~OwnedWords() { free_string_array(&items, count); }
  const char* at(int32_t k) const { return items[k] ? items[k] : ""; }
};

// UTF-16 to a new heap UTF-8 string (one spare byte after the terminator);
// null for null text or allocation failure. Unpaired surrogates become U+FFFD.
char* wide_to_ansi(const char16_t* text);

// ASCII case-blind compares (letters folded to lower case; bytes >= 128 unfolded),
// with strcmp's sign convention on unsigned bytes.
int32_t str_icmp(const char* a, const char* b);
int32_t str_nicmp(const char* a, const char* b, size_t n);
// True when text begins with prefix, ASCII case-blind.
bool vexaStartsNoCase(const char* text, const char* prefix);
