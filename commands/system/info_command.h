// The info command, its neighbours elevate, is_elevated, hostname and username,
// and the system-version and GUID texts that other commands share.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// The system's version as a new dynamic string: its name, numbers, build and
// bitness; with list as list text, with vernum only the numbers ("major.minor"
// with truever).
char *windows_version_text(int16_t list, int16_t vernum, int16_t truever);
// "info winver ?-list? ?-vernum? ?-truever?" (words after the subcommand).
int vexaInfoWinver(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// A fresh random GUID as 36 upper-case hexadecimal characters with hyphens, as a
// new dynamic string; null when none could be made.
char *guid_text();

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaInfoCommands;
