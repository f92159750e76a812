// Clipboard text over the platform's clipboard service, with the append rule.
#include "incw/clipboard.h"

#include <cstdlib>
#include <cstring>

#include "incw/dynamic_strings.h"
#include "platform/clipboard.h"

char* clipboard_get_text() {
  char* text = clip_get_text(nullptr);
  if (text && !text[0]) free_and_null(&text);  // an empty text counts as none
  return text;
}

int16_t clipboard_clear() { return clip_clear() ? -1 : 0; }

int16_t clipboard_set_text(const char* text, int16_t append) {
  if (!text || !text[0]) return 0;
  if (append && !clip_is_empty()) {
    char* joined = clipboard_get_text();
    if (joined) {
      bool stored = append_dynamic(&joined, text, 0) && clip_set_text(joined, strlen(joined));
      free_and_null(&joined);
      return stored ? -1 : 0;
    }
  }
  return clip_set_text(text, strlen(text)) ? -1 : 0;
}

int16_t clipboard_is_empty() { return clip_is_empty() ? -1 : 0; }
