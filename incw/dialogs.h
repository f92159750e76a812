// Dialogs for scripts that talk to a user: choosing a file to open or save, a
// folder, and an input box. There is no windowing dialog here, so each one asks
// on the console, and the end of input (or Escape) cancels it.
#pragma once

#include <cstdint>

#include "incw/paths.h"

// The dialog's filter list: description and pattern strings, each ended by a
// terminator, the list ended by an empty string. At most PATH_LIMIT characters
// plus the two terminators that always end it.
constexpr int32_t DIALOG_FILTER_BUFFER = PATH_LIMIT + 2;

// Builds the list from "desc|pattern|desc|pattern" or "pat,pat,..." (null or ""
// for none), adding "All Files (*.*)" when there is room; out holds
// DIALOG_FILTER_BUFFER bytes.
void dialog_filter_list(const char *filter, char *out);

// The chosen path as a system string (malloc'd; the caller frees it), or null
// when cancelled. Owner handles and flags are accepted for the callers' sake; a
// console has no windows to own the dialog. A relative answer is taken inside
// the initial folder (the current folder when none is given).
char *open_file_dialog(intptr_t owner, const char *filter, const char *title, const char *initial_folder,
                       int16_t flags);
// A cancelled save dialog answers a copy of the default name (null when empty).
char *save_file_dialog(intptr_t owner, const char *filter, const char *title, const char *initial_folder,
                       const char *default_name, int16_t flags);
// The chosen existing folder, or null when cancelled.
char *browse_for_folder(intptr_t owner, int16_t flags, const char *initial_folder, const char *prompt);

// The entered text (heap text; the caller frees it), or null when cancelled or
// when the field was emptied. The edit field starts with the default text; with
// the password flag it starts empty and every typed character shows as "*". Position, size and
// colour describe a window and have no meaning on the console.
char *input_box_dialog(intptr_t parent, const char *prompt, const char *default_text, const char *title, int32_t x,
                       int32_t y, int32_t width, int32_t height, int32_t reserved, int32_t background,
                       int16_t password);
