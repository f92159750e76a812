// Child processes through posix_spawn (waited for) and clone without a copy of
// this process (left running, with exec failures reported back in our memory).
#include "platform/child_process.h"
#include "platform/waiting.h"

#include <fcntl.h>
#include <sched.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

extern char **environ;

namespace {

int32_t exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void sleep_ms(long ms) {
  timespec pause{0, ms * 1000000L};
  while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
  }
}

// Waits for pid; -1 when waiting failed.
int wait_for(pid_t pid, void (*tick)()) {
  wait_notice_give();
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, tick ? WNOHANG : 0);
    if (done == pid) return status;
    if (done == -1 && errno != EINTR) return -1;
    if (done == 0) {
      tick();
      sleep_ms(50);
    }
  }
}

bool is_executable_file(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file that execvp would run for name, found before forking so the child
// only has to call execve. Empty when there is none.
std::string find_program(const char *name) {
  if (!*name) return "";
  if (strchr(name, '/')) return name;
  const char *path = getenv("PATH");
  if (!path || !*path) path = "/bin:/usr/bin";
  for (const char *p = path;; ++p) {
    const char *end = strchr(p, ':');
    std::string folder = end ? std::string(p, end) : std::string(p);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    if (!end) return "";
    p = end;
  }
}

// Puts fd on target in the child (async-signal-safe calls only).
void move_to(int fd, int target) {
  if (fd == target)
    fcntl(fd, F_SETFD, 0);
  else
    dup2(fd, target);
}

// A detached child starts in two steps without copying this process: a
// go-between shares our memory (we wait for it), starts the program the same
// way and ends, so the program runs on outside our children. Each step is
// suspended until the one it started has run execve or ended, so they report
// back by writing here.
constexpr size_t kStartStack = 64 * 1024;  // the stack of each step
constexpr int kPipeRoom = 1 << 20;         // what an output pipe asks to hold

struct DetachedStart {
  const char *program = nullptr;
  char *const *argv = nullptr;
  bool new_group = false;
  int sink = -1;  // what standard output and error go to; -1: ours
  char *leaf_stack = nullptr;
  volatile int error = 0;
};

// The program's step: its own signal handlers out of the way (they would run
// on our memory), then the program, with nothing blocked and SIGPIPE default.
int start_leaf(void *arg) {
  auto *start = static_cast<DetachedStart *>(arg);
  if (start->sink >= 0) {
    move_to(start->sink, 1);
    move_to(start->sink, 2);
  }
  struct sigaction action;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL)
      continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
  }
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(start->program, start->argv, environ);
  start->error = errno;
  return 127;  // the step ends when it returns
}

// The go-between's step: a process group of its own when asked, the program
// started, and gone.
int start_middle(void *arg) {
  auto *start = static_cast<DetachedStart *>(arg);
  if (start->new_group) setpgid(0, 0);
  pid_t leaf = clone(start_leaf, start->leaf_stack, CLONE_VM | CLONE_VFORK | SIGCHLD, start);
  if (leaf < 0) start->error = errno;
  return 0;
}

}  // namespace

bool child_start(const char *const *argv, int32_t *pid) {
  // A child starts with no signal blocked, whatever the screensaver's run holds
  // back, and with SIGPIPE at its default, which the programs ignore.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  int failed = posix_spawnp(&child, argv[0], nullptr, &attributes, const_cast<char *const *>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed) return false;
  *pid = static_cast<int32_t>(child);
  return true;
}

int32_t child_wait(int32_t pid, void (*tick)()) {
  int status = wait_for(static_cast<pid_t>(pid), tick);
  return status == -1 ? -1 : exit_code_of(status);
}

child_start_status child_start_detached(const char *const *argv, bool new_group, int *read_fd) {
  int output[2] = {-1, -1};
  if (read_fd && pipe2(output, O_CLOEXEC) != 0) return CHILD_NO_PIPE;
  // A roomy pipe lets the child write on while we take in what it wrote in
  // large reads: fewer reads and fewer switches between the two. A hint only.
  if (read_fd) fcntl(output[0], F_SETPIPE_SZ, kPipeRoom);
  auto close_output = [&] {
    if (output[0] >= 0) close(output[0]);
    if (output[1] >= 0) close(output[1]);
  };
  std::string program = find_program(argv[0]);
  void *stacks = program.empty() ? MAP_FAILED
                                 : mmap(nullptr, 2 * kStartStack, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stacks == MAP_FAILED) {
    close_output();
    return CHILD_NOT_STARTED;
  }
  DetachedStart start;
  start.program = program.c_str();
  start.argv = const_cast<char *const *>(argv);
  start.new_group = new_group;
  start.sink = read_fd ? output[1] : open("/dev/null", O_WRONLY | O_CLOEXEC);
  start.leaf_stack = static_cast<char *>(stacks) + kStartStack;
  // Every signal stays blocked until the children have put the handlers they
  // share our memory with out of the way.
  sigset_t all, held;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &held);
  pid_t middle = clone(start_middle, static_cast<char *>(stacks) + 2 * kStartStack,
                       CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  if (!read_fd && start.sink >= 0) close(start.sink);
  if (middle > 0) wait_for(middle, nullptr);
  munmap(stacks, 2 * kStartStack);
  if (middle < 0 || start.error != 0) {
    close_output();
    return CHILD_NOT_STARTED;
  }
  if (read_fd) {
    close(output[1]);
    *read_fd = output[0];
  }
  return CHILD_STARTED;
}

long child_pipe_read(int fd, char *buffer, size_t size) {
  wait_notice_give();
  for (;;) {
    ssize_t got = read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

void child_pipe_close(int fd) {
  if (fd >= 0) close(fd);
}

void child_output_prepare(char *bytes, size_t size) {
#ifdef MADV_POPULATE_WRITE
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(page - 1);
  if (from < to) madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)bytes;
  (void)size;
#endif
}
