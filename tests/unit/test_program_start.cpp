// A program's start-up: closed standard streams are held so that nothing the
// program opens later lands on them while their reads and writes still fail, and
// SIGPIPE is ignored in the program but at its default in every child it starts.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/process.h"

namespace {

// What a process saw of its standard streams after the start-up routine, one
// failure bit each, so that a child can answer through its exit code.
enum StreamFault : int {
  kNotHeld = 1,           // a closed stream is still closed
  kReadWorks = 2,         // reading the closed input did not fail with EBADF
  kWriteWorks = 4,        // writing a closed output did not fail with EBADF
  kLandsOnStream = 8,     // a pipe made afterwards took a standard stream's number
  kPipeSignalLive = 16,   // SIGPIPE is not ignored
  kOpenStreamMoved = 32,  // a stream that was open is no longer the same
};

bool listed(const std::vector<int> &fds, int fd) {
  for (int f : fds)
    if (f == fd) return true;
  return false;
}

int check_after_start(const std::vector<int> &closed) {
  struct stat before[3]{};
  for (int fd : {0, 1, 2})
    if (!listed(closed, fd)) fstat(fd, &before[fd]);
  platform_start_program();
  int faults = 0;
  char byte = 'x';
  for (int fd : {0, 1, 2}) {
    struct stat now{};
    if (fstat(fd, &now) != 0) {
      faults |= kNotHeld;
      continue;
    }
    if (!listed(closed, fd)) {
      if (now.st_dev != before[fd].st_dev || now.st_ino != before[fd].st_ino) faults |= kOpenStreamMoved;
      continue;
    }
    errno = 0;
    if (fd == 0 && !(read(fd, &byte, 1) == -1 && errno == EBADF)) faults |= kReadWorks;
    if (fd != 0 && !(write(fd, &byte, 1) == -1 && errno == EBADF)) faults |= kWriteWorks;
  }
  int ends[2];
  if (pipe(ends) != 0 || ends[0] <= 2 || ends[1] <= 2) faults |= kLandsOnStream;
  struct sigaction action{};
  sigaction(SIGPIPE, nullptr, &action);
  if (action.sa_handler != SIG_IGN) faults |= kPipeSignalLive;
  return faults;
}

// Runs the check in a child whose given standard streams are closed.
int faults_with_closed(const std::vector<int> &closed) {
  pid_t child = fork();
  if (child == 0) {
    for (int fd : closed) close(fd);
    _exit(check_after_start(closed));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

struct ClosedCase {
  const char *name;
  std::vector<int> closed;
};

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedStreams, AreHeldAndStillFailAndNothingLandsOnThem) {
  EXPECT_EQ(faults_with_closed(GetParam().closed), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachForm, ClosedStreams,
    ::testing::Values(ClosedCase{"none", {}}, ClosedCase{"input", {0}}, ClosedCase{"output", {1}},
                      ClosedCase{"error", {2}}, ClosedCase{"output_and_error", {1, 2}},
                      ClosedCase{"input_and_output", {0, 1}}, ClosedCase{"all", {0, 1, 2}}),
    [](const ::testing::TestParamInfo<ClosedCase> &info) { return std::string(info.param.name); });

// The program ignores SIGPIPE; a child must not inherit that.
struct PipeSignalIgnored {
  struct sigaction before{};
  PipeSignalIgnored() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
  }
  ~PipeSignalIgnored() { sigaction(SIGPIPE, &before, nullptr); }
};

const char *const kSignalsItself[] = {"/bin/sh", "-c", "kill -PIPE $$; echo survived", nullptr};

TEST(ChildSignals, AWaitedChildStartsWithSigpipeAtItsDefault) {
  PipeSignalIgnored ignored;
  int32_t pid = 0;
  ASSERT_TRUE(child_start(kSignalsItself, &pid));
  EXPECT_EQ(child_wait(pid, nullptr), 128 + SIGPIPE);
}

TEST(ChildSignals, ADetachedChildStartsWithSigpipeAtItsDefault) {
  PipeSignalIgnored ignored;
  int fd = -1;
  ASSERT_EQ(child_start_detached(kSignalsItself, false, &fd), CHILD_STARTED);
  std::string said;
  char buffer[64];
  long got;
  while ((got = child_pipe_read(fd, buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(got));
  child_pipe_close(fd);
  EXPECT_EQ(said, "");  // ended by the signal before it could speak
}

}  // namespace
