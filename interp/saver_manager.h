// The screensaver manager's protocol on the host's side: its words on the command
// line, taken out before the script sees its arguments, and the hand-over of the
// manager's window to the plug-in.
#pragma once

#include "platform/screensaver.h"

// Takes "--root" / "-root" (the window named by XSCREENSAVER_WINDOW, in decimal or
// 0x-hex, or the root window when it is unset) and "-window-id ID" (which wins)
// out of argv after the program's path; the other words close up and *argc
// shrinks. Returns false after printing the message for an unreadable window id.
bool vexaHostTakeManagerWords(int *argc, char **argv, saver_target *target);

// Records the target for the plug-in (or forgets an inherited one); for a manager's
// run, also holds SIGTERM and SIGINT until the window's message pump ends the run,
// and ends the process with exit code 0 should the run not end soon after.
void vexaHostEnterSaverMode(const saver_target &target);
