// driftglow's Linux command line on the host's side: "--help", "-h" and
// "--version", answered before anything runs; the screensaver manager's words,
// taken out before the script sees its arguments; the hand-over of the manager's
// window to the plug-in; and the exit code of a run that could show nothing.
#pragma once

#include "platform/screensaver.h"

// Answers "--help" or "-h" (the usage text) and "--version" (the program's
// release and the script language's version) on standard output and ends the
// process with exit code 0; the first of them on the line wins. Returns when
// there is none.
void vexaHostAnswerInfoWords(int argc, char **argv, const char *release);

// Takes "--root" / "-root" (the window named by XSCREENSAVER_WINDOW, in decimal or
// 0x-hex, or the root window when it is unset) and "-window-id ID" (which wins)
// out of argv after the program's path; the other words close up and *argc
// shrinks. Returns false after printing the message for an unreadable window id.
bool vexaHostTakeManagerWords(int *argc, char **argv, saver_target *target);

// Records the target for the plug-in (or forgets an inherited one) and forgets any
// inherited word on what was shown; for a manager's run, also holds SIGTERM and
// SIGINT until the window's message pump ends the run, and ends the process with
// exit code 0 should the run not end soon after.
void vexaHostEnterSaverMode(const saver_target &target);

// The exit code of a screensaver run that ended with run_code: 1 when nothing
// could be shown (the plug-in could not make its window, or no window was asked
// for and the loader could not load a plug-in: plugin_refused), else run_code.
// The layers that failed have printed their reasons.
int vexaHostSaverExitCode(int run_code, bool plugin_refused);
