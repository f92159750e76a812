// The commands through which a script talks to the user and the desktop: message
// and input boxes, the clipboard, the message pump (doevents) and sounds
// (play_wav, stop_wav, beep).
#pragma once

#include <cstdint>

struct vexaInterp;
struct vexaBuiltinTable;

// The clipboard's subcommands; each takes the words from the subcommand word on.
int vexaClipboardGet(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardClear(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardIsEmpty(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardPrintScreen(vexaInterp *interp, int32_t argc, char **argv);
int vexaClipboardSet(vexaInterp *interp, int32_t argc, char **argv);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaDialogAndSoundCommands;
