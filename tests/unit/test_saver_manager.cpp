// The screensaver manager's protocol on the host's side: its words taken out of the
// command line, the window ids it names, the hand-over to the plug-in and the
// termination request held pending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interp/saver_manager.h"

namespace {

// Restores XSCREENSAVER_WINDOW and forgets any hand-over after each test.
class SaverManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    const char *value = getenv("XSCREENSAVER_WINDOW");
    had_value = value != nullptr;
    if (value) saved = value;
    unsetenv("XSCREENSAVER_WINDOW");
  }
  void TearDown() override {
    if (had_value)
      setenv("XSCREENSAVER_WINDOW", saved.c_str(), 1);
    else
      unsetenv("XSCREENSAVER_WINDOW");
    saver_hand_over({SAVER_NONE, 0});
  }
  bool had_value = false;
  std::string saved;
};

struct WordsRow {
  const char *name;
  std::vector<std::string> words;  // after the program's path
  const char *manager_window;      // XSCREENSAVER_WINDOW, null for unset
  bool ok;
  std::vector<std::string> kept;
  saver_target_kind kind;
  uint64_t window;
  const char *message;  // printed when not ok
};

class ManagerWords : public SaverManagerTest, public testing::WithParamInterface<WordsRow> {};

TEST_P(ManagerWords, AreTakenOutBeforeTheScriptSeesItsArguments) {
  const WordsRow &row = GetParam();
  if (row.manager_window) setenv("XSCREENSAVER_WINDOW", row.manager_window, 1);
  std::vector<std::string> storage{"driftglow"};
  storage.insert(storage.end(), row.words.begin(), row.words.end());
  std::vector<char *> argv;
  for (std::string &word : storage) argv.push_back(word.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());
  saver_target target{SAVER_WINDOW, 99};

  testing::internal::CaptureStdout();
  bool ok = vexaHostTakeManagerWords(&argc, argv.data(), &target);
  std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(ok, row.ok);
  if (!row.ok) {
    EXPECT_EQ(printed, row.message);
    return;
  }
  EXPECT_EQ(printed, "");
  std::vector<std::string> kept;
  for (int k = 1; k < argc; ++k) kept.emplace_back(argv[k]);
  EXPECT_EQ(kept, row.kept);
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_EQ(target.kind, row.kind);
  EXPECT_EQ(target.window, row.window);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ManagerWords,
    testing::Values(
        WordsRow{"none", {"/s", "x"}, "0x40", true, {"/s", "x"}, SAVER_NONE, 0, ""},
        WordsRow{"root_without_window", {"--root"}, nullptr, true, {}, SAVER_ROOT, 0, ""},
        WordsRow{"root_with_hex_window", {"--root"}, "0x4A00007", true, {}, SAVER_WINDOW, 0x4A00007, ""},
        WordsRow{"single_dash_root_decimal", {"/p", "-root", "7"}, "77594631", true, {"/p", "7"}, SAVER_WINDOW,
                 77594631, ""},
        WordsRow{"window_id_wins", {"-window-id", "0x10", "--root"}, "0x20", true, {}, SAVER_WINDOW, 0x10, ""},
        WordsRow{"empty_manager_window_is_unset", {"--root"}, "", true, {}, SAVER_ROOT, 0, ""},
        WordsRow{"case_matters", {"--ROOT", "-Window-Id"}, nullptr, true, {"--ROOT", "-Window-Id"}, SAVER_NONE, 0,
                 ""},
        WordsRow{"window_id_not_a_number", {"-window-id", "abc"}, nullptr, false, {}, SAVER_NONE, 0,
                 "Bad window id 'abc': use Driftglow /? for help\n"},
        WordsRow{"window_id_missing", {"/s", "-window-id"}, nullptr, false, {}, SAVER_NONE, 0,
                 "Bad window id '': use Driftglow /? for help\n"},
        WordsRow{"window_id_too_large", {"-window-id", "4294967296"}, nullptr, false, {}, SAVER_NONE, 0,
                 "Bad window id '4294967296': use Driftglow /? for help\n"},
        WordsRow{"manager_window_unreadable", {"--root"}, "0xg", false, {}, SAVER_NONE, 0,
                 "Bad window id '0xg': use Driftglow /? for help\n"}),
    [](const testing::TestParamInfo<WordsRow> &info) { return std::string(info.param.name); });

TEST_F(SaverManagerTest, WindowIdsAreDecimalOrHexadecimal) {
  EXPECT_EQ(saver_parse_window_id("4194311"), 4194311u);
  EXPECT_EQ(saver_parse_window_id("0x400007"), 0x400007u);
  EXPECT_EQ(saver_parse_window_id("0XfFfFfFfF"), 0xFFFFFFFFu);
  EXPECT_EQ(saver_parse_window_id("0x"), 0u);
  EXPECT_EQ(saver_parse_window_id(""), 0u);
  EXPECT_EQ(saver_parse_window_id(nullptr), 0u);
  EXPECT_EQ(saver_parse_window_id("0x100000000"), 0u);
}

TEST_F(SaverManagerTest, HandOverReachesTheReaderAndCanBeForgotten) {
  EXPECT_EQ(saver_target_read().kind, SAVER_NONE);
  saver_hand_over({SAVER_WINDOW, 0x4A00007});
  saver_target target = saver_target_read();
  EXPECT_EQ(target.kind, SAVER_WINDOW);
  EXPECT_EQ(target.window, 0x4A00007u);
  saver_hand_over({SAVER_ROOT, 0});
  EXPECT_EQ(saver_target_read().kind, SAVER_ROOT);
  // One inherited from a parent driftglow is forgotten by a run without a manager.
  saver_hand_over({SAVER_NONE, 0});
  EXPECT_EQ(saver_target_read().kind, SAVER_NONE);
}

// What the plug-in noted about its windows and whether the loader refused a
// plug-in decide the exit code; a window once made keeps the run's own code.
struct OutcomeRow {
  const char *name;
  std::vector<bool> windows;  // each window asked for: made or not, in order
  bool plugin_refused;
  int code;  // for a run that answered 0
};

class RunOutcome : public SaverManagerTest, public testing::WithParamInterface<OutcomeRow> {};

TEST_P(RunOutcome, ExitsOneOnlyWhenNothingCouldBeShown) {
  saver_note_window(true);
  vexaHostEnterSaverMode({SAVER_NONE, 0});  // forgets what a parent noted
  for (bool made : GetParam().windows) saver_note_window(made);
  EXPECT_EQ(vexaHostSaverExitCode(0, GetParam().plugin_refused), GetParam().code);
  EXPECT_EQ(vexaHostSaverExitCode(4, GetParam().plugin_refused), GetParam().code == 1 ? 1 : 4);
  saver_outcome_forget();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunOutcome,
    testing::Values(OutcomeRow{"nothing_asked", {}, false, 0}, OutcomeRow{"plugin_refused", {}, true, 1},
                    OutcomeRow{"window_made", {true}, false, 0}, OutcomeRow{"window_refused", {false}, false, 1},
                    OutcomeRow{"made_then_refused", {true, false}, false, 0},
                    OutcomeRow{"refused_then_made", {false, true}, false, 0},
                    OutcomeRow{"made_and_another_plugin_refused", {true}, true, 0}),
    [](const testing::TestParamInfo<OutcomeRow> &info) { return std::string(info.param.name); });

TEST_F(SaverManagerTest, TerminationWaitsPendingUntilAsked) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  EXPECT_FALSE(saver_termination_requested());
  saver_defer_termination();
  for (int signal_number : {SIGTERM, SIGINT}) {
    raise(signal_number);  // held, so the test goes on
    EXPECT_TRUE(saver_termination_requested()) << signal_number;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    int taken = 0;
    sigwait(&one, &taken);
    EXPECT_EQ(taken, signal_number);
    EXPECT_FALSE(saver_termination_requested());
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A run that no longer pumps its messages still ends, with exit code 0, soon after
// the request; without a request the watcher leaves it alone.
TEST_F(SaverManagerTest, WatcherEndsARunThatDoesNotEndByItself) {
  for (bool requested : {true, false}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      saver_defer_termination();
      saver_end_after(100);
      if (requested) kill(getpid(), SIGTERM);
      sleep(1);
      _exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << requested;
    EXPECT_EQ(WEXITSTATUS(status), requested ? 0 : 7);
  }
}

}  // namespace
