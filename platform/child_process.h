// Child processes: running a program on this program's standard streams and
// waiting for it, starting one that runs on by itself (its output on a pipe or
// discarded), and reading that pipe. Arguments always travel as a vector and
// every child is reaped.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts argv[0] (searched on PATH when it holds no "/") with the null-terminated
// arguments argv, sharing the standard streams and inheriting open descriptors,
// with no signal blocked and SIGPIPE at its default. True with its id in *pid;
// false when it could not be started.
bool child_start(const char *const *argv, int32_t *pid);
// Waits until the child started by child_start ends; `tick` (when given) runs
// about every 50 ms meanwhile. Its exit code (128 + the signal number when a
// signal ended it), or -1 when waiting failed.
int32_t child_wait(int32_t pid, void (*tick)());

enum child_start_status : int32_t {
  CHILD_STARTED = 0,
  CHILD_NO_PIPE = 1,      // the pipe for its output could not be made
  CHILD_NOT_STARTED = 2,  // no such program, or it could not be run
};

// Starts argv[0] (searched on PATH when it holds no "/") and does not wait for
// it: the child runs on outside this process's children (an intermediate process
// is reaped at once), in a new process group when new_group. With read_fd its
// standard output and error go to a pipe whose read end lands in *read_fd (only
// on CHILD_STARTED); without, they go to the null device. Standard input is ours.
child_start_status child_start_detached(const char *const *argv, bool new_group, int *read_fd);

// Reads up to size bytes from the pipe: the count, 0 at its end, -1 on failure.
long child_pipe_read(int fd, char *buffer, size_t size);
void child_pipe_close(int fd);
// Makes the pages of bytes[0, size) that a child's output is about to fill
// present and writable in one step, instead of one page fault per page as the
// reads reach them. A hint: nothing changes where the system cannot.
void child_output_prepare(char *bytes, size_t size);
