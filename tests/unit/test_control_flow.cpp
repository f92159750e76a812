// The word splitter of the one-argument switch body: braces, quotes, brackets
// and bare words, and the "{}" stand-in for an empty braced or quoted word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/language/control_flow.h"
#include "incw/dynamic_strings.h"

namespace {

struct SplitCase {
  const char *text;
  std::vector<std::string> words;
};

class SwitchBodyWords : public testing::TestWithParam<SplitCase> {};

TEST_P(SwitchBodyWords, SplitsAsTheSwitchBodyRules) {
  const SplitCase &c = GetParam();
  char **items = nullptr;
  int32_t count = vexaSplitArgs(c.text, &items);
  std::vector<std::string> got;
  for (int32_t k = 0; k < count; ++k) got.push_back(items[k] ? items[k] : "<null>");
  free_string_array(&items, count);
  EXPECT_EQ(got, c.words) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SwitchBodyWords,
    testing::Values(
        SplitCase{"a {set r 1} b {set r 2}", {"a", "set r 1", "b", "set r 2"}},
        SplitCase{" \t\r\n a\r\n\tb \n", {"a", "b"}},
        SplitCase{"{a {b} c}", {"a {b} c"}},
        SplitCase{"{a}b", {"a", "b"}},                       // what follows a brace is a new word
        SplitCase{"{} \"\"", {"{}", "{}"}},                  // empty braced and quoted words
        SplitCase{"\"a b\" c", {"a b", "c"}},
        SplitCase{"\"a\\\"b\" c", {"a\\\"b", "c"}},          // an escaped quote does not close; backslash kept
        SplitCase{"\"a\"bc d", {"abc", "d"}},                // text after the closing quote joins the word
        SplitCase{"\"a\"b\" d", {"ab", "d"}},                // a quote before a blank is dropped
        SplitCase{"\"a\"b\"", {"ab"}},                       // ... and one before the end
        SplitCase{"[x [y]]z w", {"[x [y]]z", "w"}},          // brackets nest and are kept
        SplitCase{"{open", {"open"}},                        // unclosed groups run to the end
        SplitCase{"\"open", {"open"}},
        SplitCase{"[open", {"[open"}},
        SplitCase{"", {}}));

}  // namespace
