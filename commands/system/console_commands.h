// The console commands: clearing, colours and cursor placement, boxes of
// code-page-437 line characters, the input field, key reads, the pause, and the
// console ensemble over the console window, its title, cursor and screen contents.
#pragma once

#include <cstdint>

struct vexaInterp;

// "clreol"
int vexaCommandClreol(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "newline": ?n?
int vexaCommandNewline(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "tab": ?n?
int vexaCommandTab(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "cls": ?fill? ?colour?
int vexaCommandCls(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "textcolor": ?fg? ?bg?
int vexaCommandTextcolor(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "gotoxy": column row
int vexaCommandGotoxy(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "box": x y width height ?fg? ?bg? ?-solid? ?-single? ?-nofill?
int vexaCommandBox(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "input": ?width? ?default? ?-f colour? ?-b colour? ?-var name? ?-password? ?-crlf?
int vexaCommandInput(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inkey": ?-flush?
int vexaCommandInkey(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "getkey": ?-integer? ?-lower? ?-upper?
int vexaCommandGetkey(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "waitkey": ?milliseconds|-flush?
int vexaCommandWaitkey(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "pause": ?prompt? ?-q?
int vexaCommandPause(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "console": subcommand ?args?
int vexaCommandConsole(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
