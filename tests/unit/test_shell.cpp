// The shell's program commands on real files (load, run, util), the result
// command's unknown code, and interactive sessions on a pseudo-terminal: status
// lines, line editing with the history file, and late cursor answers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "commands/system/option_commands.h"
#include "commands/system/shell.h"
#include "incw/console.h"
#include "interp/host.h"
#include "interp/lifecycle.h"
#include "pty_session.h"
#include "tests/unit/command_fixtures.h"

namespace {

// Drives the shell from two sides. The program commands are evaluated as script text and judged by
// return code, captured output and the shared globals program_loaded, loaded_program, script_path
// and script_running. The terminal tests run cli on a pseudo-terminal and read back the variables
// the typed lines have set, because the screen also holds echo and redrawing. The shell's state
// outlives an interpreter, so the terminal tests reset it before and after a session.
struct ShellTest : ProgramFolderTest {
  ShellTest() : ProgramFolderTest("shell_test") {}
  std::string var(const std::string &name) {
    EXPECT_EQ(eval("set " + name), 0) << name;
    return result();
  }
};

// argc is 3 because the path counts as argv(0), ahead of one and $two; argv0 holds the path as
// well. The variable stale is planted beforehand to show that run clears the globals.
TEST_F(ShellTest, RunSetsFreshArgumentsAndEvaluatesTheProgram) {
  std::string path = write_file("prog.tcl", "set ::seen [list $argc $argv0 $argv(0) $argv(1) $argv(2)]\r\n");
  set_var(&interp, "stale", "gone", nullptr);
  ASSERT_EQ(eval("run {" + path + "} one {$two}"), 0);
  EXPECT_EQ(var("seen"), "3 " + path + " " + path + " one \\$two");
  EXPECT_NE(eval("set stale"), 0) << "run clears the global variables first";
  EXPECT_EQ(output.find("Loaded"), std::string::npos) << "run loads quietly";
  EXPECT_EQ(script_running, 0);
  // A second run without a file runs the same program with no arguments.
  ASSERT_EQ(eval("run"), 0);
  // Nothing of the first run's arguments may survive: argc is 0, argv0 exists but is empty, and
  // argv(0) does not exist at all.
  EXPECT_EQ(var("argc"), "0");
  EXPECT_EQ(var("argv0"), "");
  EXPECT_NE(eval("set argv(0)"), 0);
}

// The program's failure shows just in the output, not in run's code. script_running must fall back
// to 0 on this way out too, or later run and load commands would be refused as nested.
TEST_F(ShellTest, RunPrintsTheResultOfAFailingProgramAndStillAnswersZero) {
  std::string path = write_file("bad.tcl", "error {went wrong}");
  EXPECT_EQ(eval("run " + path), 0);
  EXPECT_NE(output.find("went wrong\r\n"), std::string::npos) << output;
  EXPECT_EQ(script_running, 0);
}

// The nested commands are wrapped in catch, so their refusals end up as 1 in ::a and ::b while the
// outer run still answers 0. The messages are printed even though the errors are caught.
TEST_F(ShellTest, LoadAndRunAreRefusedWhileAProgramRuns) {
  std::string path = write_file("nested.tcl",
                                "set ::a [catch {run} ::ma]\n"
                                "set ::b [catch {load} ::mb]\n");
  ASSERT_EQ(eval("run " + path), 0);
  EXPECT_EQ(var("a"), "1");
  EXPECT_EQ(var("b"), "1");
  EXPECT_NE(output.find("run: A script is running. [run] is blocked. [run] is a CLI command"), std::string::npos)
      << output;
  EXPECT_NE(output.find("load: Command is only available from the CLI at level 0 in root"), std::string::npos)
      << output;
}

// The loaded text is 6 bytes of "set v " plus 1230 x, which is 1236 and prints as 1,236. The five
// blank characters at the end are trimmed before counting; with them it would be 1,241.
TEST_F(ShellTest, LoadAddsTheExtensionTrimsTheEndAndGroupsTheLength) {
  std::string body(1230, 'x');
  std::string path = write_file("big.tcl", "set v " + body + " \r\n\t\n");
  // Cuts off the four characters of .tcl, which load has to add again.
  std::string without_extension = path.substr(0, path.size() - 4);
  ASSERT_EQ(eval("load {" + without_extension + "}"), 0);
  EXPECT_NE(output.find("Loaded " + path + " OK 1,236 byte(s)\r\n"), std::string::npos) << output;
  EXPECT_EQ(program_loaded, 1);
  ASSERT_EQ(eval("util -source"), 0);
  EXPECT_EQ(result(), "set v " + body);
  ASSERT_EQ(eval("util -scriptname"), 0);
  EXPECT_EQ(result(), path);
  output.clear();
  // Without a name, load reports the current program and loads nothing.
  ASSERT_EQ(eval("load"), 0);
  EXPECT_EQ(output, path + " - 1,236 byte(s)\r\n");
}

TEST_F(ShellTest, LoadReadsANameWithAnExtensionAsGiven) {
  std::string path = write_file("prog.txt", "set q 1");
  // A decoy: if .tcl were added to a name that already has an extension, this file would be loaded
  // and the text would be set q 2.
  write_file("prog.txt.tcl", "set q 2");
  ASSERT_EQ(eval("load {" + path + "} -quiet"), 0);
  EXPECT_STREQ(loaded_program, "set q 1");
  EXPECT_EQ(output, "");
}

// With -other the text goes to the variable and is not kept as a program, so the following run
// finds nothing and answers 1. The line break inside the text stays; those at its end are trimmed.
TEST_F(ShellTest, LoadIntoAVariableLeavesNoProgramLoaded) {
  std::string path = write_file("text.tcl", "line one\nline two\n\n");
  ASSERT_EQ(eval("load {" + path + "} -quiet -other text"), 0);
  EXPECT_EQ(var("text"), "line one\nline two");
  EXPECT_EQ(output, "");
  EXPECT_EQ(program_loaded, 0);
  EXPECT_EQ(loaded_program, nullptr);
  EXPECT_EQ(eval("run"), 1);
  EXPECT_EQ(output, "No script loaded\r\n");
}

TEST_F(ShellTest, LoadOfAnEmptyFileIsAnError) {
  std::string path = write_file("empty.tcl", "");
  EXPECT_EQ(eval("load {" + path + "}"), 1);
  EXPECT_NE(output.find("Error reading source file"), std::string::npos) << output;
  // A failed load must leave neither a program nor a path behind, or a later run would work on a
  // half-loaded script.
  EXPECT_EQ(loaded_program, nullptr);
  EXPECT_STREQ(script_path, "");
}

TEST_F(ShellTest, LoadClearReleasesTheProgram) {
  std::string path = write_file("prog.tcl", "set q 1");
  ASSERT_EQ(eval("load {" + path + "} -quiet"), 0);
  ASSERT_EQ(eval("load -clear"), 0);
  EXPECT_EQ(loaded_program, nullptr);
  output.clear();
  // Having nothing loaded is no error for load, which answers 0, while run answers 1 with the same
  // message.
  ASSERT_EQ(eval("load"), 0);
  EXPECT_EQ(output, "No script loaded\r\n");
}

TEST_F(ShellTest, ResultRefusesAnUnknownCode) {
  interp.last_code = 42;
  char word[] = "result";
  char *argv[] = {word};
  // The handler is called directly, so no evaluation comes between setting last_code and reading
  // it. The word is a char array because argv takes writable strings.
  EXPECT_EQ(vexaCommandResult(&interp, 1, argv, nullptr), 1);
  EXPECT_EQ(result(), "");
  EXPECT_NE(output.find("result: Unknown error code 42 at level 0 in root"), std::string::npos) << output;
}

TEST_F(ShellTest, PromptExpandsTheTemplateTokens) {
  interp.exec_count = 17;
  // Token by token: $C opens the bracket, $H is the host text box, $F closes the bracket, $s is a
  // blank, $k is exec_count 17, and $L and $g are < and >. An empty template gives the default
  // prompt below.
  char *text = vexaExpandPrompt(&interp, "box", "$C$H$F$s$k$L$g");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "(box) 17<>");
  // The expanded text belongs to the caller, who releases it with free.
  free(text);
  text = vexaExpandPrompt(&interp, "", "");
  EXPECT_STREQ(text, "Vexa> ");
  free(text);
}

TEST(ShellTitle, ConsoleTitleNamesTheScriptOrNoFile) {
  char title[256];
  set_console_title(nullptr);
  console_get_title(title, sizeof title);
  std::string text = title;
  EXPECT_EQ(text.rfind("Vexa ", 0), 0u) << text;
  // Twelve characters: three for " - " and nine for <No file>.
  EXPECT_EQ(text.substr(text.size() - 12), " - <No file>") << text;
  std::string name(80, 'a');
  set_console_title((name + std::string(20, 'b')).c_str());
  console_get_title(title, sizeof title);
  text = title;
  // The name given is 100 characters long and its first 80 are kept, so the tail is 3 + 80 = 83
  // characters and none of the b's remain.
  EXPECT_EQ(text.substr(text.size() - 83), " - " + name) << text;
  console_reset_title();
}

using ShellTerminal = pty_test::TerminalEnvironment;

TEST_F(ShellTerminal, CliSessionPrintsStatusLinesAndEndsOnExit) {
  vexaOptionsResetForTests();
  vexaShellResetForTests();
  InterpFixture fixture;
  vexaCreateInterp(&fixture.interp);
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  strcpy(prompt_template, "vx$g");
  // Typed in one go before cli starts, so the session reads its lines from what the terminal
  // already holds. The prompt template vx$g shows as "vx> ".
  pty.type("set a 41\nerror boom\n\nset b {x\\ny}\nset c 7\nexit\n");
  int status = -1;
  // Taken before the session because cli runs with backslash escapes off and has to put the option
  // back when it ends.
  int16_t escape_before = opt_escape;
  pty.run([&] { status = vexaEval(&fixture.interp, "cli", 0, 0, nullptr); });
  std::string screen = pty.received();
  release_test_interp(&fixture.interp);
  vexaShellResetForTests();
  EXPECT_EQ(status, 1) << "the last non-empty result was 7";
  EXPECT_EQ(opt_escape, escape_before);
  size_t ok = screen.find("[0:ok]\r\n");
  size_t error = screen.find("[1:error]\r\n");
  ASSERT_NE(ok, std::string::npos) << screen;
  ASSERT_NE(error, std::string::npos) << screen;
  EXPECT_LT(ok, error);
  EXPECT_NE(screen.find("vx> "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Note: Backslash escapes are disabled in the CLI with autoexec ON + escape OFF"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("[5:exit]"), std::string::npos) << "no status line for the line that ends the shell";
}

// A cli session on a pseudo-terminal with a settings folder of its own, and so a
// history file of its own.
struct ShellLineEditing : pty_test::TerminalEnvironment {
  std::filesystem::path data;
  std::string old_data;
  // Tells a variable that was unset from one that was set, so TearDown can restore either state.
  bool had_data = false;
  InterpFixture fixture;

  void SetUp() override {
    TerminalEnvironment::SetUp();
    if (const char *d = getenv("XDG_DATA_HOME")) had_data = true, old_data = d;
    std::string pattern = (std::filesystem::temp_directory_path() / "shell_history_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the folder's real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data = pattern;
    std::filesystem::create_directories(data / "driftglow");
    // Must be set before cli looks for its history file; otherwise the session would read and
    // rewrite the history of whoever runs the tests.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    vexaOptionsResetForTests();
    vexaShellResetForTests();
    vexaInterpInit(&fixture.interp);
    vexaRegisterCoreCommands(&fixture.interp, 0);
    strcpy(prompt_template, "vx$g");
  }
  void TearDown() override {
    release_test_interp(&fixture.interp);
    vexaShellResetForTests();
    if (had_data)
      setenv("XDG_DATA_HOME", old_data.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    // The overload with an error code does not throw, so a failed removal cannot keep the base
    // class's TearDown from running.
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    TerminalEnvironment::TearDown();
  }

  std::string history_path() const { return (data / "driftglow" / "history").string(); }
  // A missing file gives an empty list, since the stream then fails on the first read.
  std::vector<std::string> history_lines() const {
    std::ifstream in(history_path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string var(const std::string &name) {
    EXPECT_EQ(vexaEval(&fixture.interp, ("set ::" + name).c_str(), 0, 0, nullptr), 0) << name;
    return vexaResultText(&fixture.interp);
  }

  // Runs cli and types each entry of lines while the editor waits for it: after
  // the status lines of the lines before, with the terminal out of line mode, so
  // the terminal's own line editing never takes a key. Before starts the body.
  // Answers what the terminal showed.
  std::string session(const std::vector<std::string> &lines, pty_test::PtySession &pty,
                      const std::function<void()> &before = nullptr) {
    // Typing needs its own thread because the cli evaluation below does not return until exit is
    // read.
    std::thread typist([&] {
      static const std::regex status_line(R"(\[\d+:[a-z]+\]\r)");
      for (size_t i = 0; i < lines.size(); i++) {
        // Each line gets ten seconds. After that it is typed anyway, so a missing status line ends
        // in a failed check on the variables and not in endless waiting here.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
          std::string shown;
          {
            // The output grows while this thread reads it, so it is copied under the lock and
            // searched after the lock is released.
            std::lock_guard<std::mutex> guard(pty.lock);
            shown = pty.output;
          }
          auto found = std::sregex_iterator(shown.begin(), shown.end(), status_line);
          size_t done = static_cast<size_t>(std::distance(found, std::sregex_iterator()));
          termios settings{};
          // With ICANON off the editor reads key by key. Typing earlier would let the terminal
          // swallow keys such as Backspace or echo the escape sequences itself.
          bool editing = tcgetattr(pty.slave, &settings) == 0 && !(settings.c_lflag & ICANON);
          // Entry i needs i status lines on the screen: none for the first, where the prompt and
          // the terminal mode decide alone, and two for the third.
          if (done >= i && editing && shown.find("vx> ") != std::string::npos) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pty.type(lines[i]);
      }
    });
    pty.run([&] {
      // Runs on the pseudo-terminal but ahead of cli, which is what the late-answer test needs.
      if (before) before();
      vexaEval(&fixture.interp, "cli", 0, 0, nullptr);
    });
    typist.join();
    return pty.received();
  }
};

// From 0, the first line makes ::n 1, and Up with Enter makes it 2. Four lines run but the file
// gets two: the repeat is folded into its neighbour and the one with a leading blank is skipped.
TEST_F(ShellLineEditing, UpAndEnterRunTheLineAgainAndTheHistoryFileKeepsIt) {
  set_var(&fixture.interp, "::n", "0", nullptr);
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  std::string screen = session({"incr ::n\r", "\x1b[A\r", " set ::hidden 1\r", "exit\r"}, pty);
  EXPECT_EQ(var("n"), "2") << screen;
  EXPECT_EQ(var("hidden"), "1") << screen;
  EXPECT_EQ(history_lines(), (std::vector<std::string>{"incr ::n", "exit"}))
      << "a line run twice in a row is kept once; one typed with a leading blank is not kept";
  struct stat info{};
  ASSERT_EQ(stat(history_path().c_str(), &info), 0);
  // The history may hold anything that was typed, so the file is readable and writable by its
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ShellLineEditing, AnEditedLineIsCutAtTheShellsLimit) {
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  session({"set ::long " + std::string(5000, 'x') + "\r", "exit\r"}, pty);
  // "set ::long " takes 11 of the 4094 bytes, so 4083 of the 5000 x's arrive; the line end makes
  // 4095.
  EXPECT_EQ(var("long"), std::string(4094 - strlen("set ::long "), 'x')) << "4095 bytes with the line end";
}

TEST_F(ShellLineEditing, APromptOfSeveralLinesShowsEveryLine) {
  // $_ breaks the line. Only the last part, "vx> ", is what session waits for, so the template
  // must still end with it.
  strcpy(prompt_template, "top$_vx$g");
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  std::string screen = session({"set ::p 1\r", "exit\r"}, pty);
  EXPECT_EQ(var("p"), "1");
  EXPECT_NE(screen.find("top\nvx> set ::p 1"), std::string::npos) << ::testing::PrintToString(screen);
}

// One typed line with the variable it should set. The rows share one session and one history, so
// their order matters where a row uses Up or Ctrl-R.
struct EditCase {
  const char *keys;
  const char *variable;  // null: the line only prepares a later one
  const char *value;
};

// In r5 two Lefts put the cursor between b and c of abcd; Backspace takes the b and Delete the c,
// leaving ad. In r6 three Ups go through three and two to one, and Down returns to two. In r7 the
// search text "r7 fi" fits the first line but not the newer second one.
TEST_F(ShellLineEditing, EditingKeysChangeTheLineBeforeItRuns) {
  const EditCase cases[] = {
      {"set r1 abc\x1b[D\x1b[DX\r", "r1", "aXbc"},                  // Left, Left, insert
      {"set r2 ab\x1b[D\x1b[D\x1b[CX\r", "r2", "aXb"},             // Right
      {"et r3 mid\x1b[Hs\x1b[F!\r", "r3", "mid!"},                 // Home, End
      {"et r4 x\x1bOHs\x1bOF!\r", "r4", "x!"},                     // Home, End in keypad form
      {"set r5 abcd\x1b[D\x1b[D\x7f\x1b[3~\r", "r5", "ad"},        // Backspace, Delete
      {"set r6 one\r", nullptr, nullptr},                            // Up, Up, Down
      {"set r6 two\r", nullptr, nullptr},
      {"set r6 three\r", nullptr, nullptr},
      {"\x1b[A\x1b[A\x1b[A\x1b[B\r", "r6", "two"},
      {"set r7 first\r", nullptr, nullptr},                          // Ctrl-R
      {"set r7 second\r", nullptr, nullptr},
      {"\x12r7 fi\r", "r7", "first"},
  };
  std::vector<std::string> lines;
  for (const EditCase &c : cases) lines.push_back(c.keys);
  lines.push_back("exit\r");
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  std::string screen = session(lines, pty);
  for (const EditCase &c : cases) {
    if (!c.variable) continue;
    EXPECT_EQ(var(c.variable), c.value) << c.keys << "\n" << screen;
  }
}

// The file starts with 1000 lines. Up and Enter repeats the newest one, which is not stored again;
// fresh and exit make 1002, so old0 and old1 drop out and old2 comes first.
TEST_F(ShellLineEditing, HistoryComesFromTheFileAndKeepsItsLastThousandLines) {
  {
    std::ofstream out(history_path());
    for (int i = 0; i < 999; i++) out << "set old" << i << " x\n";
    out << "set ::recalled yes\n";
  }
  // Loosened on purpose, so that the 0600 at the end shows the shell tightening a file it did not
  // create.
  chmod(history_path().c_str(), 0644);
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  std::string screen = session({"\x1b[A\r", "set ::fresh 1\r", "exit\r"}, pty);
  EXPECT_EQ(var("recalled"), "yes") << "Up recalls the newest line of the file\n" << screen;
  std::vector<std::string> lines = history_lines();
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines[0], "set old2 x");
  EXPECT_EQ(lines[997], "set ::recalled yes");
  EXPECT_EQ(lines[998], "set ::fresh 1");
  EXPECT_EQ(lines[999], "exit");
  struct stat info{};
  ASSERT_EQ(stat(history_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// zz_b fits one procedure, so Tab writes the name and a blank. zz_al fits two: the first Tab fills
// in zz_alpha, the second lists both, and the typed 1 picks zz_alpha1, which sets ::which to 1.
TEST_F(ShellLineEditing, TabCompletesCommandAndVariableNames) {
  ASSERT_EQ(vexaEval(&fixture.interp,
                     "proc zz_alpha1 {} {set ::which 1}; proc zz_alpha2 {} {set ::which 2}; "
                     "proc zz_beta {} {return B}; set ::unique_tab_name v1",
                     0, 0, nullptr),
            0);
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  std::string screen = session({"set ::t [zz_b\t]\r",            // one command: written whole, then a blank
                                "set ::u $::unique_t\t\r",        // a global variable by its full name
                                "set ::w $unique_t\t\r",          // a variable of the current frame
                                "zz_al\t\t1\r",                  // the common beginning, then the list
                                "exit\r"},
                               pty);
  EXPECT_EQ(var("t"), "B") << screen;
  EXPECT_EQ(var("u"), "v1") << screen;
  EXPECT_EQ(var("w"), "v1") << screen;
  EXPECT_EQ(var("which"), "1") << screen;
  EXPECT_NE(screen.find("zz_alpha1  zz_alpha2"), std::string::npos) << ::testing::PrintToString(screen);
}

// The cursor answer is ESC [ row ; column R. A case splits it into what comes at once and what
// comes late, and the two parts together always make one whole answer.
struct LateShellCase {
  const char *at_once;  // what the terminal answers as soon as it is asked
  const char *later;    // the rest, typed late
  int idle_ms;          // 0: typed when the editor waits; else the time before the
                        // shell reads, while the rest comes after 180 ms
};

TEST_F(ShellLineEditing, LateCursorAnswerNeverReachesACommandLine) {
  const LateShellCase cases[] = {
      {"", "\x1b[12;5R", 0},      // whole, while the editor waits
      {"\x1b[12", ";5R", 0},       // begun in time, ended while the editor waits
      {"", "\x1b[12;5R", 400},    // whole, before anything reads the terminal
      {"\x1b[1", "2;5R", 400},
  };
  for (const LateShellCase &c : cases) {
    pty_test::PtySession pty(80, 24);
    ASSERT_TRUE(pty.ok());
    pty.cursor_reply = c.at_once;
    std::thread answer;
    // Without an idle time the late part is typed directly before the command, so the editor meets
    // both in one stream and must drop the answer without losing the s of set.
    std::string first = c.idle_ms ? "set ::v abc\r" : std::string(c.later) + "set ::v abc\r";
    std::string screen = session({first, "exit\r"}, pty, [&] {
      // The rest arrives after 180 ms, well inside the 400 ms sleep that follows console_open,
      // when nothing is reading the terminal yet.
      if (c.idle_ms) answer = pty.type_later(c.later, 180);
      console_open(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(c.idle_ms));
    });
    // Joined before the thread object goes out of scope, since destroying a joinable std::thread
    // ends the program. The cases without an idle time never start it.
    if (answer.joinable()) answer.join();
    EXPECT_EQ(var("v"), "abc") << c.later << "\n" << screen;
    EXPECT_EQ(screen.find("5R"), std::string::npos) << "the answer is not echoed: " << screen;
    // The command must stand directly after the prompt, so remains of the answer in the edited
    // line would fail here even if ::v came out right.
    EXPECT_NE(screen.find("vx> set ::v abc"), std::string::npos) << ::testing::PrintToString(screen);
  }
}

}  // namespace
