// The dictionary routines other areas call: the key-path rewriter behind
// dict set, and the list text and clearing of dictionary variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/language/dictionaries.h"
#include "interp/variables.h"
#include "tests/unit/interp_fixture.h"

namespace {

struct SetPathCase {
  const char *text;
  std::vector<const char *> keys;
  const char *value;
  const char *expected;
};

class DictSetPath : public ::testing::TestWithParam<SetPathCase> {};

TEST_P(DictSetPath, RewritesTheValueAtTheKeyPath) {
  const SetPathCase &c = GetParam();
  char *rebuilt = vexaDictSetPath(c.text, c.keys.data(), static_cast<int32_t>(c.keys.size()), c.value);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_STREQ(rebuilt, c.expected);
  free(rebuilt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictSetPath,
    ::testing::Values(SetPathCase{"a 1 b 2", {"b"}, "9", "a 1 b 9"},
                      SetPathCase{"a 1 a 2", {"a"}, "9", "a 9 a 2"},       // the first equal key
                      SetPathCase{"a 1", {"c"}, "x y", "a 1 c {x y}"},     // appended at its level
                      SetPathCase{"a {b 1}", {"a", "b"}, "2", "a {b 2}"},  // one level down
                      SetPathCase{"a {b 1}", {"a", "c", "d"}, "v", "a {b 1 c {d v}}"},
                      SetPathCase{"", {"k", "j"}, "", "k {j {}}"},            // nested form of a new path
                      SetPathCase{"{} x p {q r}", {"p"}, "s", "{} x p s"},    // empty items stay "{}"
                      SetPathCase{"p {q r} z 1", {"z"}, "0", "p {q r} z 0"},  // untouched items rebraced
                      SetPathCase{"one", {"k"}, "v", "one k v"}));            // a single item has no pairs

TEST(DictSetPathRefusal, NoKeysGiveNothing) { EXPECT_EQ(vexaDictSetPath("a 1", nullptr, 0, "v"), nullptr); }

class DictVariables : public ::testing::Test, protected InterpFixture {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { close(); }
  std::string list_text(const char *name) {
    char *text = vexaDictToList(&interp, vexaGetVar(&interp, name, -1));
    std::string copy = text ? text : "<null>";
    free(text);
    return copy;
  }
};

TEST_F(DictVariables, ListTextIsNullForAnythingButAFilledDictionary) {
  ASSERT_EQ(eval("set plain {a 1}; dict set d k {v w}; set e [dict create x 1]; dict unset e x"), VEXA_OK);
  EXPECT_EQ(list_text("d"), "k {v w}");
  EXPECT_EQ(list_text("plain"), "<null>");
  EXPECT_EQ(list_text("e"), "<null>");  // an empty dictionary
  EXPECT_EQ(list_text("nosuch"), "<null>");
}

TEST_F(DictVariables, ClearEmptiesOnlyDictionaries) {
  ASSERT_EQ(eval("set plain {a 1}; dict set d k v"), VEXA_OK);
  EXPECT_EQ(vexaDictClear(&interp, "d"), 1);
  EXPECT_EQ(list_text("d"), "<null>");
  EXPECT_EQ(vexaGetVar(&interp, "d", -1)->type, VAR_DICTIONARY);
  EXPECT_EQ(vexaDictClear(&interp, "plain"), 0);
  EXPECT_EQ(vexaDictClear(&interp, ""), 0);
  EXPECT_EQ(vexaDictClear(&interp, "nosuch"), 0);
}

}  // namespace
