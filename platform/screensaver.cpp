// The screensaver manager's hand-over on POSIX: the target, and the plug-in's word
// on whether it could show a window, travel in private environment variables
// (host and plug-in keep separate copies of this layer), and the manager's SIGTERM
// or SIGINT is blocked so that it waits, pending, until the plug-in's message pump
// turns it into the end of the window.
#include "platform/screensaver.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kTargetVariable = "DRIFTGLOW_SAVER_WINDOW";
constexpr const char *kRootWord = "root";
constexpr const char *kOutcomeVariable = "DRIFTGLOW_SAVER_SHOWN";

constexpr long kWatchStepMs = 20;

void sleep_ms(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

void *watch_termination(void *grace) {
  long grace_ms = static_cast<long>(reinterpret_cast<uintptr_t>(grace));
  while (!saver_termination_requested()) sleep_ms(kWatchStepMs);
  sleep_ms(grace_ms);
  _exit(0);
}

void termination_signals(sigset_t *set) {
  sigemptyset(set);
  sigaddset(set, SIGTERM);
  sigaddset(set, SIGINT);
}

}  // namespace

uint64_t saver_parse_window_id(const char *text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') text++;
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  uint64_t value = 0;
  const char *p = text;
  for (; *p; p++) {
    int digit;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return 0;  // no X id is that large
  }
  return p == text ? 0 : value;
}

void saver_hand_over(const saver_target &target) {
  if (target.kind == SAVER_ROOT) {
    setenv(kTargetVariable, kRootWord, 1);
  } else if (target.kind == SAVER_WINDOW && target.window != 0) {
    char id[24];
    snprintf(id, sizeof id, "%" PRIu64, target.window);
    setenv(kTargetVariable, id, 1);
  } else {
    unsetenv(kTargetVariable);
  }
}

saver_target saver_target_read() {
  const char *value = getenv(kTargetVariable);
  if (!value || !*value) return {SAVER_NONE, 0};
  if (strcmp(value, kRootWord) == 0) return {SAVER_ROOT, 0};
  uint64_t window = saver_parse_window_id(value);
  return window ? saver_target{SAVER_WINDOW, window} : saver_target{SAVER_NONE, 0};
}

void saver_note_window(bool shown) {
  if (saver_outcome_read() == SAVER_SHOWN) return;
  setenv(kOutcomeVariable, shown ? "1" : "0", 1);
}

saver_outcome saver_outcome_read() {
  const char *value = getenv(kOutcomeVariable);
  if (!value || !*value) return SAVER_NOTHING_ASKED;
  return strcmp(value, "1") == 0 ? SAVER_SHOWN : SAVER_UNSHOWN;
}

void saver_outcome_forget() { unsetenv(kOutcomeVariable); }

void saver_defer_termination() {
  sigset_t set;
  termination_signals(&set);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool saver_termination_requested() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

void saver_end_after(uint32_t grace_ms) {
  pthread_t watcher;
  void *grace = reinterpret_cast<void *>(static_cast<uintptr_t>(grace_ms));
  if (pthread_create(&watcher, nullptr, watch_termination, grace) == 0) pthread_detach(watcher);
}
