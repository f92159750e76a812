// System queries that need more than a script can arrange: the screen size of a
// virtual display and without one, the running thread's id, and the private
// working set of the own process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/unit/command_fixtures.h"
#include "tests/support/xvfb.h"

namespace {

using SystemQueries = CommandTest;

// Keeps DISPLAY as it was around a test.
struct DisplayKeeper {
  std::string old;
  bool had;
  DisplayKeeper() {
    const char *value = getenv("DISPLAY");
    had = value != nullptr;
    if (had) old = value;
  }
  ~DisplayKeeper() {
    if (had)
      setenv("DISPLAY", old.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
};

TEST_F(SystemQueries, ScreenAnswersTheSizeOfTheDisplay) {
  DisplayKeeper keep;
  xvfb_server server;
  if (!xvfb_start(&server, "800x600x24")) GTEST_SKIP() << "Xvfb did not start";
  EXPECT_EQ(run("screen width"), "800");
  EXPECT_EQ(run("screen HEIGHT"), "600");
  xvfb_stop(&server);
}

TEST_F(SystemQueries, ScreenWithoutADisplayAnswersZero) {
  DisplayKeeper keep;
  unsetenv("DISPLAY");
  EXPECT_EQ(run("screen width"), "0");
  EXPECT_EQ(run("screen height"), "0");
}

TEST_F(SystemQueries, PidIsTheProcessAndTidTheRunningThread) {
  EXPECT_EQ(run("pid"), std::to_string(getpid()));
  EXPECT_EQ(run("tid"), std::to_string(gettid()));
}

TEST_F(SystemQueries, PrivateWorkingSetIgnoresAProcessIdBeforeIt) {
  std::string own = run("mem_used -ws");
  EXPECT_GT(std::stoll(own), 0);
  EXPECT_NEAR(std::stoll(run("mem_used 1 -ws")), std::stoll(own), 64 * 1024);
}

}  // namespace
