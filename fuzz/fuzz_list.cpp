// Fuzz target: the list tokenizers and the list builder. Each tokenizer must
// count what it splits, and words of plain characters joined by vexaJoinArgv must
// come back unchanged from TclTokenised3.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/dynamic_strings.h"
#include "interp/subst.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail) {
  fprintf(stderr, "fuzz_list: %s: '%s'\n", what, detail.c_str());
  abort();
}

// Touches every item so that a bad one shows as a fault here, and releases them.
void release(char ***items, int32_t count) {
  size_t total = 0;
  for (int32_t k = 0; k < count; ++k)
    if ((*items)[k]) total += strlen((*items)[k]);
  (void)total;
  free_string_array(items, count);
}

void split_each_way(const char *text) {
  char **items = nullptr;
  int32_t n = TclTokenised3(text, &items, 0, nullptr);
  if (n != TclTokenised3(text, nullptr, 1, nullptr)) fail("TclTokenised3 counts differently", text);
  release(&items, n);

  for (int16_t keep_empty = 0; keep_empty <= 1; ++keep_empty) {
    int16_t line_end = 0;
    n = vexaTokeniseList(text, &items, &line_end, 0, keep_empty);
    if (n != vexaTokeniseList(text, nullptr, nullptr, 1, keep_empty)) fail("vexaTokeniseList counts differently", text);
    release(&items, n);
  }
  if (vexaCountListItems(text) != vexaTokeniseList(text, nullptr, nullptr, 1, 1))
    fail("vexaCountListItems disagrees", text);
  {
    char *texts = nullptr;
    char **packed = nullptr;
    int16_t line_end = 0;
    int32_t packed_n = vexaTokeniseListPacked(text, &packed, &texts, &line_end);
    if (packed_n != vexaTokeniseList(text, nullptr, nullptr, 1, 1)) fail("vexaTokeniseListPacked counts differently", text);
    free(packed);
    free(texts);
  }

  n = vexaSplitQuotedList(text, &items, 0);
  if (n != vexaSplitQuotedList(text, nullptr, 1)) fail("vexaSplitQuotedList counts differently", text);
  release(&items, n);

  n = vexaSplitLinesAndGroups(text, &items);
  release(&items, n);
}

// Plain words: no list syntax (braces, brackets, quotes, backslashes) and no
// separators other than blanks inside a word. Lines of the input are the words.
bool plain_char(unsigned char c) {
  return c == ' ' || (c > ' ' && c < 0x7f && !strchr("{}[]\"\\", c));
}

std::vector<std::string> plain_words(const uint8_t *data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == '\n') {
      words.emplace_back();
    } else if (plain_char(data[k])) {
      words.back().push_back(static_cast<char>(data[k]));
    }
  }
  return words;
}

void round_trip(const std::vector<std::string> &words) {
  std::vector<char *> argv;
  for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
  char *joined = nullptr;
  if (!vexaJoinArgv(&joined, static_cast<int32_t>(argv.size()), argv.data())) fail("vexaJoinArgv gave nothing", "");
  std::string list = joined;
  free(joined);
  // One word is returned as it stands, without braces: nothing to split back.
  if (words.size() < 2) {
    if (list != words[0]) fail("one word did not stay as it was", list);
    return;
  }
  char **items = nullptr;
  int32_t n = TclTokenised3(list.c_str(), &items, 0, nullptr);
  bool same = n == static_cast<int32_t>(words.size());
  for (int32_t k = 0; same && k < n; ++k) same = words[k] == (items[k] ? items[k] : "");
  free_string_array(&items, n);
  if (!same) fail("plain words did not come back", list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(strlen(text.c_str()));
  std::string output;  // the tokenizer reports bracket sections on the console
  term_capture_begin(&output);
  split_each_way(text.c_str());
  term_capture_end();
  round_trip(plain_words(data, size));
  return 0;
}
