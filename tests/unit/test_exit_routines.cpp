// Routines registered to run at exit run in the process that registered them,
// never in a child forked from it, whose exit must not release or flush what
// its parent still owns.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/process.h"

namespace {

int exit_marks = -1;  // the pipe an exit routine writes its mark to

void write_exit_mark() {
  if (exit_marks >= 0) (void)!write(exit_marks, "x", 1);
}

TEST(ExitRoutines, AForkedChildsExitRunsNoneOfItsParents) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  exit_marks = pipe_ends[1];
  ASSERT_TRUE(platform_at_exit(write_exit_mark));
  pid_t child = fork();
  if (child == 0) exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(pipe_ends[1]);
  exit_marks = -1;  // the test program's own exit writes nothing either
  char mark = 0;
  EXPECT_EQ(read(pipe_ends[0], &mark, 1), 0) << "the child ran its parent's exit routine";
  close(pipe_ends[0]);
}

}  // namespace
