// The variable store: frames and scoping, links (reads of the final target,
// write-through, element links, removed targets), constants, flag setters,
// unset, structs and the release of frames (leaks and stale reads show under ASan).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "commands/language/set_and_upvar.h"
#include "commands/system/option_commands.h"
#include "incw/hash_table.h"
#include "incw/keyvalue_list.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

int released_records = 0;
std::vector<std::string> dict_calls;  // the words each call of the test's dict command received
// Joins the words with single blanks and no quoting, so an empty last word shows as a trailing
// blank and a key with a blank in it looks like two words.
int record_dict(vexaInterp *, int32_t argc, char **argv, void *) {
  std::string words;
  for (int32_t k = 0; k < argc; ++k) words += std::string(k ? " " : "") + argv[k];
  dict_calls.push_back(words);
  return VEXA_OK;
}
void count_release(vexaVar *) { ++released_records; }

struct VariableStore : ::testing::Test {
  vexaInterp interp{};
  std::string out;

  void SetUp() override {
    // Set again for every test, which also undoes the 0 that the force-unset test leaves behind.
    opt_verbose = 1;
    vexaInterpInit(&interp);
    term_capture_begin(&out);
  }
  void TearDown() override {
    // The walk needs the frames, so it comes before they are dropped. The capture ends while out
    // still exists, and the hook is cleared so that dropping the frames here is not counted. The
    // global pointer is reset because the interpreter goes away with the fixture.
    vexaCheckConsistency(&interp);
    term_capture_end();
    vexaVarReleaseHook = nullptr;
    while (interp.callframe) vexaDropCallFrame(&interp);  // the global frame too
    free(interp.result);
    _pglobal_interp = nullptr;
  }

  // The value as a script reads it, or "<missing>".
  std::string read(const char *name) {
    // A record without a value reads as "", so "<missing>" stands for no record at all.
    vexaVar *v = vexaGetVar(&interp, name, -1);
    return v ? std::string(v->val ? v->val : "") : "<missing>";
  }
  vexaCallFrame *push(const char *proc = "p") { return vexaPushCallFrame(&interp, proc); }
  // upvar's plain form: links local in the current frame to name in frame.
  vexaVar *link(const char *local, vexaCallFrame *frame, const char *name) {
    // Searches the given frame's own list, because the name lookups start from the current frame.
    // A missing target is created empty, and a null fourth argument to vexaLinkVar links the whole
    // variable and not an element.
    vexaVar *target = nullptr;
    for (vexaVar *v = frame->vars; v && !target; v = v->next)
      if (strcmp(v->name, name) == 0) target = v;
    if (!target) target = vexaNewVar(frame, name, "");
    return vexaLinkVar(&interp, local, target, nullptr);
  }
  vexaCallFrame *global() { return vexaFrameAtLevel(&interp, 0); }
  void make_array(const char *name, std::initializer_list<std::pair<const char *, const char *>> elements) {
    for (auto &e : elements) ASSERT_EQ(0, vexaArraySetForTest(name, e.first, e.second));
  }
  int vexaArraySetForTest(const char *name, const char *sub, const char *value) {
    // Answers 0 for success, as set_var does. A new array is first made as a plain variable and
    // only then given its table, since set_var refuses a variable that already has the array type.
    vexaVar *v = vexaFindVar(&interp, name);
    if (!v) {
      if (set_var(&interp, name, "<array>", nullptr)) return 1;
      v = vexaFindVar(&interp, name);
      vexaSetVarTable(v, vexaNewTable(0), VAR_ARRAY);
    }
    // The table's set answers 1 when it stored the element, which is turned into this helper's 0.
    return v->table->set(sub, value, 1) == 1 ? 0 : 1;
  }
  std::string element(const char *name, const char *sub) {
    vexaVar *v = vexaGetVar(&interp, name, -1);
    char *value = nullptr;
    if (!v || !v->table || !v->table->get(sub, &value)) return "<missing>";
    return value;
  }
};

TEST_F(VariableStore, FramesSeeOnlyTheirOwnVariablesAndGlobalsThroughColons) {
  ASSERT_EQ(0, set_var(&interp, "g", "1", nullptr));
  vexaCallFrame *frame = push();
  ASSERT_EQ(1, frame->level);
  EXPECT_EQ("<missing>", read("g"));
  EXPECT_EQ("1", read("::g"));
  ASSERT_EQ(0, set_var(&interp, "local", "2", nullptr));
  ASSERT_EQ(0, set_var(&interp, "::made", "3", nullptr));
  // "::made" was created in the global frame, so the procedure's own frame does not have it.
  EXPECT_EQ(nullptr, vexaFindVar(&interp, "made"));
  vexaDropCallFrame(&interp);
  EXPECT_EQ("<missing>", read("local"));
  EXPECT_EQ("3", read("made"));
  // Any level other than -1 reads the global frame.
  push();
  ASSERT_EQ(0, set_var(&interp, "made", "inner", nullptr));
  EXPECT_EQ("3", std::string(vexaGetVar(&interp, "made", 5)->val));
}

TEST_F(VariableStore, FrameAtLevelWalksOutwardsToTheFirstFrameAtOrBelowTheLevel) {
  vexaCallFrame *g = global();
  vexaCallFrame *one = push();
  vexaCallFrame *two = push();
  // With frames at levels 0, 1 and 2, level 5 stops at once at the innermost frame. A negative
  // level matches no frame and ends at the global one.
  EXPECT_EQ(two, vexaFrameAtLevel(&interp, 5));
  EXPECT_EQ(one, vexaFrameAtLevel(&interp, 1));
  EXPECT_EQ(g, vexaFrameAtLevel(&interp, 0));
  EXPECT_EQ(g, vexaFrameAtLevel(&interp, -3));
}

TEST_F(VariableStore, LinkReadsTheTargetsCurrentValueAndWritesThrough) {
  ASSERT_EQ(0, set_var(&interp, "x", "1", nullptr));
  push();
  ASSERT_NE(nullptr, link("x", global(), "x"));
  EXPECT_EQ("1", read("x"));
  ASSERT_EQ(0, set_var(&interp, "::x", "5", nullptr));
  EXPECT_EQ("5", read("x"));  // no stale copy inside the frame that owns the link
  ASSERT_EQ(0, set_var(&interp, "x", "7", nullptr));
  EXPECT_EQ("7", read("::x"));
  ASSERT_EQ(0, set_var(&interp, "::x", "", nullptr));
  EXPECT_EQ("", read("x"));  // an empty target reads "", not "{}"

  // A caller that edits the value in place hands it on with vexaPropagateLinks.
  vexaVar *v = vexaGetVar(&interp, "x", -1);
  free(v->val);
  // The value must be heap memory, as a record's val is released with free. Until
  // vexaPropagateLinks runs, the edit is in the link's record and not in the target's.
  v->val = strdup("edited");
  vexaPropagateLinks(v);
  EXPECT_EQ("edited", read("::x"));
  vexaDropCallFrame(&interp);
  EXPECT_EQ("edited", read("x"));
}

#ifdef VEXA_CHECKS
// The walk the fixtures run at close stops the test at a link that its target's
// book does not know, and at a frame whose level does not follow its parent's.
TEST_F(VariableStore, ConsistencyWalkStopsAtAnUnbookedLinkOrAMisnumberedFrame) {
  ASSERT_EQ(0, set_var(&interp, "x", "1", nullptr));
  ASSERT_EQ(0, set_var(&interp, "y", "2", nullptr));
  push();
  vexaVar *x_link = link("x", global(), "x");
  ASSERT_NE(nullptr, x_link);
  vexaCheckConsistency(&interp);  // sound: nothing happens
  // EXPECT_DEATH runs the statement in a child process, so the changed parent does not reach this
  // one and the next check starts from sound frames again.
  EXPECT_DEATH(
      {
        x_link->parent = vexaGetVar(&interp, "::y", -1);
        vexaCheckConsistency(&interp);
      },
      "VEXA_ASSERT failed: booked_under");
  // The frame's parent is at level 0, so the walk expects level 1 and stops at 5.
  EXPECT_DEATH(
      {
        interp.callframe->level = 5;
        vexaCheckConsistency(&interp);
      },
      "VEXA_ASSERT failed: frame->parent");
  vexaDropCallFrame(&interp);
}
#endif

TEST_F(VariableStore, LinkToALinkNamesTheFinalRecord) {
  ASSERT_EQ(0, set_var(&interp, "x", "1", nullptr));
  vexaCallFrame *outer = push();
  ASSERT_NE(nullptr, link("x", global(), "x"));
  push();
  ASSERT_NE(nullptr, link("y", outer, "x"));
  // The link to a link points straight at the global record and not at the one in between, which
  // is why removing the middle one below does no harm.
  EXPECT_EQ(vexaFindVar(&interp, "::x"), vexaFindVar(&interp, "y")->parent);
  // The middle link going away leaves the inner one working.
  vexaCallFrame *inner = interp.callframe;
  // vexaUnsetVar works on the current frame, so the outer frame is made current for the call. The
  // inner one must be put back, or it would never be dropped.
  interp.callframe = outer;
  ASSERT_EQ(1, vexaUnsetVar(&interp, "x"));
  interp.callframe = inner;
  ASSERT_EQ(0, set_var(&interp, "y", "9", nullptr));
  EXPECT_EQ("9", read("::x"));
}

TEST_F(VariableStore, ElementLinksStoreBracesForEmptyAndFollowTheElement) {
  make_array("a", {{"1", "one"}});
  vexaVar *array = vexaFindVar(&interp, "a");
  push();
  // The fourth argument names an element, so the link follows that element and not the array.
  ASSERT_NE(nullptr, vexaLinkVar(&interp, "y", array, "1"));
  EXPECT_EQ("one", read("y"));
  ASSERT_EQ(0, set_var(&interp, "y", "", nullptr));
  // An empty value is stored in the table as "{}", whereas a link to a plain variable reads back
  // "".
  EXPECT_EQ("{}", element("::a", "1"));
  EXPECT_EQ("{}", read("y"));
  ASSERT_EQ(0, set_var(&interp, "y", "two", nullptr));
  EXPECT_EQ("two", element("::a", "1"));
  // Removing the element leaves the link in place: it reads as missing, and the next write through
  // it puts the element back.
  ASSERT_EQ(1, array->table->remove("1"));
  EXPECT_EQ("<missing>", read("y"));
  ASSERT_EQ(0, set_var(&interp, "y", "back", nullptr));
  EXPECT_EQ("back", element("::a", "1"));
}

TEST_F(VariableStore, RemovedTargetReadsMissingAndAWriteMakesItAgain) {
  ASSERT_EQ(0, set_var(&interp, "x", "1", nullptr));
  push();
  ASSERT_NE(nullptr, link("x", global(), "x"));
  // Removed by its global name while the local link stays. The link must not hand out the old
  // value, and writing to it creates the global variable again instead of a local one.
  ASSERT_EQ(1, vexaUnsetVar(&interp, "::x"));
  EXPECT_EQ("<missing>", read("::x"));
  EXPECT_EQ("<missing>", read("x"));
  EXPECT_EQ(0, vexaVarExists(&interp, "x"));
  ASSERT_EQ(0, set_var(&interp, "x", "3", nullptr));
  EXPECT_EQ("3", read("::x"));
  ASSERT_EQ(0, set_var(&interp, "::x", "4", nullptr));
  EXPECT_EQ("4", read("x"));

  // Made again from the global side, the link finds it too.
  ASSERT_EQ(1, vexaUnsetVar(&interp, "::x"));
  ASSERT_EQ(0, set_var(&interp, "::x", "fresh", nullptr));
  EXPECT_EQ("fresh", read("x"));
}

TEST_F(VariableStore, LinkWhoseTargetFrameEndedBecomesAPlainVariable) {
  vexaCallFrame *frame = push();
  ASSERT_EQ(0, set_var(&interp, "t", "inner", nullptr));
  vexaVar *target = vexaFindVar(&interp, "t");
  // A link in the global frame to a procedure's variable (only reachable through
  // the routines, never from a script) must survive that frame's end.
  interp.callframe = global();
  ASSERT_NE(nullptr, vexaLinkVar(&interp, "l", target, nullptr));
  EXPECT_EQ("inner", read("l"));
  // The procedure's frame must be current again, because vexaDropCallFrame ends the current frame.
  interp.callframe = frame;
  vexaDropCallFrame(&interp);
  EXPECT_EQ("<missing>", read("l"));
  ASSERT_EQ(0, set_var(&interp, "l", "own", nullptr));
  vexaVar *l = vexaGetVar(&interp, "l", -1);
  ASSERT_NE(nullptr, l);
  // With the target gone the write had nowhere to go through, so the record holds the value itself
  // and has no parent.
  EXPECT_EQ(nullptr, l->parent);
  EXPECT_EQ("own", read("l"));
}

TEST_F(VariableStore, DroppingAFrameKeepsTheOuterArrayItLinksTo) {
  make_array("a", {{"k", "v"}, {"j", "w"}});
  push();
  ASSERT_NE(nullptr, link("b", global(), "a"));
  vexaVar *b = vexaGetVar(&interp, "b", -1);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(VAR_ARRAY, b->type);
  EXPECT_EQ(vexaFindVar(&interp, "::a")->table, b->table);  // shared, not copied
  // A table the frame does own, dropped together with the link to a's shared one. The release must
  // tell them apart: freeing both would destroy a, and freeing neither would leak.
  make_array("own", {{"1", "x"}});
  vexaDropCallFrame(&interp);
  EXPECT_EQ("v", element("a", "k"));
  EXPECT_EQ("w", element("a", "j"));
  EXPECT_EQ(2, vexaFindVar(&interp, "a")->table->count());
}

TEST_F(VariableStore, RemovingAnArrayThatALinkSharesLeavesTheLinkEmptyHanded) {
  make_array("a", {{"k", "v"}});
  push();
  ASSERT_NE(nullptr, link("b", global(), "a"));
  ASSERT_EQ(1, vexaRemoveVar(&interp, "::a"));
  EXPECT_EQ("<missing>", read("b"));
  // The shared pointer has to be cleared along with the array; otherwise dropping the frame, or
  // reading b, would reach a table that no longer exists.
  EXPECT_EQ(nullptr, vexaFindVar(&interp, "b")->table);
  vexaDropCallFrame(&interp);
}

TEST_F(VariableStore, ConstantsAreMadeOnceAndReplacedOnlyWithOverwrite) {
  // The last argument permits replacing. With 0 the second call is refused and the value stays
  // "1"; with 1 the third call replaces it, even by an empty text.
  ASSERT_EQ(0, vexaCreateConst(&interp, "k", "1", 1, 0));
  EXPECT_EQ(1, vexaCreateConst(&interp, "k", "2", 1, 0));
  EXPECT_NE(std::string::npos, out.find("const: Variable 'k' already exists at level 0 in root"));
  EXPECT_EQ("1", read("k"));
  ASSERT_EQ(0, vexaCreateConst(&interp, "k", "", 0, 1));
  vexaVar *k = vexaGetVar(&interp, "k", -1);
  EXPECT_STREQ("", k->val);
  EXPECT_EQ(1, k->is_constant);
  EXPECT_EQ(0, k->is_protected);
  EXPECT_EQ(0, k->changed);
  push();
  ASSERT_EQ(0, vexaCreateConst(&interp, "inner", "x", 1, 0));
  // Created while level 1 is current, yet the record says level 0.
  EXPECT_EQ(0, vexaGetVar(&interp, "inner", -1)->level);
  // set_var leaves constants to the commands.
  EXPECT_EQ(0, set_var(&interp, "inner", "y", nullptr));
}

TEST_F(VariableStore, SetVarRefusesTypedVariablesWithItsTwoTexts) {
  make_array("arr", {{"1", "x"}});
  // The variable is made before it becomes a dictionary, since set_var refuses it afterwards, as
  // the checks below show.
  ASSERT_EQ(0, set_var(&interp, "d", "<dict>", nullptr));
  vexaSetVarTable(vexaFindVar(&interp, "d"), vexaNewTable(50), VAR_DICTIONARY);
  EXPECT_EQ(1, set_var(&interp, "arr", "2", nullptr));
  EXPECT_EQ(1, set_var(&interp, "d", "2", nullptr));
  EXPECT_NE(std::string::npos, out.find("set_var: Bad variable type 'arr' (type array) at level 0 in root"));
  EXPECT_NE(std::string::npos, out.find("set_var: Can't assign to 'd' (type dictionary) at level 0 in root"));
  EXPECT_EQ(1, set_var(&interp, "", "2", nullptr));
}

// The setters answer in two opposite ways. Those for type, size and pointer give 1 when done and 0
// for a missing variable; those for the constant flag and for ignoring case give 0 when done and 1
// when refused.
TEST_F(VariableStore, FlagSettersAnswerAsDocumented) {
  ASSERT_EQ(0, set_var(&interp, "v", "1", nullptr));
  make_array("arr", {{"1", "x"}});
  EXPECT_EQ(1, vexaSetVarType(&interp, "v", VAR_UNKNOWN));
  EXPECT_EQ(0, vexaSetVarType(&interp, "none", VAR_UNKNOWN));
  EXPECT_EQ(VAR_UNKNOWN, vexaGetVar(&interp, "v", -1)->type);
  EXPECT_EQ(1, vexaSetVarSize(&interp, "v", 12));
  EXPECT_EQ(0, vexaSetVarSize(&interp, "none", 12));
  // A non-zero argument is stored as 1, so 7 does not survive as such.
  EXPECT_EQ(1, vexaSetVarPointer(&interp, "v", 7));
  EXPECT_EQ(1, vexaGetVar(&interp, "v", -1)->is_pointer);
  EXPECT_EQ(0, vexaSetVarPointer(&interp, "none", 1));
  EXPECT_EQ(0, vexaSetConstFlag(&interp, "v"));
  EXPECT_EQ(1, vexaSetConstFlag(&interp, ""));
  EXPECT_EQ(1, vexaSetConstFlag(&interp, nullptr));
  EXPECT_EQ(1, vexaSetConstFlag(&interp, "none"));
  // Set by hand to show that clearing the constant flag takes the protection away with it.
  vexaGetVar(&interp, "v", -1)->is_protected = 1;
  EXPECT_EQ(0, vexaClearConstFlag(&interp, "v"));
  EXPECT_EQ(0, vexaGetVar(&interp, "v", -1)->is_constant);
  EXPECT_EQ(0, vexaGetVar(&interp, "v", -1)->is_protected);
  EXPECT_EQ(1, vexaClearConstFlag(&interp, "none"));
  EXPECT_EQ(0, vexaSetArrayNoCase(&interp, "arr"));
  EXPECT_EQ(1, vexaGetVar(&interp, "arr", -1)->ignore_case);
  EXPECT_EQ(1, vexaSetArrayNoCase(&interp, "v"));
  EXPECT_EQ(1, vexaSetArrayNoCase(&interp, "none"));
}

TEST_F(VariableStore, FlagsSetThroughALinkReachItsTarget) {
  ASSERT_EQ(0, set_var(&interp, "x", "1", nullptr));
  push();
  ASSERT_NE(nullptr, link("x", global(), "x"));
  // The flag lands on the global record, and reading the link shows it as well.
  EXPECT_EQ(0, vexaSetConstFlag(&interp, "x"));
  EXPECT_EQ(1, vexaGetVar(&interp, "::x", -1)->is_constant);
  EXPECT_EQ(1, vexaGetVar(&interp, "x", -1)->is_constant);
}

TEST_F(VariableStore, UnsetVarRemovesPlainVariablesButLeavesArrays) {
  ASSERT_EQ(0, set_var(&interp, "v", "1", nullptr));
  make_array("arr", {{"1", "x"}});
  // Arrays are left alone with the same answer, 0, as a variable that does not exist, so a caller
  // cannot tell the two apart from the result.
  EXPECT_EQ(0, vexaUnsetVar(&interp, "arr"));
  EXPECT_EQ("x", element("arr", "1"));
  EXPECT_EQ(1, vexaUnsetVar(&interp, "v"));
  EXPECT_EQ("<missing>", read("v"));
  EXPECT_EQ(0, vexaUnsetVar(&interp, "v"));
  push();
  ASSERT_EQ(0, set_var(&interp, "::g", "1", nullptr));
  EXPECT_EQ(1, vexaUnsetVar(&interp, "::g"));
  EXPECT_EQ("<missing>", read("::g"));
}

TEST_F(VariableStore, GlobFindsTheNewestMatchInTheRightFrame) {
  ASSERT_EQ(0, set_var(&interp, "alpha", "1", nullptr));
  ASSERT_EQ(0, set_var(&interp, "alps", "2", nullptr));
  push();
  ASSERT_EQ(0, set_var(&interp, "Alpine", "3", nullptr));
  // The third argument ignores case: "alp*" misses "Alpine" with 0 and finds it with 1. With "::"
  // the global frame is searched, where "alps" is newer than "alpha" and so wins with "2". The
  // last line gets there through level 0 instead.
  EXPECT_EQ(nullptr, vexaGetVarGlob(&interp, "alp*", 0, -1));
  EXPECT_STREQ("3", vexaGetVarGlob(&interp, "alp*", 1, -1)->val);
  EXPECT_STREQ("2", vexaGetVarGlob(&interp, "::alp*", 0, -1)->val);
  EXPECT_STREQ("1", vexaGetVarGlob(&interp, "alpha", 0, 0)->val);
}

TEST_F(VariableStore, StructsGoWithTheirMembersAndTheHookSeesEachRecord) {
  // The counter is shared by the whole file, so it is reset before the hook starts counting.
  released_records = 0;
  vexaVarReleaseHook = count_release;
  push();
  ASSERT_EQ(0, set_var(&interp, "s", "1000", nullptr));
  ASSERT_EQ(0, set_var(&interp, "s.a", "1000", nullptr));
  ASSERT_EQ(0, set_var(&interp, "s.b", "1004", nullptr));
  ASSERT_EQ(0, set_var(&interp, "other", "x", nullptr));
  vexaVar *root = vexaFindVar(&interp, "s");
  // Builds by hand what a struct looks like: a root record whose list points to the field records.
  // The fields are ordinary entries of the same frame, so unsetting the root has to remove them
  // there too.
  root->type = VAR_STRUCT;
  root->list = new KeyValueList();
  for (const char *member : {"s.a", "s.b"}) {
    vexaVar *m = vexaFindVar(&interp, member);
    m->type = VAR_FIELD;
    root->list->addptr(m);
  }
  // The flag 1 reports a name that is no struct and answers 1. With 0, as in the last call below,
  // a missing struct is a quiet success.
  EXPECT_EQ(1, vexaStructUnset(&interp, "other", 1, nullptr));
  EXPECT_NE(std::string::npos, out.find("struct unset: 'other' not found at level 1 in p"));
  EXPECT_EQ(0, vexaStructUnset(&interp, "s", 1, nullptr));
  EXPECT_EQ(nullptr, vexaFindVar(&interp, "s"));
  EXPECT_EQ(nullptr, vexaFindVar(&interp, "s.a"));
  EXPECT_EQ(nullptr, vexaFindVar(&interp, "s.b"));
  // The root and its two fields make 3. "other" is still in the frame and brings the count to 4
  // when the frame is dropped, so no record is released twice.
  EXPECT_EQ(3, released_records);
  EXPECT_EQ(0, vexaStructUnset(&interp, "s", 0, nullptr));
  vexaDropCallFrame(&interp);
  EXPECT_EQ(4, released_records);
}

TEST_F(VariableStore, ForceUnsetRemovesWhateverTheFlags) {
  opt_verbose = 0;
  ASSERT_EQ(0, vexaCreateConst(&interp, "k", "1", 1, 0));
  make_array("arr", {{"1", "x"}});
  vexaFindVar(&interp, "arr")->is_constant = 1;
  EXPECT_EQ(0, vexaForceUnset(&interp, "k"));
  EXPECT_EQ(0, vexaForceUnset(&interp, "arr"));
  // A second removal finds nothing and answers 1, while the first answered 0.
  EXPECT_EQ(1, vexaForceUnset(&interp, "k"));
  EXPECT_EQ(nullptr, interp.callframe->vars);
}

TEST_F(VariableStore, PushedFramesCarryTheProcedureName) {
  vexaCallFrame *frame = vexaPushCallFrame(&interp, "worker");
  ASSERT_NE(nullptr, frame);
  EXPECT_STREQ("worker", vexaProcName(&interp));
  EXPECT_EQ(1, vexaCurrentLevel(&interp));
  // A frame without a name still adds a level, but reports "root" as its procedure.
  vexaPushCallFrame(&interp, nullptr);
  EXPECT_STREQ("root", vexaProcName(&interp));
  EXPECT_EQ(2, vexaCurrentLevel(&interp));
  vexaDropCallFrame(&interp);
  vexaDropCallFrame(&interp);
  EXPECT_EQ(0, vexaCurrentLevel(&interp));
}

TEST_F(VariableStore, MissingFrameIsReportedNotAssumed) {
  vexaCallFrame *saved = interp.callframe;
  interp.callframe = nullptr;
  EXPECT_EQ(nullptr, vexaGetVar(&interp, "x", -1));
  EXPECT_EQ(1, set_var(&interp, "x", "1", nullptr));
  // Put back before the test ends, because TearDown frees the frames starting from this pointer.
  interp.callframe = saved;
  EXPECT_NE(std::string::npos, out.find("getvar: NULL callframe at level 0 in root"));
}

// set after a command that left a dictionary result (result_type 7).
struct DictionaryResult : VariableStore {
  int set(const char *name, const char *value) {
    // Set before each call because the command uses it up: after a successful set it is back to 0.
    interp.result_type = VAR_DICTIONARY;
    char word[] = "set";
    char *argv[] = {word, const_cast<char *>(name), const_cast<char *>(value), nullptr};
    return vexaCommandSet(&interp, 3, argv, nullptr);
  }
  void SetUp() override {
    // The base comes first, as registering a command needs an initialised interpreter. TearDown
    // goes the other way and frees the commands before the base clears the rest.
    VariableStore::SetUp();
    dict_calls.clear();
    vexaRegisterCommand(&interp, "dict", record_dict, nullptr, 0);
  }
  void TearDown() override {
    vexaFreeCommands(&interp);
    VariableStore::TearDown();
  }
};

TEST_F(DictionaryResult, PairsGoThroughTheDictCommand) {
  // Four list items make two pairs. Braces group and are stripped, so the second pair has the key
  // "k 2" and an empty value, recorded as "dict set d k 2 " with a trailing blank.
  ASSERT_EQ(VEXA_OK, set("d", "k1 v1 {k 2} {}"));
  EXPECT_EQ(0, interp.result_type);
  ASSERT_EQ(2u, dict_calls.size());
  EXPECT_EQ("dict set d k1 v1", dict_calls[0]);
  EXPECT_EQ("dict set d k 2 ", dict_calls[1]);
}

TEST_F(DictionaryResult, EmptyValueMakesAnEmptyDictionaryOfItsOwn) {
  ASSERT_EQ(0, set_var(&interp, "g", "plain", nullptr));
  vexaPushCallFrame(&interp, "p");
  // Makes d a link to a global, so the test can show that turning d into a dictionary does not
  // touch "plain".
  ASSERT_NE(nullptr, vexaLinkVar(&interp, "d", vexaFindVar(&interp, "::g"), nullptr));
  ASSERT_EQ(VEXA_OK, set("d", "{}"));
  vexaVar *d = vexaGetVar(&interp, "d", -1);
  EXPECT_EQ(VAR_DICTIONARY, d->type);
  EXPECT_EQ(nullptr, d->parent);  // it stops being a link
  EXPECT_EQ(50, d->table->bucket_count);
  EXPECT_STREQ("<dict>", d->val);
  EXPECT_STREQ("plain", vexaGetVar(&interp, "::g", -1)->val);
  EXPECT_TRUE(dict_calls.empty());
}

TEST_F(DictionaryResult, OnlyMissingPlainOrDictionaryVariablesBecomeDictionaries) {
  ASSERT_EQ(0, vexaArraySetForTest("arr", "1", "x"));
  EXPECT_EQ(VEXA_ERROR, set("arr", "k v"));
  ASSERT_EQ(0, vexaCreateConst(&interp, "pi", "3", 0, 0));
  EXPECT_EQ(VEXA_ERROR, set("pi", ""));
  EXPECT_NE(std::string::npos, out.find("set: Variable 'arr', object type 'array' not handled at level 0 in root"));
  EXPECT_NE(std::string::npos, out.find("set: Variable 'pi', object type 'const' not handled at level 0 in root"));
  EXPECT_STREQ("3", vexaGetVar(&interp, "pi", -1)->val);
  EXPECT_TRUE(dict_calls.empty());
  // A plain variable is emptied into a dictionary first, then filled.
  ASSERT_EQ(0, set_var(&interp, "p", "x", nullptr));
  ASSERT_EQ(VEXA_OK, set("p", "k v"));
  EXPECT_EQ(VAR_DICTIONARY, vexaGetVar(&interp, "p", -1)->type);
  ASSERT_EQ(1u, dict_calls.size());
  EXPECT_EQ("dict set p k v", dict_calls[0]);
}

TEST_F(DictionaryResult, OddItemCountsHaveTwoMessages) {
  EXPECT_EQ(VEXA_ERROR, set("d", "a b c"));
  EXPECT_NE(std::string::npos,
            out.find("set: Mismatched dictionary pairs in 'd' (3 found, expected 2) at level 0 in root"));
  // One item is an odd count as well, but a single word that names an existing variable gets the
  // message about a variable name instead of the one about pairs.
  ASSERT_EQ(0, set_var(&interp, "lone", "1", nullptr));
  EXPECT_EQ(VEXA_ERROR, set("d", "lone"));
  EXPECT_NE(std::string::npos, out.find("set: Received varname 'lone', expected dict list rvalue at level 0 in root"));
  EXPECT_TRUE(dict_calls.empty());
}

TEST_F(VariableStore, InspectPrintsTheRecordLayout) {
  // Created before v so that v has a neighbour: newer records come first, which makes v's Next
  // pointer non-zero in the listing.
  ASSERT_EQ(0, set_var(&interp, "other", "1", nullptr));
  // The tab and byte 200 are both printed as dots, and the value is cut to 50 characters: the 9 of
  // "tab.here." and 41 of the 60 x's.
  std::string value = "tab\there";
  value += static_cast<char>(200);
  value += std::string(60, 'x');
  ASSERT_EQ(0, set_var(&interp, "v", value.c_str(), nullptr));
  // The subscript is dropped from the name, and the record of 'v' is the one shown.
  char word[] = "inspect", name[] = "v(1)", note[] = "why";
  char *argv[] = {word, name, note, nullptr};
  out.clear();
  ASSERT_EQ(0, vexaCommandInspect(&interp, 3, argv, nullptr));
  EXPECT_STREQ("1", vexaResultText(&interp));
  // Record numbers are not pinned: any non-zero one shows as 0x#.
  std::string shown = std::regex_replace(out, std::regex("0x[0-9a-f]*[1-9a-f][0-9a-f]*"), "0x#");
  std::string rule(70, '-');
  std::string expected = rule + "\r\nINSPECT Var 'v' at 0x# (why)\r\n" + rule +
                         "\r\n"
                         "Level:          '0'\r\n"
                         "Name:           'v'\r\n"
                         "Value:          'tab.here." + std::string(41, 'x') +
                         "'\r\n"
                         "Type:            0 (auto)\r\n"
                         "Subscript:      '<NULL>'...\r\n"
                         "Size:            0\r\n"
                         "List:          0x0\r\n"
                         "Stack:         0x0\r\n"
                         "Table:         0x0\r\n"
                         "Variant:       0x0\r\n"
                         "Parent:        0x0\r\n"
                         "Next->:        0x#\r\n"
                         "Changed:         1\r\n"
                         "is_pointer       0\r\n"
                         "is_constant      0\r\n"
                         "is_protected     0\r\n"
                         "ignore_case      0\r\n" +
                         rule + "\r\n";
  EXPECT_EQ(expected, shown);
}

}  // namespace
