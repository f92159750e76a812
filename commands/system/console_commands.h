// The console commands: clearing, colours and cursor placement, boxes of
// code-page-437 line characters, the input field, key reads, the pause, and the
// console ensemble over the console window, its title, cursor and screen contents.
#pragma once

#include <cstdint>

struct vexaInterp;
struct vexaBuiltinTable;

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaConsoleCommands;
