// Process services on POSIX: /proc/self/exe, environ and pthreads.
#include "platform/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdlib>
#include <initializer_list>

extern char **environ;

namespace {

bool descriptor_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Fills a closed standard stream with /dev/null opened for the direction the
// stream is never used in, so that its reads or writes fail as on a closed one.
void hold_standard_stream(int fd) {
  if (!descriptor_closed(fd)) return;
  int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  if (null_fd < 0 || null_fd == fd) return;
  dup2(null_fd, fd);
  close(null_fd);
}

}  // namespace

void platform_start_program() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) hold_standard_stream(fd);
  signal(SIGPIPE, SIG_IGN);
}

const char *platform_module_path() {
  static char path[PATH_MAX + 1];
  static bool known = false;
  if (!known) {
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    path[n > 0 ? n : 0] = 0;
    known = true;
  }
  return path;
}

char **platform_environment() { return environ; }

namespace {

constexpr int kMaxExitRoutines = 8;
void (*exit_routines[kMaxExitRoutines])();
int exit_routine_count = 0;
pid_t registering_process = 0;

// Runs the routines last registered first, as atexit does, in the process that
// registered them only.
void run_exit_routines() {
  if (getpid() != registering_process) return;
  while (exit_routine_count > 0) exit_routines[--exit_routine_count]();
}

}  // namespace

bool platform_at_exit(void (*fn)()) {
  if (exit_routine_count == kMaxExitRoutines) return false;
  if (registering_process == 0) {
    if (atexit(run_exit_routines) != 0) return false;
    registering_process = getpid();
  }
  exit_routines[exit_routine_count++] = fn;
  return true;
}

namespace {

struct ThreadCall {
  int (*fn)(void *);
  void *arg;
  int result;
};

void *thread_main(void *p) {
  auto *call = static_cast<ThreadCall *>(p);
  call->result = call->fn(call->arg);
  return nullptr;
}

// What a run on the calling thread may count on: its stack limit, taken as at
// most 8 MiB (an unlimited one need not be there to grow into).
size_t calling_thread_stack() {
  constexpr size_t kMainStack = size_t(8) << 20;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMainStack;
  return limit.rlim_cur < kMainStack ? static_cast<size_t>(limit.rlim_cur) : kMainStack;
}

size_t obtained_stack = 0;

}  // namespace

int platform_run_with_stack(int (*fn)(void *), void *arg, size_t stack_bytes) {
  constexpr size_t kSmallestThreadStack = size_t(1) << 20;
  ThreadCall call{fn, arg, 0};
  // A large stack may not be had (a limit on the address space): take the
  // largest of the halved sizes that is.
  for (size_t size = stack_bytes; size > 0; size = size / 2 >= kSmallestThreadStack ? size / 2 : 0) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    bool sized = pthread_attr_setstacksize(&attr, size) == 0;
    pthread_t thread;
    obtained_stack = size;  // before the thread starts: it may ask at once
    bool started = sized && pthread_create(&thread, &attr, thread_main, &call) == 0;
    pthread_attr_destroy(&attr);
    if (!started) continue;
    pthread_join(thread, nullptr);
    return call.result;
  }
  obtained_stack = calling_thread_stack();  // no thread to be had: run on this one
  return fn(arg);
}

size_t platform_stack_obtained() { return obtained_stack; }
