// The list tokenizers: four splitters of list text into string arrays. Their
// rules differ on purpose (quotes, backslashes, tabs, empty elements, bracket
// sections, line ends): each caller relies on the one it uses.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "interp/subst.h"

namespace {

constexpr int32_t kChunkSize = 1024;

inline bool is_line_char(char c) { return c == '\r' || c == '\n'; }
// A character vexaTokeniseList keeps as it is in every state: no quote, brace or blank.
inline bool is_ordinary(char c) { return c != '"' && c != '{' && c != '}' && !vexaIsWhite(c); }

// One element being collected, through a fixed chunk flushed into a growing text.
// Only the first fill characters of the chunk are ever read.
// A counting splitter only notes that the element holds something: it copies
// nothing. A packing one writes each element straight into a block made for
// all of them (pack: where the next one starts).
struct ElementText {
  char chunk[kChunkSize];
  int32_t fill = 0;
  char *built = nullptr;
  size_t built_len = 0, built_cap = 0;  // the built text's length and its block's size
  bool counting = false;
  char *pack = nullptr;

  ElementText() = default;
  explicit ElementText(bool only_count, char *packed = nullptr) : counting(only_count), pack(packed) {}
  ElementText(const ElementText &) = delete;
  ElementText &operator=(const ElementText &) = delete;
  ~ElementText() { free(built); }

  void add(char c) {
    if (counting) {
      fill = 1;
      return;
    }
    if (pack) {
      pack[fill++] = c;
      return;
    }
    chunk[fill++] = c;
    if (fill == kChunkSize) flush();
  }
  void add(const char *from, const char *to) {
    if (counting) {
      if (from < to) fill = 1;
      return;
    }
    if (pack) {
      memcpy(pack + fill, from, static_cast<size_t>(to - from));
      fill += static_cast<int32_t>(to - from);
      return;
    }
    while (from < to) {
      size_t n = std::min(static_cast<size_t>(kChunkSize - fill), static_cast<size_t>(to - from));
      memcpy(chunk + fill, from, n);
      fill += static_cast<int32_t>(n);
      from += n;
      if (fill == kChunkSize) flush();
    }
  }
  // Forgets the collected text (a counting splitter's end of element).
  void clear() { fill = 0; }
  bool empty() const { return fill == 0 && built_len == 0; }
  // Hands over the collected text (null when nothing was collected) and starts afresh.
  char *take() {
    if (pack) {
      if (fill == 0) return nullptr;
      char *text = pack;
      text[fill] = 0;
      pack += fill + 1;
      fill = 0;
      return text;
    }
    if (!built) {  // the usual element: shorter than a chunk, one copy
      if (fill == 0) return nullptr;
      char *text = static_cast<char *>(malloc(static_cast<size_t>(fill) + 1));
      if (text) {
        memcpy(text, chunk, static_cast<size_t>(fill));
        text[fill] = 0;
      }
      fill = 0;
      return text;
    }
    flush();
    char *text = built;
    built = nullptr;
    built_len = built_cap = 0;
    return text;
  }
  // The collected text without trailing characters of the set; null when that leaves nothing.
  char *take_trimmed(const char *set) {
    char *text = take();
    if (!text) return nullptr;
    size_t n = strlen(text);
    while (n > 0 && strchr(set, text[n - 1])) --n;
    text[n] = 0;
    if (n == 0) {
      free(text);
      return nullptr;
    }
    return text;
  }

 private:
  // Moves the chunk onto the built text, whose block grows by doubling: an
  // element of megabytes costs a few copies, not a copy of all of it per chunk.
  // Without memory the chunk is lost, and the text is what was built before.
  void flush() {
    size_t need = built_len + static_cast<size_t>(fill) + 1;
    if (need > built_cap) {
      size_t cap = built_cap ? built_cap : 2 * static_cast<size_t>(kChunkSize);
      while (cap < need) cap *= 2;
      char *block = static_cast<char *>(realloc(built, cap));
      if (!block) {
        fill = 0;
        return;
      }
      built = block;
      built_cap = cap;
    }
    memcpy(built + built_len, chunk, static_cast<size_t>(fill));
    built_len += static_cast<size_t>(fill);
    built[built_len] = 0;
    fill = 0;
  }
};

// The elements found so far: stored in the caller's array, or only counted.
// The array grows by doubling and takes the texts over, so a long list costs
// one allocation per element rather than a copy of the whole array each time.
struct ElementList {
  char ***slot;
  bool count_only;
  int32_t count = 0;
  int32_t capacity = 0;
  bool failed = false;
  bool owns_texts = true;  // false: the texts lie in one block the caller frees

  ElementList(char ***s, int16_t only) : slot(s), count_only(only != 0) {}
  void drop(char *text) const {
    if (owns_texts) free(text);
  }

  bool grow() {
    int64_t wanted = capacity < 16 ? 16 : static_cast<int64_t>(capacity) * 2;
    if (wanted > INT32_MAX) return false;
    char **grown = static_cast<char **>(realloc(*slot, static_cast<size_t>(wanted) * sizeof(char *)));
    if (!grown) return false;
    *slot = grown;
    capacity = static_cast<int32_t>(wanted);
    return true;
  }
  // Stores the text (owned; null stores a null item).
  void store(char *text) {
    if (failed) {
      drop(text);
      return;
    }
    if (count_only) {
      drop(text);
      ++count;
      return;
    }
    if (count == capacity && !grow()) {
      failed = true;  // out of memory: keep what was stored
      drop(text);
      return;
    }
    (*slot)[count++] = text;
  }
  void store_if_any(char *text) {
    if (text && *text)
      store(text);
    else
      drop(text);
  }
};

// A caller must hand an empty slot unless it only counts.
bool usable_slot(char ***slot, int16_t count_only) { return count_only ? !slot || !*slot : slot && !*slot; }

}  // namespace

int32_t TclTokenised3(const char *list, char ***slot, int16_t count_only, void *) {
  if (!list || !*list || !usable_slot(slot, count_only)) return 0;
  ElementList out(slot, count_only);
  ElementText current;
  const char *p = list;
  while (vexaIsWhite(*p)) ++p;
  bool quoted = false;
  bool after_closing_quote = false;  // the character after a closing quote skips the quote rule
  vexaCloserTable brackets{'[', ']', nullptr, {}};
  while (*p) {
    char c = *p;
    if (c == '"' && !after_closing_quote) {
      ++p;
      if (!quoted) {
        quoted = true;
        continue;
      }
      quoted = false;
      out.store(current.take());  // even empty: a null item
      after_closing_quote = true;
      continue;
    }
    after_closing_quote = false;
    if (c == '\r' && p[1] == '\n') {
      out.store_if_any(current.take());
      p += 2;
      continue;
    }
    if (is_line_char(c)) {
      ++p;
      continue;
    }
    if (c == '\\') {
      if (!p[1]) break;
      current.add(p, p + 2);
      p += 2;
      continue;
    }
    if (quoted) {
      current.add(c);
      ++p;
      continue;
    }
    if (c == '{') {
      const char *close = vexaMatchingCloser(p, '{', '}');
      const char *stop = close ? close : p + strlen(p);
      current.add(p + 1, stop);
      out.store(current.take());  // even empty: a null item
      p = *stop ? stop + 1 : stop;
      if (*p) ++p;  // the character after the "}" is skipped
      continue;
    }
    if (c == '[') {
      if (const char *close = vexaFindCloser(brackets, p)) {
        ElementText section;
        section.add('{');
        section.add(p, close + 1);
        section.add('}');
        char *text = section.take();
        console_printf("TclTokenised3() added square bracket sect '%s'\r\n", text);
        current.add(text, text + strlen(text));
        free(text);
        p = close + 1;
        if (*p) ++p;  // the character after the "]" is skipped
        continue;     // the section starts the next element
      }
    }
    // A bare word up to white space; a backslash pair keeps an escaped blank in it.
    bool stop = false;
    while (*p && !vexaIsWhite(*p)) {
      if (*p == '\\') {
        if (!p[1]) {
          stop = true;
          break;
        }
        current.add(p, p + 2);
        p += 2;
        continue;
      }
      current.add(*p++);
    }
    if (stop) break;
    out.store_if_any(current.take());
    if (*p) ++p;
  }
  out.store_if_any(current.take_trimmed(" \t\r\n"));
  return out.count;
}

namespace {

// vexaTokeniseList's splitting; with pack, the element texts are written into
// that block (room enough: see vexaTokeniseListPacked) instead of one block each.
int32_t tokenise_list(const char *list, char ***slot, int16_t *line_end, int16_t count_only, int16_t keep_empty,
                      char *pack) {
  if (line_end) *line_end = 0;
  if (!list || !usable_slot(slot, count_only)) return 0;
  const char *p = list;
  while (vexaIsWhite(*p)) ++p;
  const char *end = p + strlen(p);
  while (end > p && vexaIsWhite(end[-1])) --end;

  ElementList out(slot, count_only);
  out.owns_texts = pack == nullptr;
  ElementText current(count_only != 0, pack);
  int32_t depth = 0;
  bool quoted = false;
  bool present = false;  // an empty quoted or braced element counts (keep-empty only)
  char prev = 0;
  auto end_element = [&](bool even_empty) {
    if (count_only) {
      if (!current.empty() || even_empty) ++out.count;
      current.clear();
      present = false;
      return;
    }
    char *text = current.take();
    if (text || even_empty)
      out.store(text);
    else
      free(text);
    present = false;
  };
  for (; p < end; ++p) {
    char c = *p;
    if (is_ordinary(c)) {  // kept whatever the depth or quoting: taken as one run
      const char *run = p;
      while (p + 1 < end && is_ordinary(p[1])) ++p;
      current.add(run, p + 1);
      prev = *p;
      continue;
    }
    if (c == '\t' && !quoted && depth == 0) continue;  // neither separates nor is kept
    bool outer_brace = false;
    bool closed = false;
    if (c == '"' && depth == 0) {
      quoted = !quoted;
      if (!quoted) {
        closed = true;
        if (line_end && is_line_char(p[1])) *line_end = 1;
      }
    } else if (c == '{' && !quoted) {
      outer_brace = depth++ == 0;
      closed = outer_brace;
    } else if (c == '}' && !quoted && depth > 0) {
      outer_brace = --depth == 0;
      closed = outer_brace;
    }
    if (closed && keep_empty) present = true;

    if (depth == 0 && !quoted && (c == ' ' || is_line_char(c))) {
      bool line_feed = c == '\n' || (c == '\r' && p + 1 < end && p[1] == '\n');
      if (line_feed) {
        if (prev != ' ') end_element(keep_empty != 0);
        if (c == '\r') ++p;
        prev = '\n';
        continue;
      }
      if (prev != ' ' && !is_line_char(prev)) end_element(true);  // a separator after a word
      prev = c;
      continue;
    }
    if (!(c == '"' && depth == 0) && !outer_brace) current.add(c);
    prev = c;
  }
  if (!current.empty() || (keep_empty && present)) end_element(true);
  return out.count;
}

}  // namespace

int32_t vexaTokeniseList(const char *list, char ***slot, int16_t *line_end, int16_t count_only, int16_t keep_empty) {
  return tokenise_list(list, slot, line_end, count_only, keep_empty, nullptr);
}

int32_t vexaTokeniseListPacked(const char *list, char ***slot, char **texts, int16_t *line_end) {
  *texts = nullptr;
  if (!list || !slot || *slot) return vexaTokeniseList(list, slot, line_end, 0, 1);
  // Each character of the list lands in at most one element, and each element
  // that holds text holds one at least: twice the length bounds texts and ends.
  size_t len = strlen(list);
  char *block = static_cast<char *>(malloc(2 * len + 2));
  if (!block) return vexaTokeniseList(list, slot, line_end, 0, 1);
  *texts = block;
  return tokenise_list(list, slot, line_end, 0, 1, block);
}

int32_t vexaCountListItems(const char *list) { return vexaTokeniseList(list, nullptr, nullptr, 1, 1); }

int32_t vexaSplitQuotedList(const char *list, char ***slot, int16_t count_only, int16_t keep_empty) {
  if (!list || !usable_slot(slot, count_only)) return 0;
  ElementList out(slot, count_only);
  ElementText current;
  // The end of a braced or quoted element, which may be empty.
  auto store_group = [&out, keep_empty](char *text) {
    if (keep_empty)
      out.store(text);
    else
      out.store_if_any(text);
  };
  const char *p = list;
  while (*p == ' ' || *p == '\t') ++p;
  int32_t depth = 0;
  for (; *p; ++p) {
    char c = *p;
    if (depth > 0) {
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        store_group(current.take_trimmed(" \t"));
        continue;
      }
      current.add(c);
      continue;
    }
    if (c == '"') {
      out.store_if_any(current.take_trimmed(" \t"));
      const char *close = strchr(p + 1, '"');
      const char *stop = close ? close : p + strlen(p);
      current.add(p + 1, stop);  // taken literally, not trimmed
      store_group(current.take());
      p = close ? close : stop - 1;
      continue;
    }
    if (c == '{') {
      out.store_if_any(current.take_trimmed(" \t"));
      depth = 1;
      continue;
    }
    if (c == '\n' || (c == '\r' && p[1] == '\n') || c == ' ' || c == '\t') {
      out.store_if_any(current.take_trimmed(" \t"));
      if (c == '\r') ++p;
      continue;
    }
    current.add(c);
  }
  out.store_if_any(current.take_trimmed(" \t"));
  return out.count;
}

int32_t vexaSplitLinesAndGroups(const char *text, char ***slot) {
  if (!text || !usable_slot(slot, 0)) return 0;
  ElementList out(slot, 0);
  ElementText current;
  int32_t depth = 0;
  bool item_start = true;
  for (const char *p = text; *p; ++p) {
    char c = *p;
    if (item_start && (c == ' ' || c == '\t')) continue;
    item_start = false;
    if (depth > 0) {
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        out.store_if_any(current.take_trimmed(" \t"));
        item_start = true;
        continue;
      }
      current.add(c);
      continue;
    }
    if (c == '\n' || (c == '\r' && p[1] == '\n')) {
      out.store_if_any(current.take_trimmed(" \t"));
      if (c == '\r') ++p;
      item_start = true;
      continue;
    }
    if (c == '{') {
      out.store_if_any(current.take_trimmed(" \t"));
      depth = 1;
      item_start = true;
      continue;
    }
    current.add(c);
  }
  out.store_if_any(current.take_trimmed(" \t"));
  return out.count;
}
