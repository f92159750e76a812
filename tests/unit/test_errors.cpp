// The error reporter's printed texts in plain mode, the quiet flag, on_error and
// the recursion guard, vexaSetError, the fault report, the visible printer, and
// the evaluator's trace, call-stack and single-step hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/system/option_commands.h"
#include "incw/stack.h"
#include "interp/errors.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

// Drives the error reporter and the evaluator's debugging hooks with the printed text captured in
// a string. Each test starts from a fresh interpreter with the global switches reset, sets the
// ones it needs, makes a report or evaluates a script, and compares the output, the errorMsg
// variable and the return value. Derived fixtures add a list of traced command names or a scripted
// key reader for the single-step prompt. Switches, quiet flag and call stack are globals that
// outlive the interpreter, so they are reset before and after every test.
struct ErrorsFixture : ::testing::Test {
  vexaInterp interp{};
  std::string out;

  void SetUp() override {
    vexaOptionsResetForTests();
    // Printing is off by default; a test that expects output has to turn on a switch itself.
    opt_verbose = 0;
    suppress_next_error = 0;
    single_step = 0;
    trace_to_log = 0;
    _trace_stack->clear();
    vexaInterpInit(&interp);
    term_capture_begin(&out);
  }
  void TearDown() override {
    term_capture_end();
    // Takes the scripted reader out again, so that a later test does not get its keys.
    vexaSetStepKeyReader(nullptr);
    vexaOptionsResetForTests();
    suppress_next_error = 0;
    single_step = 0;
    trace_to_log = 0;
    _trace_stack->clear();
    while (interp.callframe->vars) {
      // The name is copied because the variable that owns it is destroyed by the unset. Each pass
      // removes the head of the list, until none is left.
      std::string name = interp.callframe->vars->name;
      vexaForceUnset(&interp, name.c_str());
    }
    vexaFreeCommands(&interp);
    free(interp.callframe);
    free(interp.result);
  }

  std::string var(const char *name) {
    vexaVar *v = vexaGetVar(&interp, name, -1);
    return v && v->val ? v->val : "<none>";
  }
  void push_entry(std::vector<const char *> words) {
    // The tracer takes char ** although the words are literals, hence the cast.
    ASSERT_TRUE(vexaTracePush(static_cast<int32_t>(words.size()), const_cast<char **>(words.data())));
  }
};

// ---- What a report prints, by switch ----

struct PrintCase {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // or underscores.
  const char *name;
  int16_t verbose, debug, step;
  int32_t stacktrace;
  const char *message;
  const char *printed;
  // True only when the message itself was printed; a prefix or a bare line end does not count.
  bool text_printed;
};

struct ReportPrinting : ErrorsFixture, ::testing::WithParamInterface<PrintCase> {};

TEST_P(ReportPrinting, PrintsPrefixMessageAndLineEndAsTheSwitchesSay) {
  const PrintCase &c = GetParam();
  opt_verbose = c.verbose;
  debug_flag = c.debug;
  single_step = c.step;
  opt_stacktrace = c.stacktrace;
  // A return of 1 means that no on_error command took the report; with one registered the answer
  // is 0. The "%s" keeps percent signs in a message from being read as a format.
  EXPECT_EQ(vexaReportError(&interp, "%s", c.message), 1);
  EXPECT_EQ(out, c.printed);
  EXPECT_EQ(vexaLastReportPrinted(), c.text_printed);
  // The variable gets the message with its own line ends, even when the switches print nothing.
  EXPECT_EQ(var("errorMsg"), c.message);
}

// The text is followed by a blank, and trailing line ends shrink to one "\r\n"; a lone "\r" stays
// as it is. Stepping puts "Breakpoint " in front, the stack switch "Error: " and a further line
// end. With debug but not verbose, these additions can appear while the message does not.
const PrintCase print_cases[] = {
    {"AllOff", 0, 0, 0, 0, "boom\r\n", "", false},
    {"CrLfEnding", 1, 0, 0, 0, "boom\r\n", "boom \r\n", true},
    {"NoLineEnd", 1, 0, 0, 0, "boom", "boom ", true},
    {"ManyLineEnds", 1, 0, 0, 0, "boom\r\n\n\r\n", "boom \r\n", true},
    {"LoneLf", 1, 0, 0, 0, "boom\n", "boom \r\n", true},
    {"CrWithoutLf", 1, 0, 0, 0, "boom\r", "boom\r ", true},
    {"SingleStep", 1, 0, 1, 0, "boom\r\n", "Breakpoint boom \r\n", true},
    {"StackTrace", 1, 0, 0, 1, "boom\r\n", "Error: boom \r\n\r\n", true},
    {"DebugOnlyPrintsNothing", 0, 1, 0, 0, "boom\r\n", "", false},
    {"DebugWithStepPrefixOnly", 0, 1, 1, 0, "boom\r\n", "Breakpoint ", false},
    {"DebugWithStackTrace", 0, 1, 0, 1, "boom\r\n", "Error: \r\n", false},
};

INSTANTIATE_TEST_SUITE_P(Errors, ReportPrinting, ::testing::ValuesIn(print_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ErrorsFixture, EmptyFormatReturnsOneAndStoresNothing) {
  opt_verbose = 1;
  EXPECT_EQ(vexaReportError(&interp, nullptr), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(var("errorMsg"), "<none>");
}

TEST_F(ErrorsFixture, NullInterpreterPrintsWithoutStoring) {
  opt_verbose = 1;
  // Without an interpreter there is nowhere to store the message, but it is still formatted and
  // printed.
  EXPECT_EQ(vexaReportError(nullptr, "lost %d\r\n", 7), 1);
  EXPECT_EQ(out, "lost 7 \r\n");
  EXPECT_EQ(var("errorMsg"), "<none>");
}

TEST_F(ErrorsFixture, LongMessagesAreCutAt1023Characters) {
  std::string longer(1500, 'x');
  vexaReportError(&interp, "%s", longer.c_str());
  EXPECT_EQ(var("errorMsg"), std::string(1023, 'x'));
}

TEST_F(ErrorsFixture, ReportKeepsSourceLine) {
  _source_line = 4321;
  vexaReportError(&interp, "x");
  EXPECT_EQ(_source_line, 4321);
}

TEST_F(ErrorsFixture, StackListingShowsNewestFirstWithoutTrailingBlanks) {
  opt_verbose = 1;
  opt_stacktrace = 1;
  push_entry({"outer"});
  // The last entry pushed is listed first, after "At:", and older ones follow after "In:".
  // Arguments are braced, so the empty one stays visible as {}.
  push_entry({"inner", "x y", ""});
  vexaReportError(&interp, "boom\r\n");
  EXPECT_EQ(out, "Error: boom \r\n\r\n   At: inner {x y} {}\r\n   In: outer\r\n");
}

// ---- Quiet flag, on_error and the recursion guard ----

TEST_F(ErrorsFixture, QuietFlagSilencesOnlyTheNextReport) {
  opt_verbose = 1;
  suppress_next_error = 1;
  EXPECT_EQ(vexaReportError(&interp, "first\r\n"), 1);
  EXPECT_EQ(out, "");
  // One report uses the flag up, which is why "second" prints. The silenced message was stored all
  // the same.
  EXPECT_EQ(suppress_next_error, 0);
  EXPECT_EQ(var("errorMsg"), "first\r\n");
  EXPECT_EQ(vexaReportError(&interp, "second\r\n"), 1);
  EXPECT_EQ(out, "second \r\n");
}

// Commands are plain functions, so their counts live outside the fixture and each test must set
// them to 0 first.
int on_error_calls = 0;
int inner_report_status = -1;

int count_on_error(vexaInterp *interp, int32_t argc, char **argv, void *) {
  ++on_error_calls;
  // The handler gets no arguments beyond its name; the message is in errorMsg.
  EXPECT_EQ(argc, 1);
  EXPECT_STREQ(argv[0], "on_error");
  // A report made inside the handler must not start the handler again; the guard answers it with 0
  // and prints nothing.
  inner_report_status = vexaReportError(interp, "inside\r\n");
  return VEXA_OK;
}

int faulting_on_error(vexaInterp *, int32_t, char **, void *) { throw VexaFault{"bad pointer?"}; }

TEST_F(ErrorsFixture, OnErrorTakesOverEveryReportAndSilencesItsOwnErrors) {
  opt_verbose = 1;
  on_error_calls = 0;
  vexaRegisterCommand(&interp, "on_error", count_on_error, nullptr, 0);
  EXPECT_EQ(vexaReportError(&interp, "outer\r\n"), 0);
  EXPECT_EQ(vexaReportError(&interp, "again\r\n"), 0);
  EXPECT_EQ(on_error_calls, 2);
  EXPECT_EQ(inner_report_status, 0);
  EXPECT_EQ(out, "");
  // Still "again" and not "inside": the report made within the handler has not replaced the stored
  // message.
  EXPECT_EQ(var("errorMsg"), "again\r\n");
  EXPECT_FALSE(vexaLastReportPrinted());
}

TEST_F(ErrorsFixture, FaultInsideOnErrorIsReportedAndStillHandled) {
  opt_verbose = 1;
  _source_line = 77;
  vexaRegisterCommand(&interp, "on_error", faulting_on_error, nullptr, 0);
  // A handler that throws still counts as having run, so the answer is 1 and the exception does
  // not leave the call.
  EXPECT_EQ(vexaCallOnError(&interp), 1);
  EXPECT_EQ(out, "\r\nException in 'on_error' at line 77 (bad pointer?)\r\n");
  out.clear();
  // The guard must be released after the throw; this later report is taken over as before.
  EXPECT_EQ(vexaReportError(&interp, "x\r\n"), 0);
}

TEST_F(ErrorsFixture, CallOnErrorWithoutTheCommandDoesNothing) { EXPECT_EQ(vexaCallOnError(&interp), 0); }

TEST_F(ErrorsFixture, ErrorVariableOfWrongTypeCannotMakeTheReporterRecurse) {
  opt_verbose = 1;
  set_var(&interp, "errorMsg", "old", nullptr);
  // A constant errorMsg makes the reporter's own store fail, and that failure is itself an error
  // to report. Without a guard the two would call each other endlessly.
  ASSERT_EQ(vexaSetVarType(&interp, "errorMsg", VAR_CONST), 1);
  EXPECT_EQ(vexaReportError(&interp, "boom\r\n"), 1);
  EXPECT_EQ(var("errorMsg"), "old");
  // The store's own complaint is printed plainly, then the report itself.
  EXPECT_NE(out.find("set_var: Bad variable type '::errorMsg'"), std::string::npos) << out;
  // "boom \r\n" is 7 characters, so this demands that the report comes last, after the complaint.
  EXPECT_EQ(out.rfind("boom \r\n"), out.size() - 7) << out;
  EXPECT_EQ(out.find("Error:"), std::string::npos);
  // Under a quiet flag neither the complaint nor the report prints.
  out.clear();
  // One flag has to cover both the complaint and the report, and is cleared only once they are
  // done.
  suppress_next_error = 1;
  EXPECT_EQ(vexaReportError(&interp, "quiet\r\n"), 1);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(vexaLastReportPrinted());
  EXPECT_EQ(suppress_next_error, 0);
}

// ---- vexaSetError and the fault report ----

TEST_F(ErrorsFixture, SetErrorStoresCodeAndCodeText) {
  // The index is the error code, so the order matters: code 1 must give "Syntax error".
  const char *texts[] = {"No error",          "Syntax error",          "Expected integer",
                         "Stack overflow",    "Error calling Velement", "Memory allocation",
                         "Can't unset a struct member", "Error"};
  for (int code = 0; code < 8; ++code) {
    EXPECT_EQ(vexaSetError(&interp, code, "ctx"), 0);
    EXPECT_EQ(var("errorCode"), std::to_string(code));
    EXPECT_EQ(var("errorMsg"), texts[code]);
  }
  EXPECT_EQ(out, "");
}

TEST_F(ErrorsFixture, SetErrorPrintsWithVerboseOrDebugAndNeverCallsOnError) {
  on_error_calls = 0;
  vexaRegisterCommand(&interp, "on_error", count_on_error, nullptr, 0);
  opt_verbose = 1;
  vexaSetError(&interp, 1, "eval: Parse error");
  EXPECT_EQ(out, "eval: Parse error: Syntax error\r\n");
  out.clear();
  opt_verbose = 0;
  // Debug alone is enough here, whereas vexaReportError prints no message without verbose.
  debug_flag = 1;
  vexaSetError(&interp, 3, "deep");
  EXPECT_EQ(out, "deep: Stack overflow\r\n");
  out.clear();
  // An empty context suppresses the line even though debug is still on.
  vexaSetError(&interp, 2, "");
  EXPECT_EQ(out, "");
  EXPECT_EQ(on_error_calls, 0);
}

struct ExceptionCase {
  // Either may be null. Without a place the line number is left out too, and without a detail the
  // parentheses are.
  const char *place, *detail;
  int16_t verbose, debug;
  const char *printed;
};

struct ExceptionReport : ErrorsFixture, ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ExceptionReport, PrintsPlaceLineAndDetail) {
  const ExceptionCase &c = GetParam();
  opt_verbose = c.verbose;
  debug_flag = c.debug;
  _source_line = 1145;
  report_exception(c.place, c.detail);
  EXPECT_EQ(out, c.printed);
}

INSTANTIATE_TEST_SUITE_P(Errors, ExceptionReport,
                         ::testing::Values(ExceptionCase{"vexaEval", "bad pointer?", 1, 0,
                                                         "\r\nException in 'vexaEval' at line 1145 (bad pointer?)\r\n"},
                                           ExceptionCase{"vexaGetVar", "", 0, 1,
                                                         "\r\nException in 'vexaGetVar' at line 1145\r\n"},
                                           ExceptionCase{nullptr, "detail", 1, 0, " (detail)\r\n"},
                                           ExceptionCase{nullptr, nullptr, 1, 0, "\r\n"},
                                           ExceptionCase{"quiet", "x", 0, 0, ""}));

TEST_F(ErrorsFixture, PrintVisibleReplacesControlAndHighBytes) {
  // Seven characters are printed: 7 becomes a blank, 1 and 0xe9 become the given '.', and 127
  // passes unchanged.
  EXPECT_EQ(print_visible('.', "a%cb%cc%c%c", 7, 1, 127, 0xe9), 7);
  EXPECT_EQ(out, "a b.c\x7f.");
  EXPECT_EQ(print_visible('?', "%s", ""), 0);
  EXPECT_EQ(print_visible('?', nullptr), 0);
}

// ---- Call-stack entries ----

TEST_F(ErrorsFixture, StackEntryCutsWordsAt80Characters) {
  std::string word79(79, 'a'), word80(80, 'b'), command(100, 'c');
  push_entry({command.c_str(), word79.c_str(), word80.c_str()});
  // The command name is cut from 100 to 80 characters without a mark. An argument of 79 stays
  // whole, while one that reaches 80 is followed by "...".
  std::string expected = std::string(80, 'c') + " {" + word79 + "} {" + word80 + "...}";
  EXPECT_STREQ(static_cast<const char *>(_trace_stack->top()), expected.c_str());
}

TEST_F(ErrorsFixture, FullStackPushesNothing) {
  for (int k = 0; k < 100; ++k) push_entry({"cmd"});
  const char *words[] = {"extra"};
  // A full stack refuses the entry and says so; a caller must pop only what was really pushed.
  EXPECT_FALSE(vexaTracePush(1, const_cast<char **>(words)));
  EXPECT_EQ(_trace_stack->size(), 100);
  vexaTracePop();
  EXPECT_EQ(_trace_stack->size(), 99);
}

// ---- Hooks through the evaluator ----

int32_t deepest_stack = 0;
// A copy, because the entry itself is gone once the commands have returned.
std::string deepest_top;

// "nest N" runs "nest N-1" until 0, where it records the call stack.
int nest_command(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return VEXA_ERROR;
  int n = atoi(argv[1]);
  if (n == 0) {
    deepest_stack = _trace_stack->size();
    deepest_top = static_cast<const char *>(_trace_stack->top());
    vexaSetResult(interp, "bottom", 0);
    return VEXA_OK;
  }
  std::string inner = "nest " + std::to_string(n - 1);
  // Going through the evaluator again, and not calling itself directly, is what adds a stack entry
  // at each level.
  return vexaEval(interp, inner.c_str(), 0, 0, nullptr);
}

int result_command(vexaInterp *interp, int32_t, char **, void *) { return vexaSetResult(interp, "r", 0); }

int run_command(vexaInterp *interp, int32_t argc, char **argv, void *) {
  return argc < 2 ? VEXA_ERROR : vexaEval(interp, argv[1], 0, 0, nullptr);
}

TEST_F(ErrorsFixture, DeepRecursionKeepsTheOutermostHundredCalls) {
  opt_stacktrace = 1;
  vexaRegisterCommand(&interp, "nest", nest_command, nullptr, 0);
  EXPECT_EQ(vexaEval(&interp, "nest 150", 0, 0, nullptr), VEXA_OK);
  EXPECT_EQ(deepest_stack, 100);
  // From 150 down to 0 there are 151 nested calls but only 100 places. "nest 150" takes the first
  // and "nest 51" the last; deeper calls are not recorded.
  EXPECT_EQ(deepest_top, "nest {51}");
  // The refused calls must not pop either, or the stack would be empty before the outer ones
  // return.
  EXPECT_EQ(_trace_stack->size(), 0);
}

struct TraceFixture : ErrorsFixture {
  // Writable arrays, since the interpreter's name list holds char pointers.
  char star[2] = "*";
  char puts_name[5] = "noop";
  char *names[1] = {nullptr};
  void trace(char *name) {
    names[0] = name;
    interp.trace_names = names;
    interp.trace_count = 1;
    interp.trace_on = 1;
  }
  void TearDown() override {
    // The list belongs to the fixture, so the interpreter lets go of it before the base class
    // cleans up.
    interp.trace_names = nullptr;
    interp.trace_count = 0;
    ErrorsFixture::TearDown();
  }
};

TEST_F(TraceFixture, ExecAndRetnLinesPairUpAcrossNestedCommands) {
  vexaRegisterCommand(&interp, "noop", result_command, nullptr, 0);
  vexaRegisterCommand(&interp, "run", run_command, nullptr, 0);
  // The name "*" traces every command.
  trace(star);
  EXPECT_EQ(vexaEval(&interp, "run {noop {a b} {}}; noop", 0, 0, nullptr), VEXA_OK);
  // Each command takes its number at the start and shows it again on return: run is 0, the noop
  // inside it 1, and the noop after it 2.
  EXPECT_EQ(out,
            "Exec 0 (0)> 'run {noop {a b} {}}'\r\n"
            "Exec 1 (0)> 'noop {a b} {}'\r\n"
            "Retn 1 (0)> 'noop' -> 'r'\r\n"
            "Retn 0 (0)> 'run' -> 'r'\r\n"
            "Exec 2 (0)> 'noop'\r\n"
            "Retn 2 (0)> 'noop' -> 'r'\r\n");
  EXPECT_EQ(interp.trace_line, nullptr);
}

TEST_F(TraceFixture, OnlyNamedCommandsAreTracedAndTheLogModePrintsNothing) {
  trace(puts_name);
  EXPECT_TRUE(vexaIsTraced(&interp, "noop"));
  // The whole name must match, with its case; a shorter beginning is not enough.
  EXPECT_FALSE(vexaIsTraced(&interp, "noo"));
  EXPECT_FALSE(vexaIsTraced(&interp, "NOOP"));
  interp.trace_on = 0;
  EXPECT_FALSE(vexaIsTraced(&interp, "noop"));
  interp.trace_on = 1;
  trace_to_log = 1;
  vexaRegisterCommand(&interp, "noop", result_command, nullptr, 0);
  EXPECT_EQ(vexaEval(&interp, "noop", 0, 0, nullptr), VEXA_OK);
  EXPECT_EQ(out, "");
}

// ---- Single-step prompt ----

std::string pending_keys;

int scripted_key() {
  if (pending_keys.empty()) return 27;  // end of input reads as ESC
  // Through unsigned char a byte above 127 stays positive.
  int key = static_cast<unsigned char>(pending_keys[0]);
  pending_keys.erase(0, 1);
  return key;
}

struct StepFixture : ErrorsFixture {
  char command[5] = "puts";
  char *argv[2] = {command, nullptr};
  void SetUp() override {
    // The base part goes first, because it sets single_step to 0 and would undo the value given
    // below.
    ErrorsFixture::SetUp();
    vexaSetStepKeyReader(scripted_key);
    single_step = 1;
    // This count is the "(3)" at the start of the prompt.
    interp.exec_count = 3;
  }
  int step(const std::string &keys) {
    pending_keys = keys;
    return vexaSingleStep(&interp, 1, argv);
  }
};

const char prompt[] = "(3): Next [puts]  Info Next Trace Resume Vars Watch(OFF) Quit \r\r";

struct KeyCase {
  const char *keys;
  int status;
  int16_t stepping_after;
  // One, plus one for each key that the prompt does not know: "xzn" passes over x and z and so
  // shows three.
  int prompts;
};

struct StepKeys : StepFixture, ::testing::WithParamInterface<KeyCase> {};

TEST_P(StepKeys, KeyDecidesWhetherTheCommandRuns) {
  const KeyCase &c = GetParam();
  EXPECT_EQ(step(c.keys), c.status);
  EXPECT_EQ(single_step, c.stepping_after);
  std::string expected;
  for (int k = 0; k < c.prompts; ++k) expected += prompt;
  EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Errors, StepKeys,
                         ::testing::Values(KeyCase{"n", VEXA_OK, 1, 1}, KeyCase{" ", VEXA_OK, 1, 1},
                                           KeyCase{"N", VEXA_OK, 1, 1}, KeyCase{"xzn", VEXA_OK, 1, 3},
                                           KeyCase{"r", VEXA_OK, 0, 1}, KeyCase{"q", VEXA_STOP, 0, 1},
                                           KeyCase{"\x1b", VEXA_STOP, 0, 1}, KeyCase{"\x03", VEXA_STOP, 0, 1},
                                           KeyCase{"", VEXA_STOP, 0, 1}));

TEST_F(StepFixture, InfoPrintsTheListingAndLeavesTheErrorStateAlone) {
  opt_verbose = 1;
  opt_stacktrace = 1;
  // The listing must appear in spite of the quiet flag and must not use it up; the flag is still 1
  // at the end.
  suppress_next_error = 1;
  set_var(&interp, "errorMsg", "before", nullptr);
  push_entry({"puts", "hi"});
  // "i" prints the listing and asks again; "n" then lets the command run.
  EXPECT_EQ(step("in"), VEXA_OK);
  EXPECT_EQ(out, std::string(prompt) + "Breakpoint stack: \r\n\r\n   At: puts {hi}\r\n" + prompt);
  EXPECT_EQ(var("errorMsg"), "before");
  EXPECT_EQ(suppress_next_error, 1);
}

TEST_F(StepFixture, TracePrintsTheListingThenRuns) {
  opt_verbose = 1;
  // Unlike "i", this key runs the command without a second prompt, and stepping stays on.
  EXPECT_EQ(step("t"), VEXA_OK);
  EXPECT_EQ(out, std::string(prompt) + "Breakpoint stack: \r\n");
  EXPECT_EQ(single_step, 1);
}

TEST_F(StepFixture, WatchKeyTogglesTheWatchList) {
  set_var(&interp, "short", "1", nullptr);
  set_var(&interp, "long", std::string(40, 'v').c_str(), nullptr);
  set_var(&interp, "edge", std::string(38, 'e').c_str(), nullptr);
  char n1[] = "short", n2[] = "long", n3[] = "edge", n4[] = "gone";
  char *watch[] = {n1, n2, n3, n4};
  interp.watch_names = watch;
  interp.watch_count = 4;
  EXPECT_EQ(step("wn"), VEXA_OK);
  EXPECT_EQ(interp.watch_on, 1);
  // A value of 38 characters is shown whole, while one of 40 is cut to 34 with the dots after the
  // closing quote. A name without a variable is called out of scope.
  std::string watched = std::string("Watch: 'short'->'1'\r\n") + "Watch: 'long'->'" + std::string(34, 'v') +
                        "'...\r\n" + "Watch: 'edge'->'" + std::string(38, 'e') + "'\r\n" +
                        "Watch: 'gone' is out of scope \r\n";
  // A second blank follows "Watch(ON)", so that this prompt is as wide as the one with OFF.
  std::string on_prompt = "(3): Next [puts]  Info Next Trace Resume Vars Watch(ON)  Quit \r\r";
  EXPECT_EQ(out, std::string(prompt) + watched + on_prompt);
  // The list is a local array, so the interpreter must drop it before the test returns.
  interp.watch_names = nullptr;
  interp.watch_count = 0;
}

TEST_F(StepFixture, NotSteppingRunsAtOnce) {
  single_step = 0;
  // A prompt would have read "q" and stopped; VEXA_OK shows that the key was not used.
  EXPECT_EQ(step("q"), VEXA_OK);
  EXPECT_EQ(out, "");
}

TEST_F(StepFixture, StopFromThePromptEndsTheEvaluationAndPopsItsEntry) {
  opt_stacktrace = 1;
  vexaRegisterCommand(&interp, "noop", result_command, nullptr, 0);
  // Set directly, because here the evaluator itself calls the prompt.
  pending_keys = "q";
  EXPECT_EQ(vexaEval(&interp, "noop; noop", 0, 0, nullptr), VEXA_STOP);
  // The entry pushed for the stopped command has to be removed as well, although the command did
  // not run.
  EXPECT_EQ(_trace_stack->size(), 0);
  EXPECT_EQ(single_step, 0);
}

}  // namespace
