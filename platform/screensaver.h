// The screensaver manager's hand-over: where the manager wants the program to draw,
// passed from the host (which reads the manager's words) to the plug-in (which
// opens the window), and the termination request the manager sends when the user
// comes back, held pending until the plug-in's message pump sees it.
#pragma once

#include <cstdint>

enum saver_target_kind : int32_t {
  SAVER_NONE,    // no manager: the program's own window rules hold
  SAVER_WINDOW,  // draw in a child of the manager's window, sized to it
  SAVER_ROOT,    // draw on the root window itself
};

struct saver_target {
  saver_target_kind kind;
  uint64_t window;  // the manager's window for SAVER_WINDOW, else 0
};

// Reads a window id: decimal, or hexadecimal after "0x"; 0 when it is neither or
// too large for an X id.
uint64_t saver_parse_window_id(const char *text);

// Records the target for the plug-in of this process (SAVER_NONE forgets one that
// was inherited from a parent process).
void saver_hand_over(const saver_target &target);
// The target the host recorded; SAVER_NONE when there is none.
saver_target saver_target_read();

// Whether the run could show anything, for the host's exit code: the plug-in
// notes each window it makes or fails to make, in this process and its own
// copy of this layer alike.
enum saver_outcome : int32_t {
  SAVER_NOTHING_ASKED,  // no window was asked for (or the outcome was forgotten)
  SAVER_SHOWN,          // a window was made
  SAVER_UNSHOWN,        // a window could not be made, and none was made before
};
// Notes a window made (shown) or one that could not be made; once a window was
// made, later failures no longer count.
void saver_note_window(bool shown);
saver_outcome saver_outcome_read();
// Forgets the outcome, also one inherited from a parent process.
void saver_outcome_forget();

// Holds SIGTERM and SIGINT pending instead of ending the process, for the calling
// thread and every thread it creates later.
void saver_defer_termination();
// True when a SIGTERM or SIGINT is pending.
bool saver_termination_requested();
// Starts a watcher that ends the process with exit code 0 once a termination
// request has waited grace_ms without the program ending by itself (a script
// that no longer pumps its window's messages). Call after saver_defer_termination.
void saver_end_after(uint32_t grace_ms);
