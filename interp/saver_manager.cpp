// The screensaver manager's words: "--root" and "-root" with XSCREENSAVER_WINDOW,
// and "-window-id ID". The script runs as without them, full-screen and with no
// time limit; the plug-in puts that window into the manager's window instead, and
// the manager's SIGTERM ends the run through the script's own way out.
#include "interp/saver_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kTerminationGraceMs = 1500;

bool is_root_word(const char *word) { return strcmp(word, "--root") == 0 || strcmp(word, "-root") == 0; }

bool bad_window_id(const char *text) {
  printf("Bad window id '%s'", text);
  printf(": use Driftglow /? for help\n");
  fflush(stdout);
  return false;
}

// The manager's window from its id text; false after the message when unreadable.
bool window_target(const char *text, saver_target *target) {
  uint64_t window = saver_parse_window_id(text);
  if (!window) return bad_window_id(text);
  *target = {SAVER_WINDOW, window};
  return true;
}

}  // namespace

bool vexaHostTakeManagerWords(int *argc, char **argv, saver_target *target) {
  *target = {SAVER_NONE, 0};
  bool root = false;
  const char *window_id = nullptr;
  int kept = 1;
  for (int k = 1; k < *argc; ++k) {
    if (is_root_word(argv[k])) {
      root = true;
    } else if (strcmp(argv[k], "-window-id") == 0) {
      if (k + 1 >= *argc) return bad_window_id("");
      window_id = argv[++k];
    } else {
      argv[kept++] = argv[k];
    }
  }
  for (int k = kept; k < *argc; ++k) argv[k] = nullptr;
  *argc = kept;
  if (window_id) return window_target(window_id, target);
  if (!root) return true;
  const char *named = getenv("XSCREENSAVER_WINDOW");
  if (named && *named) return window_target(named, target);
  *target = {SAVER_ROOT, 0};
  return true;
}

void vexaHostEnterSaverMode(const saver_target &target) {
  saver_hand_over(target);
  if (target.kind == SAVER_NONE) return;
  saver_defer_termination();
  // The script ends within a frame of the request; this only bounds a run that
  // no longer looks, so that the manager never waits on it.
  saver_end_after(kTerminationGraceMs);
}
