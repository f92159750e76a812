// Element vectors kept for list values, and lappend's result block: whatever
// writes a variable (the store's routines called from C included), the next
// read sees the new text, and results stay right across interpreters.
#include <gtest/gtest.h>

#include <string>

#include "interp/caches.h"
#include "interp/list_cache.h"
#include "interp_fixture.h"

namespace {

// A list of count elements "<prefix><k>", long enough to be kept split.
std::string long_list(const std::string &prefix, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += (k ? " " : "") + prefix + std::to_string(k);
  return text;
}

class ListCache : public ::testing::Test {
 protected:
  InterpFixture fx;
  void SetUp() override { fx.open(); }
  void TearDown() override { fx.close(); }
  std::string read(const std::string &script) {
    EXPECT_EQ(fx.eval(script), VEXA_OK) << script;
    return fx.result();
  }
};

TEST_F(ListCache, WritesThroughTheStoreAreSeenByTheNextRead) {
  ASSERT_EQ(set_var(&fx.interp, "l", long_list("a", 30).c_str(), nullptr), 0);
  EXPECT_EQ(read("lindex $l 7"), "a7");
  EXPECT_EQ(read("llength $l"), "30");
  ASSERT_EQ(set_var(&fx.interp, "l", long_list("b", 20).c_str(), nullptr), 0);
  EXPECT_EQ(read("lindex $l 7"), "b7");
  EXPECT_EQ(read("llength $l"), "20");
  vexaVar *var = vexaGetVar(&fx.interp, "l", -1);
  ASSERT_NE(var, nullptr);
  vexaPrepareWrite(var);
  ASSERT_EQ(vexaStoreValue(var, long_list("c", 25).c_str()), 0);
  EXPECT_EQ(read("lrange $l 7 8"), "c7 c8");
  EXPECT_EQ(read("llength $l"), "25");
}

TEST_F(ListCache, AnEditInPlaceIsSeenOnceItIsAnnounced) {
  ASSERT_EQ(set_var(&fx.interp, "l", long_list("x", 30).c_str(), nullptr), 0);
  EXPECT_EQ(read("lindex $l 0"), "x0");
  vexaVar *var = vexaGetVar(&fx.interp, "l", -1);
  ASSERT_NE(var, nullptr);
  vexaPrepareWrite(var);
  var->val[0] = 'y';  // same block, same length
  vexaPropagateLinks(var);
  EXPECT_EQ(read("lindex $l 0"), "y0");
}

TEST_F(ListCache, LappendResultIsTheWholeValueAfterEveryKindOfInterruption) {
  std::string expected = long_list("v", 20);
  ASSERT_EQ(set_var(&fx.interp, "l", expected.c_str(), nullptr), 0);
  for (int k = 0; k < 40; ++k) {
    std::string item = "n" + std::to_string(k);
    expected += " " + item;
    EXPECT_EQ(read("lappend l " + item), expected);
    if (k % 3 == 0) vexaSetResult(&fx.interp, "short", 0);
    if (k % 4 == 0) read("lappend other " + item);
    if (k % 5 == 0) vexaSetResult(&fx.interp, fx.interp.result + 1, 0);  // a text inside the result block
  }
  EXPECT_EQ(read("set l"), expected);
}

TEST_F(ListCache, LappendResultSurvivesItsInterpreterBeingReleased) {
  std::string value = long_list("w", 20);
  ASSERT_EQ(set_var(&fx.interp, "l", value.c_str(), nullptr), 0);
  EXPECT_EQ(read("lappend l last"), value + " last");
  // The block given as result is released with the interpreter, not through the setter.
  fx.close();
  fx.open();
  ASSERT_EQ(set_var(&fx.interp, "l", value.c_str(), nullptr), 0);
  EXPECT_EQ(read("lappend l again"), value + " again");
  EXPECT_EQ(read("lappend l more"), value + " again more");
}

// Dropping every cache between evaluations, while lappend's block is still the
// shown result, changes no answer: each cached form is made again from the text.
TEST_F(ListCache, DroppedCachesAreMadeAgainFromTheText) {
  std::string value = long_list("d", 20);
  ASSERT_EQ(set_var(&fx.interp, "l", value.c_str(), nullptr), 0);
  const std::string loop = "set s 0; foreach x {1 2 3} {set s [expr {$s + $x * 2}]}; set s";
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(read("lindex $l 9"), "d9");
    EXPECT_EQ(read(loop), "12");
    EXPECT_EQ(read("expr 1 + 2 * 3"), "7");
    value += " r" + std::to_string(round);
    EXPECT_EQ(read("lappend l r" + std::to_string(round)), value);
    vexaDropCaches();
    EXPECT_EQ(fx.result(), value);
  }
  EXPECT_EQ(read("llength $l"), "23");
}

}  // namespace
