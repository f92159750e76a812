// Other programs: the command interpreter named by COMSPEC, exit codes of children
// ended by a signal, the console title kept across a child, the quiet form of
// spawn's start failure, the pipe reader, and the evaluator's autoexec path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/processes.h"
#include "incw/console.h"
#include "tests/unit/command_fixtures.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
 public:
  EnvGuard(const char *name, const char *value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvGuard() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

class Processes : public CommandTest {
 protected:
  void TearDown() override {
    CommandTest::TearDown();
    vexaOptionsResetForTests();
  }
};

TEST_F(Processes, ExecWithACommandInterpreterThatIsNoProgramFailsAndKeepsTheTitle) {
  console_set_title("kept title");
  EnvGuard comspec("COMSPEC", "/no/such/interpreter");
  f.eval("set r before");
  EXPECT_EQ(f.eval("exec exit 0"), 1);
  EXPECT_EQ(f.result(), "");
  char title[64];
  console_get_title(title, sizeof title);
  EXPECT_STREQ(title, "kept title");
  EXPECT_EQ(f.eval("shell exit"), 1);
  EXPECT_EQ(f.result(), "");
}

TEST_F(Processes, ShellGivesTheChildItsTitleAndPutsTheOldOneBack) {
  for (const char *before : {"kept title", ""}) {
    console_set_title(before);
    ASSERT_EQ(f.eval("shell exit 3"), 0);
    EXPECT_EQ(f.result(), "0");
    char title[64];
    console_get_title(title, sizeof title);
    EXPECT_STREQ(title, before);
  }
}

TEST_F(Processes, ComspecNamesTheInterpreterThatRunsTheLine) {
  EnvGuard comspec("COMSPEC", "/bin/sh");
  ASSERT_EQ(f.eval("exec exit 7"), 0);
  EXPECT_EQ(f.result(), "7");
}

TEST_F(Processes, AChildEndedByASignalAnswers128PlusTheSignal) {
  ASSERT_EQ(f.eval("exec {kill -9 $$}"), 0);
  EXPECT_EQ(f.result(), "137");
}

TEST_F(Processes, AutoexecRunsAMissingWordAndCountsIt) {
  int32_t before = f.interp.exec_count;
  ASSERT_EQ(f.eval("sh -c {'exit 6'}"), 0);
  EXPECT_EQ(f.result(), "6");
  EXPECT_EQ(f.interp.exec_count, before + 1);
}

TEST_F(Processes, AutoexecStatusOneEndsTheScript) {
  EnvGuard comspec("COMSPEC", "/no/such/interpreter");
  EXPECT_EQ(f.eval("no_such_word_z; set later 1"), 1);
  EXPECT_EQ(vexaGetVar(&f.interp, "later", -1), nullptr);
}

TEST_F(Processes, SpawnStartFailureIsQuietWithVerboseOff) {
  opt_verbose = 0;
  EXPECT_EQ(f.eval("spawn out /no/such/program"), 1);
  EXPECT_EQ(f.output, "");
}

// A pipe already holding the text and closed at its write end.
int filled_pipe(const std::string &text) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(ends[1]);
  return ends[0];
}

TEST_F(Processes, PipeReaderEchoesEveryByteAndKeepsTextUpToTheNul) {
  std::string sent("ab\0cd", 5);
  int fd = filled_pipe(sent);
  ASSERT_GE(fd, 0);
  char *text = readPipeOutput(fd, 1);
  close(fd);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(f.output, sent);
  free(text);
}

// Output that fills several chunks at once: a NUL hides only the rest of its
// own chunk of 4096 bytes, and a chunk that begins with one adds nothing.
TEST_F(Processes, PipeReaderCutsAtANulOnlyWithinItsChunk) {
  std::string sent = std::string(4096, 'a') + std::string(10, 'b') + '\0' + std::string(4085, 'c') + '\0' +
                     std::string(4095, 'd') + std::string(100, 'e');
  int fd = filled_pipe(sent);
  ASSERT_GE(fd, 0);
  char *text = readPipeOutput(fd, 1);
  close(fd);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), std::string(4096, 'a') + std::string(10, 'b') + std::string(100, 'e'));
  EXPECT_EQ(f.output, sent);
  free(text);
}

TEST_F(Processes, PipeReaderAnswersNullForNothingOrALeadingNul) {
  int empty = filled_pipe("");
  EXPECT_EQ(readPipeOutput(empty, 0), nullptr);
  close(empty);
  int nul = filled_pipe(std::string("\0x", 2));
  EXPECT_EQ(readPipeOutput(nul, 0), nullptr);
  close(nul);
}

}  // namespace
