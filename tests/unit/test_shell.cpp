// The shell's program commands on real files (load, run, util), the result
// command's unknown code, and a short interactive session on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/system/options.h"
#include "commands/system/shell.h"
#include "incw/console.h"
#include "interp/host.h"
#include "pty_session.h"
#include "tests/unit/command_fixtures.h"

namespace {

struct ShellTest : ProgramFolderTest {
  ShellTest() : ProgramFolderTest("shell_test") {}
  std::string var(const std::string &name) {
    EXPECT_EQ(eval("set " + name), 0) << name;
    return result();
  }
};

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
  EXPECT_EQ(var("argc"), "0");
  EXPECT_EQ(var("argv0"), "");
  EXPECT_NE(eval("set argv(0)"), 0);
}

TEST_F(ShellTest, RunPrintsTheResultOfAFailingProgramAndStillAnswersZero) {
  std::string path = write_file("bad.tcl", "error {went wrong}");
  EXPECT_EQ(eval("run " + path), 0);
  EXPECT_NE(output.find("went wrong\r\n"), std::string::npos) << output;
  EXPECT_EQ(script_running, 0);
}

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

TEST_F(ShellTest, LoadAddsTheExtensionTrimsTheEndAndGroupsTheLength) {
  std::string body(1230, 'x');
  std::string path = write_file("big.tcl", "set v " + body + " \r\n\t\n");
  std::string without_extension = path.substr(0, path.size() - 4);
  ASSERT_EQ(eval("load {" + without_extension + "}"), 0);
  EXPECT_NE(output.find("Loaded " + path + " OK 1,236 byte(s)\r\n"), std::string::npos) << output;
  EXPECT_EQ(program_loaded, 1);
  ASSERT_EQ(eval("util -source"), 0);
  EXPECT_EQ(result(), "set v " + body);
  ASSERT_EQ(eval("util -scriptname"), 0);
  EXPECT_EQ(result(), path);
  output.clear();
  ASSERT_EQ(eval("load"), 0);
  EXPECT_EQ(output, path + " - 1,236 byte(s)\r\n");
}

TEST_F(ShellTest, LoadReadsANameWithAnExtensionAsGiven) {
  std::string path = write_file("prog.txt", "set q 1");
  write_file("prog.txt.tcl", "set q 2");
  ASSERT_EQ(eval("load {" + path + "} -quiet"), 0);
  EXPECT_STREQ(loaded_program, "set q 1");
  EXPECT_EQ(output, "");
}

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
  EXPECT_EQ(loaded_program, nullptr);
  EXPECT_STREQ(script_path, "");
}

TEST_F(ShellTest, LoadClearReleasesTheProgram) {
  std::string path = write_file("prog.tcl", "set q 1");
  ASSERT_EQ(eval("load {" + path + "} -quiet"), 0);
  ASSERT_EQ(eval("load -clear"), 0);
  EXPECT_EQ(loaded_program, nullptr);
  output.clear();
  ASSERT_EQ(eval("load"), 0);
  EXPECT_EQ(output, "No script loaded\r\n");
}

TEST_F(ShellTest, ResultRefusesAnUnknownCode) {
  interp.last_code = 42;
  char word[] = "result";
  char *argv[] = {word};
  EXPECT_EQ(vexaCommandResult(&interp, 1, argv, nullptr), 1);
  EXPECT_EQ(result(), "");
  EXPECT_NE(output.find("result: Unknown error code 42 at level 0 in root"), std::string::npos) << output;
}

TEST_F(ShellTest, PromptExpandsTheTemplateTokens) {
  interp.exec_count = 17;
  char *text = vexaExpandPrompt(&interp, "box", "$C$H$F$s$k$L$g");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "(box) 17<>");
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
  EXPECT_EQ(text.substr(text.size() - 12), " - <No file>") << text;
  std::string name(80, 'a');
  set_console_title((name + std::string(20, 'b')).c_str());
  console_get_title(title, sizeof title);
  text = title;
  EXPECT_EQ(text.substr(text.size() - 83), " - " + name) << text;
  console_reset_title();
}

using ShellTerminal = pty_test::TerminalEnvironment;

TEST_F(ShellTerminal, CliSessionPrintsStatusLinesAndEndsOnExit) {
  vexaOptionsResetForTests();
  vexaShellResetForTests();
  InterpFixture fixture;
  vexaInterpInit(&fixture.interp);
  vexaRegisterCoreCommands(&fixture.interp, 0);
  pty_test::PtySession pty(80, 24);
  ASSERT_TRUE(pty.ok());
  strcpy(prompt_template, "vx$g");
  pty.type("set a 41\nerror boom\n\nset b {x\\ny}\nset c 7\nexit\n");
  int status = -1;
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

}  // namespace
