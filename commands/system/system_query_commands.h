// Commands that ask the system one thing each: pid and tid, screen, diskfree,
// disktype, diskstat, getsid, mem_used, setenv and getenv, get_win_error and
// win_error.
#pragma once

#include <cstdint>

struct vexaInterp;
struct vexaBuiltinTable;

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaSystemQueryCommands;
