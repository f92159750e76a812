// Test fixtures shared by the command tests: a registered interpreter with the
// options at their defaults; one that also works in a fresh scratch folder with
// standard input at its end and an 80x24 screen; and one for program files in a
// folder of its own with the shell's state reset.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/system/option_commands.h"
#include "commands/system/shell.h"
#include "platform/console.h"
#include "tests/unit/interp_fixture.h"

// Options reset before the interpreter opens; run() expects the script to succeed
// and answers its result.
class CommandTest : public testing::Test {
 protected:
  InterpFixture f;
  void SetUp() override {
    vexaOptionsResetForTests();
    f.open();
  }
  void TearDown() override { f.close(); }
  std::string run(const std::string &script) {
    EXPECT_EQ(f.eval(script), 0) << script << "\n" << f.output;
    return f.result();
  }
};

// The current folder is a new folder under /tmp named after prefix, removed
// afterwards; no keys wait on standard input, so every prompt ends as Esc.
struct ScratchFolderTest : ::testing::Test, InterpFixture {
  explicit ScratchFolderTest(const char *prefix) : prefix_(prefix) {}
  std::filesystem::path old_dir, dir;
  int saved_stdin = -1;
  void SetUp() override {
    old_dir = std::filesystem::current_path();
    std::string pattern = "/tmp/" + std::string(prefix_) + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::current_path(dir);
    saved_stdin = dup(STDIN_FILENO);
    int empty = ::open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    ::close(empty);
    term_reset_for_tests();
    open();
    term_resize(80, 24);
  }
  void TearDown() override {
    close();
    dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    term_reset_for_tests();
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
  bool shown(const std::string &text) const { return output.find(text) != std::string::npos; }

 private:
  const char *prefix_;
};

// Options and the shell's program state reset around the test; folder is a folder
// under the temporary folder named after prefix and the process, removed afterwards.
struct ProgramFolderTest : ::testing::Test, InterpFixture {
  explicit ProgramFolderTest(const char *prefix) : prefix_(prefix) {}
  std::filesystem::path folder;
  void SetUp() override {
    vexaOptionsResetForTests();
    vexaShellResetForTests();
    folder = std::filesystem::temp_directory_path() / (std::string(prefix_) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    open();
  }
  void TearDown() override {
    close();
    vexaShellResetForTests();
    vexaOptionsResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // Writes text to a file of that name in folder; answers its path.
  std::string write_file(const std::string &name, const std::string &text) {
    std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

 private:
  const char *prefix_;
};
