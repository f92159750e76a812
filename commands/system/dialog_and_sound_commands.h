// The commands through which a script talks to the user and the desktop: message
// and input boxes, the clipboard, the message pump (doevents) and sounds
// (play_wav, stop_wav, beep).
#pragma once

#include <cstdint>

struct vexaInterp;

// "doevents": ?count? ?-sleep?
int vexaCommandDoEvents(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inputbox": ?prompt? ?title? ?default? ?-password? ?-x n? ?-y n? ?-w n? ?-h n?
int vexaCommandInputBox(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "msgbox": text ?title? ?flags?
int vexaCommandMsgBox(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "clipboard": get | clear | isempty | printscreen | gettext ?word? ?-append? |
// word text ?-append?
int vexaCommandClipboard(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "play_wav": file ?-loop? ?-var name?
int vexaCommandPlayWav(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "stop_wav"
int vexaCommandStopWav(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "beep": ?frequency? ?duration?
int vexaCommandBeep(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The clipboard's subcommands; each takes the words from the subcommand word on.
int vexaClipboardGet(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardClear(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardIsEmpty(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardPrintScreen(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardSet(vexaInterp *interp, int32_t argc, char **argv);
