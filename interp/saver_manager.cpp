// driftglow's Linux words. "--help", "-h" and "--version" answer and end the
// program. The screensaver manager's words, "--root" and "-root" with
// XSCREENSAVER_WINDOW, and "-window-id ID": the script runs as without them,
// full-screen and with no time limit; the plug-in puts that window into the
// manager's window instead, and the manager's SIGTERM ends the run through the
// script's own way out.
#include "interp/saver_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/console.h"
#include "interp/host.h"

namespace {

constexpr uint32_t kTerminationGraceMs = 1500;

constexpr const char *kUsage =
    "Usage: driftglow [/s | /c | /p ID] [WORD...]\n"
    "       driftglow --root | -root | -window-id ID\n"
    "       driftglow /echo | /? | --help | -h | --version\n"
    "\n"
    "A screensaver: five coloured rectangles slide, bounce and change colour on the\n"
    "X display named by DISPLAY until ESC, SPACE, a drag with a mouse button held or\n"
    "closing the window ends them.\n"
    "\n"
    "  /s, /c, or no switch   run full-screen\n"
    "  /p ID                  run inside the X window ID (decimal, or hexadecimal\n"
    "                         with 0x), sized to it; stops after 60 seconds\n"
    "  --root, -root          for a screensaver manager: draw in the window named by\n"
    "                         XSCREENSAVER_WINDOW, or on the root window when it is\n"
    "                         unset; SIGTERM or SIGINT end the run\n"
    "  -window-id ID          for a screensaver manager: draw in the window ID\n"
    "  /echo                  print the prepared embedded script instead of running it\n"
    "  /?                     show the screensaver's original usage text\n"
    "  -h, --help             show this text\n"
    "  --version              show the release and the script language's version\n"
    "  WORD...                any other word reaches the script in argv(); at most 10\n"
    "                         of them may not begin with \"/\"\n"
    "\n"
    "Exit codes: 0 after a run, /echo, /?, --help or --version; 1 when nothing can\n"
    "be shown (no display, a plug-in that cannot be loaded, a window that cannot be\n"
    "made), for an unreadable window id and for too many words; 4 for a word that\n"
    "holds a double quote.\n";

[[noreturn]] void answer_and_exit(const char *text) {
  SafeWriteFile(text);
  fflush(stdout);
  exit(0);
}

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

void vexaHostAnswerInfoWords(int argc, char **argv, const char *release) {
  for (int k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "--help") == 0 || strcmp(argv[k], "-h") == 0) answer_and_exit(kUsage);
    if (strcmp(argv[k], "--version") == 0) {
      char text[160];
      snprintf(text, sizeof text, "driftglow %s\nVexa Tcl %s\n", release, vexaLanguageVersion);
      answer_and_exit(text);
    }
  }
}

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
  saver_outcome_forget();
  if (target.kind == SAVER_NONE) return;
  saver_defer_termination();
  // The script ends within a frame of the request; this only bounds a run that
  // no longer looks, so that the manager never waits on it.
  saver_end_after(kTerminationGraceMs);
}

int vexaHostSaverExitCode(int run_code, bool plugin_refused) {
  saver_outcome outcome = saver_outcome_read();
  bool unshown = outcome == SAVER_UNSHOWN || (outcome == SAVER_NOTHING_ASKED && plugin_refused);
  return unshown ? 1 : run_code;
}
