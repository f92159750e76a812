// Child processes through posix_spawn (waited for) and fork (left running, with
// exec failures reported back over a close-on-exec pipe).
#include "platform/child_process.h"
#include "platform/waiting.h"

#include <fcntl.h>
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

void write_errno(int fd, int code) {
  ssize_t ignored = write(fd, &code, sizeof code);
  (void)ignored;
}

// Puts fd on target in the child (async-signal-safe calls only).
void move_to(int fd, int target) {
  if (fd == target)
    fcntl(fd, F_SETFD, 0);
  else
    dup2(fd, target);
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
  auto close_output = [&] {
    if (output[0] >= 0) close(output[0]);
    if (output[1] >= 0) close(output[1]);
  };
  std::string program = find_program(argv[0]);
  int report[2];
  if (program.empty() || pipe2(report, O_CLOEXEC) != 0) {
    close_output();
    return CHILD_NOT_STARTED;
  }
  int null_fd = read_fd ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t middle = fork();
  if (middle == 0) {
    if (new_group) setpgid(0, 0);
    pid_t leaf = fork();
    if (leaf != 0) {
      if (leaf < 0) write_errno(report[1], errno);
      _exit(0);
    }
    int sink = read_fd ? output[1] : null_fd;
    if (sink >= 0) {
      move_to(sink, 1);
      move_to(sink, 2);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), const_cast<char *const *>(argv), environ);
    write_errno(report[1], errno);
    _exit(127);
  }
  if (null_fd >= 0) close(null_fd);
  close(report[1]);
  if (middle > 0) wait_for(middle, nullptr);
  int code = 0;
  ssize_t got;
  do got = read(report[0], &code, sizeof code);
  while (got == -1 && errno == EINTR);
  close(report[0]);
  if (middle < 0 || got > 0) {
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

bool child_output_grow(child_output_block *block, size_t size) {
  if (size <= block->size) return true;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size = (size + page - 1) / page * page;
  void *grown = block->bytes ? mremap(block->bytes, block->size, size, MREMAP_MAYMOVE)
                             : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) return false;
  madvise(grown, size, MADV_HUGEPAGE);  // a hint: refused where there are no large pages
  block->bytes = static_cast<char *>(grown);
  block->size = size;
  return true;
}

void child_output_free(child_output_block *block) {
  if (block->bytes) munmap(block->bytes, block->size);
  block->bytes = nullptr;
  block->size = 0;
}
