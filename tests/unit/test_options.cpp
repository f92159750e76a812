// The option switches and their commands run as scripts: the option table's
// exact layout, the option words and requests, save slots, and the commands
// autoexec, debug, escape and unescape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/option_commands.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

// Runs short scripts through an interpreter and checks what they leave behind: the result text,
// the captured console output and the option globals. The fixture registers the five commands on a
// newly set up interpreter for each test and sends console output to a string. The option globals
// and their save slots outlive an interpreter, so they are reset before and after each test to
// keep one test's settings out of the next. Two case tables cover results and printed text; the
// single tests cover effects that span several calls or need a global set by hand.
struct OptionsFixture : ::testing::Test {
  vexaInterp interp{};
  std::string out;

  void SetUp() override {
    vexaOptionsResetForTests();
    vexaInterpInit(&interp);
    vexaRegisterCommand(&interp, "option", vexaCommandOption, nullptr, 0);
    vexaRegisterCommand(&interp, "autoexec", vexaCommandAutoexec, nullptr, 0);
    vexaRegisterCommand(&interp, "debug", vexaCommandDebug, nullptr, 0);
    vexaRegisterCommand(&interp, "escape", vexaCommandEscape, nullptr, 0);
    vexaRegisterCommand(&interp, "unescape", vexaCommandUnescape, nullptr, 0);
    // The console holds a pointer to out from here on, so TearDown has to end the capture before
    // the fixture and its string are destroyed.
    term_capture_begin(&out);
  }
  void TearDown() override {
    term_capture_end();
    vexaOptionsResetForTests();
    // Takes the head of the list again on each pass, since unsetting a variable unlinks it. The
    // name is copied first because it belongs to the variable that is being removed.
    while (interp.callframe->vars) {
      std::string name = interp.callframe->vars->name;
      vexaForceUnset(&interp, name.c_str());
    }
    vexaFreeCommands(&interp);
    free(interp.callframe);
    free(interp.result);
  }
  int run(const char *script) { return vexaEval(&interp, script, 0, 0, nullptr); }
  std::string result() { return vexaResultText(&interp); }
};

// The text is compared byte for byte: the dashed rule ends in a bare newline while the other lines
// end in CR LF. Showing the table leaves the result empty.
TEST_F(OptionsFixture, TableAtTheDefaults) {
  EXPECT_EQ(run("option"), VEXA_OK);
  EXPECT_EQ(out,
            "Option Settings:\r\n\r\n"
            "Subcommand    Arg  Comment\r\n"
            "---------------------------------------------------------------------------\n"
            "autoexec       on: Autoexec unknown (disables CLI C-like escapes if ON)\r\n"
            "echo          off: Echo command and error results\r\n"
            "escape         on: C-like escapes. (Disabled in CLI by autoexec ON)\r\n"
            "expression    off: Flow control uses [eval]\r\n"
            "preprocessor   on: Macro preprocessor\r\n"
            "stacktrace    off: Debug stack trace\r\n"
            "breakpoint    off: Debugging Breakpoints\r\n");
  EXPECT_EQ(result(), "");
}

// The echo row follows opt_echo alone, so it reads on here although opt_verbose is 0. The
// stacktrace row is on without being asked for, because turning breakpoint on switches it on too.
TEST_F(OptionsFixture, TableShowsEchoAloneAndTheExpressionMode) {
  opt_echo = 1;
  opt_verbose = 0;
  run("option expression on; option autoexec off; option preprocessor off; option breakpoint on");
  // Drops whatever the setup commands printed, so that the searches below see only the table.
  out.clear();
  run("option");
  EXPECT_NE(out.find("autoexec      off: "), std::string::npos) << out;
  EXPECT_NE(out.find("echo           on: "), std::string::npos) << out;
  EXPECT_NE(out.find("expression     on: Flow control uses [expr]\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("preprocessor  off: "), std::string::npos) << out;
  EXPECT_NE(out.find("stacktrace     on: "), std::string::npos) << out;
  EXPECT_NE(out.find("breakpoint     on: "), std::string::npos) << out;
}

// One script per case; the last command's result and the evaluation's status.
struct ScriptCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char *name;
  const char *script;
  int status;
  // What the interpreter holds after the whole script. A command that sets no result leaves an
  // earlier one standing: "option autoexec; option autoexec off" still gives ON from the first
  // command.
  const char *result;
};

// Deriving from the fixture gives each case its own interpreter and default options, so the cases
// don't depend on their order.
struct OptionScripts : OptionsFixture, ::testing::WithParamInterface<ScriptCase> {};

TEST_P(OptionScripts, GiveTheirResult) {
  const ScriptCase &c = GetParam();
  EXPECT_EQ(run(c.script), c.status) << c.script;
  EXPECT_EQ(result(), c.result) << c.script;
}

// Each option has one save slot, not a stack. In SecondPushOverwrites the first push saves on, the
// second saves off over it, and the pop therefore gives OFF. The slot is already filled by the
// first option call, before that call's own change, which is why "on; pop" without a push ends at
// OFF. In PushBeatsPop the push saves on and the pop in the same call is ignored, so the later pop
// gives ON. The braces in the escape cases keep the parser from substituting $c and [d] before the
// command sees them.
const ScriptCase option_cases[] = {
    {"AutoexecStartsOn", "option autoexec", 0, "ON"},
    {"ExpressionStartsOff", "option expression", 0, "OFF"},
    {"EchoStartsOff", "option echo", 0, "OFF"},
    {"EscapeStartsOn", "option escape", 0, "ON"},
    {"PreprocessorStartsOn", "option preprocessor", 0, "ON"},
    {"StacktraceStartsOff", "option stacktrace", 0, "OFF"},
    {"BreakpointStartsOff", "option breakpoint", 0, "OFF"},
    {"EscapeOnTurnsAutoexecOff", "option escape on; option autoexec", 0, "OFF"},
    {"AutoexecOnLeavesEscape", "option escape off; option autoexec on; option escape", 0, "OFF"},
    {"WordsInAnyCase", "option AUTOEXEC OFF; option Autoexec", 0, "OFF"},
    {"ChangeLeavesTheResult", "option autoexec; option autoexec off", 0, "ON"},
    {"ExpressionOnMeansExpr", "option expression on; option expression", 0, "ON"},
    {"OnBeatsOff", "option stacktrace off on; option stacktrace", 0, "ON"},
    {"PushBeatsPop", "option stacktrace on; option stacktrace push pop off; option stacktrace pop; "
                     "option stacktrace",
     0, "ON"},
    {"PopRestoresPush", "option stacktrace push; option stacktrace on; option stacktrace pop; option stacktrace", 0,
     "OFF"},
    {"SecondPushOverwrites", "option stacktrace on; option stacktrace push; option stacktrace off; "
                             "option stacktrace push; option stacktrace on; option stacktrace pop; option stacktrace",
     0, "OFF"},
    {"PopBeforePushRestoresFirstCall", "option stacktrace on; option stacktrace pop; option stacktrace", 0, "OFF"},
    {"ExpressionSlotKeepsTheMode", "option expression push; option expression on; option expression pop; "
                                   "option expression",
     0, "OFF"},
    {"BreakpointResetTurnsItOn", "option breakpoint reset; option breakpoint", 0, "ON"},
    {"BreakpointResetThenOff", "option breakpoint reset off; option breakpoint", 0, "OFF"},
    {"PreprocessorResetStillAppliesOff", "option preprocessor reset off; option preprocessor", 0, "OFF"},
    {"AutoexecResetIgnoresOff", "option autoexec reset off; option autoexec", 0, "ON"},
    {"OtherWordsIgnored", "option stacktrace maybe; option stacktrace", 0, "OFF"},
    {"UnknownOption", "option on", 1, "option: Unknown option 'on'\r\n"},
    {"AutoexecShowsOnly", "autoexec", 0, ""},
    {"AutoexecYesTurnsItOff", "autoexec yes; option autoexec", 0, "OFF"},
    {"AutoexecOnAnyCase", "autoexec off; autoexec oN; option autoexec", 0, "ON"},
    {"AutoexecTwoWordsShowOnly", "autoexec off extra; option autoexec", 0, "ON"},
    {"DebugStartsOff", "debug", 0, "0"},
    {"DebugLowerCaseChangesNothing", "debug on", 0, "0"},
    {"DebugOn", "debug ON", 0, "1"},
    {"DebugPrintLeavesResult", "option autoexec; debug print x", 0, "ON"},
    {"EscapeText", "escape {a\\b$c[d]{e}}", 0, "a\\\\b\\$c\\[d\\]\\{e\\}"},
    {"EscapeEmpty", "escape {}", 0, ""},
    {"UnescapeText", "unescape {a\\tb\\\\c\\$}", 0, "a\tb\\c$"},
    {"UnescapeEmpty", "unescape {}", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Options, OptionScripts, ::testing::ValuesIn(option_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The printed line has a space before its line end, while the text kept in errorMsg has none, so
// the two are checked separately.
TEST_F(OptionsFixture, UnknownOptionIsReportedWithoutLevelSuffix) {
  EXPECT_EQ(run("option on"), VEXA_ERROR);
  EXPECT_EQ(out, "option: Unknown option 'on' \r\n");
  vexaVar *msg = vexaGetVar(&interp, "errorMsg", -1);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg->val, "option: Unknown option 'on'\r\n");
}

// The bare table call saves stacktrace as 1, so the first pop brings 1 back. The global is then
// cleared by hand and popped again: had that call filled the slot anew, it would have saved 0 and
// the last check would see 0.
TEST_F(OptionsFixture, SlotsAreFilledByTheFirstCallEvenTheBareTable) {
  opt_stacktrace = 1;
  run("option");
  opt_stacktrace = 0;
  run("option stacktrace pop");
  EXPECT_EQ(opt_stacktrace, 1);
  opt_stacktrace = 0;
  run("option stacktrace pop");
  EXPECT_EQ(opt_stacktrace, 1);  // filled once only
}

// Echo and stacktrace can still be switched off while breakpoint is on. They come back with the
// next "option breakpoint", even one that only asks for the state, and verbose is left alone by
// it.
TEST_F(OptionsFixture, BreakpointKeepsEchoAndStacktraceOn) {
  run("option breakpoint on");
  EXPECT_EQ(opt_echo, 1);
  EXPECT_EQ(opt_stacktrace, 1);
  run("option echo off; option stacktrace off");
  EXPECT_EQ(opt_echo, 0);
  EXPECT_EQ(opt_verbose, 0);
  run("option breakpoint");
  EXPECT_EQ(opt_echo, 1);
  EXPECT_EQ(opt_stacktrace, 1);
  EXPECT_EQ(opt_verbose, 0);
}

// Push saves echo as 0, and "on" then sets echo and verbose to 1. Pop puts back echo only, so
// verbose stays 1 until "off" clears both.
TEST_F(OptionsFixture, EchoSwitchesVerboseButItsSlotHoldsEchoAlone) {
  run("option echo push; option echo on");
  EXPECT_EQ(opt_echo, 1);
  EXPECT_EQ(opt_verbose, 1);
  run("option echo pop");
  EXPECT_EQ(opt_echo, 0);
  EXPECT_EQ(opt_verbose, 1);
  run("option echo off");
  EXPECT_EQ(opt_verbose, 0);
  run("option echo");
  EXPECT_EQ(result(), "OFF");
  opt_echo = 1;
  run("option echo");
  EXPECT_EQ(result(), "OFF");  // ON needs verbose as well
}

// A reset with no on or off keeps stacktrace and echo as they were and doesn't touch autoexec. For
// escape it acts like "escape on", which also clears autoexec.
TEST_F(OptionsFixture, ResetWithoutSettingsKeepsValuesAndEscapeResetTurnsAutoexecOff) {
  run("option stacktrace on; option stacktrace reset; option echo on; option echo reset");
  EXPECT_EQ(opt_stacktrace, 1);
  EXPECT_EQ(opt_echo, 1);
  EXPECT_EQ(opt_autoexec, 1);
  run("option escape reset");
  EXPECT_EQ(opt_escape, 1);
  EXPECT_EQ(opt_autoexec, 0);
}

struct DebugCase {
  const char *name;
  const char *script;
  // All the output of the script, not just that of its last command.
  const char *printed;
  int16_t flag_after;
};

struct DebugCommand : OptionsFixture, ::testing::WithParamInterface<DebugCase> {};

TEST_P(DebugCommand, PrintsAndSwitches) {
  const DebugCase &c = GetParam();
  EXPECT_EQ(run(c.script), VEXA_OK);
  EXPECT_EQ(out, c.printed);
  EXPECT_EQ(debug_flag, c.flag_after);
}

// Only upper-case ON and OFF switch the flag, and the last one wins. The words after print are
// scanned as well: "debug ON; debug print OFF" prints OFF and leaves the flag at 0. A word that is
// neither a switch, -quiet nor a leading print gets the status line. The cases count on debug_flag
// being 0 at the start.
const DebugCase debug_cases[] = {
    {"StatusLine", "debug", "Debug is OFF\r\n", 0},
    {"LowerCaseOnShowsStatus", "debug on", "Debug is OFF\r\n", 0},
    {"OnIsQuiet", "debug ON", "", 1},
    {"OnThenStatus", "debug ON; debug", "Debug is ON\r\n", 1},
    {"QuietWord", "debug -quiet", "", 0},
    {"LastWordWins", "debug ON OFF", "", 0},
    {"PrintUnescapes", "debug print {a\\tb}", "a\tb\r\n", 0},
    {"PrintEmpty", "debug print", "\r\n", 0},
    {"PrintWithFlagOff", "debug OFF; debug print hi", "hi\r\n", 0},
    {"PrintOffClearsFlag", "debug ON; debug print OFF", "OFF\r\n", 0},
    {"PrintIsNotFirstWordElsewhere", "debug x print", "Debug is OFF\r\n", 0},
    {"AutoexecStatus", "autoexec; autoexec off extra", "Autoexec is ON\r\nAutoexec is ON\r\n", 0},
    {"AutoexecStatusOff", "autoexec off; autoexec", "Autoexec is OFF\r\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Options, DebugCommand, ::testing::ValuesIn(debug_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// opt_ndebug suppresses the whole line, its line end included. With opt_escape at 0 the backslash
// and the t are printed as two characters instead of a tab.
TEST_F(OptionsFixture, DebugPrintIsSilencedByNdebugAndKeepsEscapesWhenEscapeIsOff) {
  opt_ndebug = 1;
  run("debug print x");
  EXPECT_EQ(out, "");
  opt_ndebug = 0;
  opt_escape = 0;
  run("debug print {a\\tb}");
  EXPECT_EQ(out, "a\\tb\r\n");
}

// The count in the message includes the command word, so "unescape a b" is reported as 3.
TEST_F(OptionsFixture, EscapeAndUnescapeNeedExactlyOneArgument) {
  EXPECT_EQ(run("escape"), 6);
  EXPECT_EQ(run("unescape a b"), 6);
  EXPECT_NE(out.find("Wrong number of args (3) for 'unescape'"), std::string::npos) << out;
}

}  // namespace
