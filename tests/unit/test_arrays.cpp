// Array element routines called directly: element reads hand out the table's own
// text, writes convert and create variables (also through links), references
// "name(sub)" and "$..." expansion, and the list loader behind array setint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/option_commands.h"
#include "incw/hash_table.h"
#include "interp/arrays.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

// Each test gets a bare interpreter and sends console text to out, so it can check both the return
// code and the message. The helpers get and expand turn pointer answers into strings, which lets
// one comparison cover found and missing values.
struct ArrayRoutines : ::testing::Test {
  vexaInterp interp{};
  std::string out;

  void SetUp() override {
    opt_verbose = 1;
    vexaInterpInit(&interp);
    term_capture_begin(&out);
  }
  // Also runs after a failed ASSERT has ended a test early, so it drops however many call frames
  // remain, such as the one the link test pushes.
  void TearDown() override {
    // The capture was given the address of out, so it has to end before the fixture and its string
    // are destroyed.
    term_capture_end();
    while (interp.callframe) vexaDropCallFrame(&interp);
    free(interp.result);
    // interp is a member of the fixture and dies with it; the global pointer must not outlive it.
    _pglobal_interp = nullptr;
  }
  // The value is copied but not freed, because it still belongs to the table. "<missing>" keeps an
  // absent element apart from one holding an empty text.
  std::string get(const char *name, const char *sub, int16_t nocase = 0) {
    char *value = nullptr;
    return vexaArrayGet(&interp, name, sub, &value, nocase) ? std::string(value) : "<missing>";
  }
  // Unlike an element read, an expansion is the caller's to free; free accepts the null that
  // stands for no answer.
  std::string expand(const char *ref) {
    char *value = vexaExpandArrayRef(&interp, ref);
    std::string text = value ? value : "<none>";
    free(value);
    return text;
  }
};

TEST_F(ArrayRoutines, GetHandsOutTheTablesOwnTextAndHonoursCase) {
  ASSERT_EQ(0, vexaArraySet(&interp, "a", "Key", "v", 0, 0, 0));
  char *value = nullptr;
  ASSERT_EQ(1, vexaArrayGet(&interp, "$a", "Key", &value, 0));
  char *own = nullptr;
  vexaGetVar(&interp, "a", -1)->table->get("Key", &own);
  // EXPECT_EQ on two char pointers compares addresses, so a copy with equal text would fail here.
  EXPECT_EQ(own, value);
  // A null slot turns the read into a plain test for existence.
  EXPECT_EQ(1, vexaArrayGet(&interp, "a", "Key", nullptr, 0));
  EXPECT_EQ("<missing>", get("a", "key"));
  EXPECT_EQ("v", get("a", "key", 1));
  ASSERT_EQ(0, vexaSetArrayNoCase(&interp, "a"));
  EXPECT_EQ("v", get("a", "KEY"));
  // The slot starts as a non-null address that is never read, which shows that a failed lookup
  // overwrites it with null.
  value = reinterpret_cast<char *>(1);
  EXPECT_EQ(0, vexaArrayGet(&interp, "none", "Key", &value, 0));
  EXPECT_EQ(nullptr, value);
}

TEST_F(ArrayRoutines, SetCreatesConvertsAndRefusesConstants) {
  ASSERT_EQ(0, vexaArraySet(&interp, "a", "1", "", 0, 1, 1));
  vexaVar *a = vexaGetVar(&interp, "a", -1);
  EXPECT_EQ(VAR_ARRAY, a->type);
  EXPECT_STREQ("<array>", a->val);
  EXPECT_EQ(1, a->is_protected);
  EXPECT_EQ(1, a->ignore_case);
  EXPECT_EQ(250, a->table->bucket_count);
  EXPECT_EQ("", get("a", "1"));

  ASSERT_EQ(0, set_var(&interp, "b", "5", nullptr));
  vexaGetVar(&interp, "b", -1)->is_protected = 1;
  ASSERT_EQ(0, vexaArraySet(&interp, "b", "1", "2", 0, 0, 0));
  EXPECT_EQ(1, vexaGetVar(&interp, "b", -1)->is_protected);  // an existing variable keeps its flag
  // The old value "5" does not become an element: only the new subscript is in the table.
  EXPECT_EQ(1, vexaGetVar(&interp, "b", -1)->table->count());

  ASSERT_EQ(0, vexaCreateConst(&interp, "c", "5", 0, 0));
  EXPECT_EQ(1, vexaArraySet(&interp, "c", "1", "2", 0, 0, 0));
  // A refused write must leave the constant's text and type as they were, with no half-finished
  // conversion.
  EXPECT_STREQ("5", vexaGetVar(&interp, "c", -1)->val);
  EXPECT_EQ(VAR_AUTO, vexaGetVar(&interp, "c", -1)->type);
  EXPECT_NE(std::string::npos, out.find("Can't assign to const array 'c' at level 0 in root"));

  EXPECT_EQ(1, vexaArraySet(&interp, "", "1", "2", 0, 0, 0));
  EXPECT_EQ(1, vexaArraySet(&interp, "a", "", "2", 0, 0, 0));
}

TEST_F(ArrayRoutines, ConversionThroughALinkMakesTheTargetAnArray) {
  ASSERT_EQ(0, set_var(&interp, "t", "old", nullptr));
  vexaVar *target = vexaFindVar(&interp, "t");
  vexaPushCallFrame(&interp, "p");
  ASSERT_NE(nullptr, vexaLinkVar(&interp, "l", target, nullptr));
  ASSERT_EQ(0, vexaArraySet(&interp, "l", "e", "", 0, 0, 0));
  EXPECT_EQ(VAR_ARRAY, target->type);
  // Both names lead to one table, so the conversion happened on the target and not on the link.
  EXPECT_EQ(target->table, vexaGetVar(&interp, "l", -1)->table);
  EXPECT_EQ("{}", get("::t", "e"));  // an empty value through a link is stored as {}
  ASSERT_EQ(0, vexaArraySet(&interp, "l", "f", "x", 0, 0, 0));
  EXPECT_EQ("x", get("::t", "f"));
  vexaDropCallFrame(&interp);
  // Dropping the frame removes the link but must leave the table and its two elements with the
  // root variable.
  EXPECT_EQ(2, target->table->count());
}

TEST_F(ArrayRoutines, ReferencesSplitIntoNameAndSubscript) {
  ASSERT_EQ(0, vexaArraySetByRef(&interp, "a(k)", "v", 0, 0, 0));
  char *value = nullptr;
  ASSERT_EQ(1, vexaArrayGetByRef(&interp, "$a(k)", &value, 0));
  EXPECT_STREQ("v", value);
  EXPECT_EQ(0, vexaArrayGetByRef(&interp, "a", &value, 0));
  // Only the element k exists, so the variable is found from the name alone, whatever the
  // subscript.
  EXPECT_EQ(vexaGetVar(&interp, "a", -1), vexaArrayVarOfRef(&interp, "a(x)"));
  EXPECT_EQ(nullptr, vexaArrayVarOfRef(&interp, "(x)"));
  EXPECT_EQ(1, vexaArraySetByRef(&interp, "(k)", "v", 0, 0, 0));
  EXPECT_EQ(1, vexaArraySetByRef(&interp, "a()", "v", 0, 0, 0));
  EXPECT_NE(std::string::npos, out.find("array: Error in set array at level 0 in root"));
}

TEST_F(ArrayRoutines, ExpandArrayRefFollowsSubscriptReferences) {
  ASSERT_EQ(0, vexaArraySet(&interp, "a", "1", "one", 0, 0, 0));
  ASSERT_EQ(0, vexaArraySet(&interp, "b", "x", "1", 0, 0, 0));
  ASSERT_EQ(0, set_var(&interp, "i", "1", nullptr));
  EXPECT_EQ("one", expand("$a(1)"));
  EXPECT_EQ("one", expand("$a(\"1\")"));
  EXPECT_EQ("one", expand("$a( 1\t)"));
  EXPECT_EQ("one", expand("$a($i)"));
  // The inner reference goes first: b(x) gives 1, then a(1) gives "one".
  EXPECT_EQ("one", expand("$a($b(x))"));
  EXPECT_EQ("one", expand("$a(${i})"));
  EXPECT_EQ("1", expand("$i"));
  EXPECT_EQ("a", expand("$a"));  // not a plain variable: the text itself
  EXPECT_EQ("<none>", expand("$a(2)"));
  EXPECT_EQ("<none>", expand("a(1)"));
  EXPECT_EQ("<none>", expand("$missing"));
  EXPECT_NE(std::string::npos, out.find("array: 'missing' not found in the current scope at level 0 in root"));
}

TEST_F(ArrayRoutines, SetIntLoadsListElementsFromTheFirstIndex) {
  vexaSetResult(&interp, "stale", 0);
  // Starts at -1 so that the count can only come from the call.
  int32_t count = -1;
  // The list has four elements, since braces group "b c" and the quotes make an empty one; from
  // index 5 they fill 5 to 8.
  ASSERT_EQ(0, vexaArraySetInt(&interp, "n", "a {b c} \"\" d", &count, 5, 1, 1));
  EXPECT_EQ(4, count);
  EXPECT_EQ("a", get("n", "5"));
  EXPECT_EQ("b c", get("n", "6"));
  EXPECT_EQ("", get("n", "7"));
  EXPECT_EQ("d", get("n", "8"));
  vexaVar *n = vexaGetVar(&interp, "n", -1);
  EXPECT_EQ(100, n->table->bucket_count);
  EXPECT_EQ(1, n->is_constant);
  EXPECT_EQ(1, n->ignore_case);
  EXPECT_STREQ("", vexaResultText(&interp));

  // The first load made n constant, so even the same routine may not load it again.
  EXPECT_EQ(1, vexaArraySetInt(&interp, "n", "x", &count, 0, 0, 0));
  EXPECT_NE(std::string::npos, out.find("array setint: Can't assign to const 'n' at level 0 in root"));
  ASSERT_EQ(0, set_var(&interp, "plain", "1", nullptr));
  EXPECT_EQ(1, vexaArraySetInt(&interp, "plain", "x", &count, 0, 0, 0));
  EXPECT_NE(std::string::npos, out.find("array setint: 'plain' exists and is not an array at level 0 in root"));
  // An empty list counts as a failure, yet the count is still set to 0.
  EXPECT_EQ(1, vexaArraySetInt(&interp, "fresh", "", &count, 0, 0, 0));
  EXPECT_EQ(0, count);
}

}  // namespace
