// A private virtual X server for tests that need windows: Xvfb on a display number
// it picks itself (-displayfd), 24-bit, 96 dpi, stopped by its own process id.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char **environ;

struct xvfb_server {
  pid_t pid = -1;
  std::string display;  // ":N" once started
};

// Starts the server at the given screen size and sets DISPLAY for this process and
// its children. False (and nothing left running) when it does not come up in 10 s.
inline bool xvfb_start(xvfb_server *server, const char *screen = "1024x768x24") {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fd_text = std::to_string(fds[1]);
  const char *args[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                        "-dpi", "96", "-br", "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char *const *>(args), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed) {
    close(fds[0]);
    return false;
  }
  std::string number;
  pollfd watch{fds[0], POLLIN, 0};
  char c;
  while (poll(&watch, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
  }
  server->pid = pid;
  server->display = ":" + number;
  setenv("DISPLAY", server->display.c_str(), 1);
  return true;
}

inline void xvfb_stop(xvfb_server *server) {
  if (server->pid <= 0) return;
  kill(server->pid, SIGTERM);
  waitpid(server->pid, nullptr, 0);
  server->pid = -1;
  server->display.clear();
}
