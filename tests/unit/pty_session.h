// A pseudo-terminal for console tests: runs code with standard input and output on
// the terminal's slave side, collects what the terminal receives, answers cursor
// queries and types keys; and a fixture that makes the environment a colour xterm.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"

namespace pty_test {

struct PtySession {
  int master = -1, slave = -1;
  std::thread reader;
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::string output;
  std::string cursor_reply = "\x1b[5;7R";
  std::atomic<std::chrono::steady_clock::time_point> last_data{std::chrono::steady_clock::now()};

  PtySession(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) master = slave = -1;
    termios settings{};
    if (slave >= 0 && tcgetattr(slave, &settings) == 0) {
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes arrive as written
      tcsetattr(slave, TCSANOW, &settings);
    }
    if (master >= 0) reader = std::thread([this] { read_loop(); });
  }
  ~PtySession() {
    stop = true;
    if (reader.joinable()) reader.join();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  PtySession(const PtySession &) = delete;
  PtySession &operator=(const PtySession &) = delete;

  // Stops reading the terminal's output, so that the test process may fork with
  // no other thread inside the allocator.
  void stop_reading() {
    stop = true;
    if (reader.joinable()) reader.join();
  }

  // The terminal hangs up: its master side closes.
  void hang_up() {
    stop_reading();
    close(master);
    master = -1;
  }
  bool ok() const { return master >= 0; }

  void read_loop() {
    size_t answered = 0;
    while (!stop) {
      pollfd request{master, POLLIN, 0};
      if (poll(&request, 1, 10) <= 0) continue;
      char buffer[4096];
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) continue;
      last_data = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> guard(lock);
      output.append(buffer, static_cast<size_t>(count));
      size_t at;
      while ((at = output.find("\x1b[6n", answered)) != std::string::npos) {
        answered = at + 4;
        if (!cursor_reply.empty()) type(cursor_reply);
      }
    }
  }

  void type(const std::string &keys) const {
    for (size_t done = 0; done < keys.size();) {  // a terminal may take a long text in parts
      ssize_t count = write(master, keys.data() + done, keys.size() - done);
      if (count <= 0) return;
      done += static_cast<size_t>(count);
    }
  }

  // Types keys after a delay, from another thread; join the thread it returns.
  std::thread type_later(const std::string &keys, int milliseconds) const {
    return std::thread([this, keys, milliseconds] {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      type(keys);
    });
  }

  // Output received so far, once the terminal has been quiet for a moment.
  std::string received() {
    auto asked = std::chrono::steady_clock::now();
    auto quiet_since = [&] { return std::max(asked, last_data.load()); };
    while (std::chrono::steady_clock::now() - quiet_since() < std::chrono::milliseconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> guard(lock);
    return output;
  }

  // Body runs with fd 0 and 1 on the terminal; no test assertions inside (they
  // would print onto the terminal).
  void run(const std::function<void()> &body) {
    fflush(stdout);
    int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    term_reset_for_tests();
    body();
    term_flush();
    term_reset_for_tests();  // gives the terminal its settings back
    fflush(stdout);
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_in);
    close(saved_out);
    term_reset_for_tests();
  }
};

// The environment of a colour terminal for the length of a test.
struct TerminalEnvironment : ::testing::Test {
  std::string old_term, old_no_color;
  bool had_term = false, had_no_color = false;
  void SetUp() override {
    if (const char *t = getenv("TERM")) had_term = true, old_term = t;
    if (const char *n = getenv("NO_COLOR")) had_no_color = true, old_no_color = n;
    setenv("TERM", "xterm", 1);
    unsetenv("NO_COLOR");
  }
  void TearDown() override {
    if (had_term)
      setenv("TERM", old_term.c_str(), 1);
    else
      unsetenv("TERM");
    if (had_no_color)
      setenv("NO_COLOR", old_no_color.c_str(), 1);
    else
      unsetenv("NO_COLOR");
    term_reset_for_tests();
  }
};

}  // namespace pty_test
