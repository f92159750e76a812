// The evaluator's reuse of earlier work: plans of scripts run again,
// remembered places of command words, and the word arena. Whatever is reused,
// every run must behave as a fresh one.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/interp_fixture.h"

namespace {

struct ReuseFixture : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

// Each script is run several times: the first run parses live, later runs
// follow its plan; the result must not change.
struct RepeatCase {
  const char *setup;
  const char *script;
  const char *result;
};

struct RepeatedScripts : ::testing::TestWithParam<RepeatCase>, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

TEST_P(RepeatedScripts, GiveTheSameResultEveryRun) {
  const RepeatCase &c = GetParam();
  for (int run = 0; run < 4; ++run) {
    ASSERT_EQ(eval(c.setup), VEXA_OK) << c.setup;
    EXPECT_EQ(eval(c.script), VEXA_OK) << c.script << " run " << run;
    EXPECT_EQ(result(), c.result) << c.script << " run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Evaluator, RepeatedScripts,
    ::testing::Values(
        // Expansion prefix (before a quote it joins an empty word), quoted words, brackets.
        RepeatCase{"set l {a b c}", "set out [list {*}$l \"x$l\" {*}\"q r\" [+ 1 2]] ;# long enough to record", "a b c {xa b c} {q r} 3"},
        // A subscripted variable: its tokens depend on values, never recorded.
        RepeatCase{"set arr(1) one; set arr(2) two; set k 2", "set out \"$arr(1)-$arr($k)-$k\" ;# long enough to record it",
                   "one-two-2"},
        // Comments, separators and several commands on lines.
        RepeatCase{"set n 5", "# leading comment line\nset a [+ $n 1]; set b [- $n 1]\n  set c \"$a,$b\"", "6,4"},
        // Brackets: taken as their own value after a digit, empty (the result as it
        // stands), ended by break or return.
        RepeatCase{"set v 7", "set out [1+2]|[]|[break]|[return r$v]|[ 12 ]", "1+2|1+2||r7|12"},
        // References through two dollar signs and braces, joined with literal text.
        RepeatCase{"set a b; set b deep", "set out <$$a>${a}[set b]", "<deep>bdeep"},
        // A lent list value read, then the variable changed by the same script.
        RepeatCase{"set l {x y z}", "set n [llength $l]; set l [lindex $l 1]; set out $n$l", "3y"},
        // A dictionary made by a bracketed command keeps its kind through set.
        RepeatCase{"", "set d [dict create k v]; dict get $d k", "v"},
        // Loops run their held bodies and conditions with continue and break.
        RepeatCase{"set out {}",
                   "for {set i 0} {< $i 6} {set i [+ $i 1]} {if {== $i 1} {continue}; if {== $i 4} {break}; "
                   "append out f$i}\nforeach x {a b c} {append out $x}\nloop k 0 3 {append out l$k}\nset out",
                   "f0f2f3abcl0l1l2"},
        // Brackets within brackets, references and literal bodies in them: a
        // plan's nested commands and the scripts its words run.
        RepeatCase{"set st s; set s.r 3; set f 1",
                   "set out [+ [- 9 [+ ${${st}.r} 1]] [if {$f} {+ ${${st}.r} [if {== $f 2} {+ 1 1} else {- 4 1}]}]]",
                   "11"},
        // An if whose body is empty or has no plan of its own runs as a command.
        RepeatCase{"set l {a b}; set out {}",
                   "set r1 [if {== 1 1} {}]; if {== 1 1} {append out {*}$l}; set r2 [if {== 1 0} {append out y} else {}]; "
                   "set out <$r1><$r2>$out",
                   "<1><0>ab"},
        // Hundreds of other scripts planned while this one runs push its plan
        // and its bodies' out of the cache: the running plan stays whole.
        RepeatCase{"set out {}",
                   "loop k 0 600 {eval \"set z$k $k\"; eval \"set z$k $k\"}; if {== 1 1} {append out [+ [- 9 $z7] 1]}; set out",
                   "3"}));

// One name read and set in a body, its brackets and its ifs' bodies, unset and
// made again between the reads, in a fresh frame on every call.
TEST_F(ReuseFixture, NameSharedByNestedPlansIsFoundAnewInEveryFrame) {
  ASSERT_EQ(eval("proc pv {} {set r {}; if {== 1 1} {set v 1}; append r [set v]; unset v; "
                 "if {== 1 1} {set v 2}; append r $v [if {== $v 2} {+ $v 1}]; set r}"),
            VEXA_OK);
  for (int run = 0; run < 4; ++run) {
    EXPECT_EQ(eval("set out [pv][pv]"), VEXA_OK) << "run " << run;
    EXPECT_EQ(result(), "123123") << "run " << run;
  }
}

TEST_F(ReuseFixture, ParseErrorIsReportedOnEveryRun) {
  const std::string script = "set good 1\nset broken {*} word ;# a script long enough to be recorded";
  for (int run = 0; run < 3; ++run) {
    output.clear();
    EXPECT_EQ(eval(script), VEXA_ERROR) << "run " << run;
    EXPECT_NE(output.find("Syntax error"), std::string::npos) << "run " << run << ": " << output;
  }
}

TEST_F(ReuseFixture, MissingVariableIsReportedAlikeOnEveryRun) {
  const std::string script = "set a 1\nputs \"value: [+ $a 1] $missing tail\"";
  std::string first;
  for (int run = 0; run < 3; ++run) {
    output.clear();
    EXPECT_EQ(eval(script), VEXA_ERROR) << "run " << run;
    EXPECT_NE(output.find("No variable 'missing'"), std::string::npos) << output;
    if (run == 0)
      first = output;
    else
      EXPECT_EQ(output, first) << "run " << run;
  }
}

TEST_F(ReuseFixture, RedefinedProcedureRunsItsNewBody) {
  ASSERT_EQ(eval("proc p {x} {return [+ $x 1]}"), VEXA_OK);
  for (int run = 0; run < 3; ++run) ASSERT_EQ(eval("p 1"), VEXA_OK);
  EXPECT_EQ(result(), "2");
  ASSERT_EQ(eval("rename p {}; proc p {x} {return [+ $x 2]}"), VEXA_OK);
  ASSERT_EQ(eval("p 1"), VEXA_OK);
  EXPECT_EQ(result(), "3");
}

TEST_F(ReuseFixture, ProcedureReturnStatusesMatchAFreshParse) {
  // return inside a loop inside a procedure ends the procedure; at the top
  // level a return ends the script with 0.
  ASSERT_EQ(eval("proc f {n} {set i 0; while {< $i 10} {if {== $i $n} {return at$i}; set i [+ $i 1]}; return none}"),
            VEXA_OK);
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(eval("set r [f 3][f 20]"), VEXA_OK);
    EXPECT_EQ(result(), "at3none") << "run " << run;
    EXPECT_EQ(eval("set x 1; return; set x 2"), VEXA_OK);
    ASSERT_EQ(eval("set x"), VEXA_OK);
    EXPECT_EQ(result(), "1");
  }
}

TEST_F(ReuseFixture, LoopBodySeesChangedValuesOnEveryPass) {
  ASSERT_EQ(eval("proc step {v} {return [+ $v 10]}\n"
                 "set i 0; set out {}\n"
                 "while {< $i 4} {set out \"$out[step $i],\"; set i [+ $i 1]}\n"
                 "set out"),
            VEXA_OK);
  EXPECT_EQ(result(), "10,11,12,13,");
}

TEST_F(ReuseFixture, CommandWordFollowsTableChanges) {
  ASSERT_EQ(eval("proc zz {} {return first}"), VEXA_OK);
  ASSERT_EQ(eval("zz"), VEXA_OK);
  EXPECT_EQ(result(), "first");
  // New commands sorted before it move its place in the table.
  ASSERT_EQ(eval("proc aa1 {} {return a1}; proc aa2 {} {return a2}"), VEXA_OK);
  ASSERT_EQ(eval("zz"), VEXA_OK);
  EXPECT_EQ(result(), "first");
  // Removed and defined again, renamed away: the word finds what is there now.
  ASSERT_EQ(eval("rename zz {}; proc zz {} {return second}"), VEXA_OK);
  ASSERT_EQ(eval("zz"), VEXA_OK);
  EXPECT_EQ(result(), "second");
  ASSERT_EQ(eval("rename zz yy"), VEXA_OK);
  ASSERT_EQ(eval("yy"), VEXA_OK);
  EXPECT_EQ(result(), "second");
  ASSERT_EQ(eval("::yy"), VEXA_OK);
  EXPECT_EQ(result(), "second");
  ASSERT_EQ(eval("aa1"), VEXA_OK);
  EXPECT_EQ(result(), "a1");
}

TEST_F(ReuseFixture, LongWordsAndJoinedPartsKeepEveryCharacter) {
  const std::string long_word(300, 'w');
  ASSERT_EQ(eval("set a " + long_word), VEXA_OK);
  EXPECT_EQ(result(), long_word);
  // Parts joined into one word across the arena's end, then more words after it.
  const std::string part(120, 'p');
  ASSERT_EQ(eval("set b " + part + "; set c \"$b-$b-$b\"; set d [list $c short]"), VEXA_OK);
  EXPECT_EQ(result(), part + "-" + part + "-" + part + " short");
  ASSERT_EQ(eval("set e \"$a$b\""), VEXA_OK);
  EXPECT_EQ(result(), long_word + part);
}

}  // namespace
