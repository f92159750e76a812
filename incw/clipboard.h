// Clipboard text: get, set (optionally appending), clear and the empty test, on
// the X CLIPBOARD selection (process-private with no display). Texts are bytes
// up to the first zero byte. The text returned is a malloc'd char* the caller frees.
#pragma once

#include <cstdint>

// The clipboard's text; null when there is none or it is empty.
char* clipboard_get_text();
// True (-1) when the clipboard was emptied.
int16_t clipboard_clear();
// Stores the text; with append and a non-empty text already there, stores old +
// new. A null or empty text changes nothing and answers 0. True (-1) when stored.
int16_t clipboard_set_text(const char* text, int16_t append);
// True (-1) when the clipboard holds nothing at all.
int16_t clipboard_is_empty();
