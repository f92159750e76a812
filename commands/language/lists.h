// List text: the list builder other areas call to turn string arrays into list
// text, the nested element rewriter of lset, and the commands that build and read
// lists (list, args, concat, llength, lindex, lrange, lassign, lsearch, in, ni, lset).
#pragma once

#include <cstdint>
#include <string>

#include "interp/vexa.h"

// List text of strings[0..count-1] (only the first max when max > 0 and
// count >= max): single blanks between elements, an absent or empty element as
// "{}", an element holding a blank or tab braced unless it begins with "{".
// A new heap text the caller frees; null for an absent array or count <= 0.
char *vexaJoinList(const char *const *strings, int32_t count, int32_t max);

// Replaces, in text split by vexaSplitQuotedList, the element that indices[position]
// names, walking one level deeper for each further index; the last one is replaced
// by value ("{}" when empty). Returns the rejoined text (new heap text), or null
// with *failure set: 1 index past the count above the last level, 2 no index left,
// 3 last index past the count. A failure below the first level still returns the
// outer levels rejoined around the unchanged element, with *failure set.
char *vexaListSetNested(const char *text, const int32_t *indices, int32_t count, int32_t position, const char *value,
                        int32_t *failure);

// Removes one pair of enclosing braces in place: keeps what lies between the first
// "{" and the last brace character when that one is a "}". 1 when it stripped.
int vexaStripBraces(char *text);

// ---- Shared with the list transforms ----

// A list index or count word read as the platform's 32-bit atol reads it: white
// space, an optional sign, digits; no number reads as 0; out of range saturates.
int32_t vexaListReadLong(const char *word);

// A tokenizer's string array with its count, released when it goes out of scope.
struct ListItems {
  char **items = nullptr;
  int32_t count = 0;
  ListItems() = default;
  ListItems(const ListItems &) = delete;
  ListItems &operator=(const ListItems &) = delete;
  ~ListItems();
  // The element's text; "" for an empty (null) element.
  const char *at(int32_t k) const { return items && items[k] ? items[k] : ""; }
};

// Writes list text one element at a time with a single blank between each two
// elements written; an empty element adds nothing, not even a blank.
struct ListWriter {
  std::string text;
  bool any = false;
  // The element enclosed in braces when it holds a character of bracing, else as it is.
  void add(const char *element, const char *bracing);
  // The text as it is.
  void add_verbatim(const char *piece);
  // The text as a new heap string.
  char *take() const;
};

// Characters that make a list writer brace an element: blank or tab, or blank only.
constexpr const char *kBraceBlankTab = " \t";
constexpr const char *kBraceBlank = " ";

// A new heap copy of the text (throws std::bad_alloc when memory runs out).
char *vexaListHeapCopy(const std::string &text);

// ---- Commands ----
// "llength": list
int vexaCommandLLength(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lindex": list ?index ...?
int vexaCommandLIndex(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "lrange": list first last
int vexaCommandLRange(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// "lcount": list ?-var?
int vexaCommandLcount(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaListCommands;
