// The clipboard service: text on the X CLIPBOARD selection, kept after a set by a
// small forked helper that owns the selection until another client takes it.
// With no display the clipboard is private to this process.
#pragma once

#include <cstddef>

// The clipboard's text as a new malloc'd, terminated copy (*length gets its byte
// count when given); null when the clipboard holds no text.
char *clip_get_text(size_t *length);
// Replaces the clipboard's contents with the bytes; true when the clipboard took them.
bool clip_set_text(const char *text, size_t length);
// Empties the clipboard; true when that worked.
bool clip_clear();
// True when the clipboard holds nothing at all (no owner of the selection).
bool clip_is_empty();
