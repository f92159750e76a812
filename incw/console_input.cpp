// Console keys: key waits and reads, the pause prompt, the masked line editor and
// the cursor record the editor moves. Keys come from the platform's console service.
#include "incw/console_input.h"

#include <cstring>

#include "incw/console.h"
#include "platform/console.h"
#include "platform/waiting.h"

namespace {

// Passes key calls on to the platform's console service and builds a pause prompt and a one-line
// editor on them. The editor works on its own copy of the caller's text, echoes each change as the
// keys arrive and writes the result back at the end, so a cancelled edit leaves the caller's text
// alone. Moving the cursor is separate: it starts from the console's real position and the record
// follows.
constexpr int32_t kEditCapacity = 255;

// Where flags 0 put the cursor; kept as the original kept it, read by nothing.
int32_t remembered_column = 0;
int32_t remembered_row = 0;

void write_byte(char byte) { SafeWriteFile(&byte, 1); }

void ring_bell() { write_byte('\a'); }

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence a byte begins (1 for ASCII and for stray bytes).
int32_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// The length left after removing the last character (one whole UTF-8 sequence).
int32_t drop_last_character(const char *text, int32_t length) {
  // Needs length of at least 1. For the bytes C3 A9 the scan steps back from A9 to C3, whose
  // sequence length 2 matches, so both go.
  int32_t start = length - 1;
  while (start > 0 && length - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) start--;
  if (sequence_length(static_cast<unsigned char>(text[start])) == length - start) return start;
  // A stray or cut-off sequence loses one byte: "a" followed by A9 keeps the "a".
  return length - 1;
}

void move_record(cursor_pos *record, int32_t column, int32_t row) {
  record->column = column;
  record->row = row;
  console_gotoxy(column, row);
}

}  // namespace

// ---------------------------------------------------------------- cursor record

cursor_pos::cursor_pos()
    : column(console_cursor_x()), row(console_cursor_y()), saved_column(0), saved_row(0) {}

void cursor_move(cursor_pos *record, int32_t flags) {
  // Tested before the null check, so flags 0 work without a record.
  if (flags == 0) {
    remembered_column = console_cursor_x();
    remembered_row = console_cursor_y();
    return;
  }
  if (!record) return;
  if (flags & CURSOR_RESTORE) move_record(record, record->saved_column, record->saved_row);
  int32_t column = console_cursor_x(), row = console_cursor_y();
  // The first matching flag wins, so right beats left when both are set.
  if (flags & CURSOR_RIGHT)
    move_record(record, column + 1, row);
  else if (flags & CURSOR_LEFT) {
    if (column > 1) move_record(record, column - 1, row);
  } else if (flags & CURSOR_LINE_START)
    move_record(record, 1, row);
  else if (flags & CURSOR_LINE_END)
    move_record(record, console_width(), row);
  // Read again because the horizontal move may have changed the column; the old value would undo
  // it.
  column = console_cursor_x();
  row = console_cursor_y();
  if (flags & CURSOR_UP) {
    if (row > 1) move_record(record, column, row - 1);
  } else if (flags & CURSOR_DOWN)
    move_record(record, column, row + 1);
  if (flags & CURSOR_SAVE) {
    record->saved_column = console_cursor_x();
    record->saved_row = console_cursor_y();
  }
}

// ---------------------------------------------------------------- keys

int console_key_waiting() { return term_key_waiting() ? 1 : 0; }

int console_read_key() { return term_key_read(); }

int console_wait_key(int32_t milliseconds) { return term_key_wait(milliseconds) ? 1 : 0; }

void console_discard_keys() { term_key_discard(); }

void console_line_input() {
  term_keys_line_mode();
  wait_notice_give();  // a line is read next: the program waits for it
}

int wait_for_key(const char *prompt, int line_end) {
  // Keys typed before the prompt must not answer it.
  console_discard_keys();
  if (prompt && *prompt) {
    if (console_is_open)
      console_printf("%s", prompt);
    else
      term_write(prompt, strlen(prompt));
  }
  while (!console_wait_key(50)) {
  }
  if (line_end) {
    if (console_is_open)
      console_printf("\r\n");
    else
      term_write("\n", 1);
  }
  return console_read_key();
}

int pause_prompt(const char *prompt) { return wait_for_key(prompt, 1); }

// ---------------------------------------------------------------- line editor

int console_read_line(char *buffer, int32_t n, int masked, char mask) {
  if (!buffer) return 0;
  if (n < 1) n = 1;
  if (n > kEditCapacity) n = kEditCapacity;
  char edit[kEditCapacity + 1];
  // Preset text beyond n bytes is cut, and no terminator is needed within those n.
  int32_t length = static_cast<int32_t>(strnlen(buffer, static_cast<size_t>(n)));
  memcpy(edit, buffer, static_cast<size_t>(length));
  if (length > 0) SafeWriteFile(edit, static_cast<size_t>(length));
  while (length > 0 && (edit[length - 1] == ' ' || edit[length - 1] == '\t')) {
    length--;
    write_byte('\b');
  }

  int32_t skip_continuation = 0;  // rest of a character that did not fit
  int end_key;
  for (;;) {
    int key = console_read_key();
    // The scan code is read and dropped; left waiting, a code such as 75 would be typed as "K".
    if (key == 224) {
      console_read_key();
      continue;
    }
    // Function keys other than F10 end input too, but the text is kept.
    if (key == 0) {
      end_key = console_read_key() == 68 ? 27 : 0;  // F10 ends as Escape
      break;
    }
    if (key == 3 || key == 9 || key == 13 || key == 26 || key == 27) {
      end_key = key;
      break;
    }
    if (key == 8) {
      if (length > 0) {
        length = drop_last_character(edit, length);
        // Blanks one cell, matching the single mask character shown per typed character.
        SafeWriteFile("\b \b");
      } else {
        ring_bell();
      }
      continue;
    }
    if (key < 32) continue;
    unsigned char byte = static_cast<unsigned char>(key);
    if (is_continuation(byte) && skip_continuation > 0) {
      skip_continuation--;
      continue;
    }
    skip_continuation = 0;
    int32_t needed = is_continuation(byte) ? 1 : sequence_length(byte);
    // Room for the whole character is checked at its first byte. With n 10 and length 9, a
    // two-byte character needs 11, so the bell rings and its second byte is skipped.
    if (length + needed > n) {
      ring_bell();
      skip_continuation = needed - 1;
      continue;
    }
    edit[length++] = static_cast<char>(byte);
    if (!masked)
      write_byte(static_cast<char>(byte));
    else if (!is_continuation(byte))
      write_byte(mask);  // one mask character per character typed
  }

  // Ctrl-Z (26) is not among these: its text is stored, and the caller decides whether it cancels.
  if (end_key == 3 || end_key == 27) return end_key;
  // An empty line gives 10 whether Enter, Tab or Ctrl-Z ended it.
  if (length == 0) {
    memset(buffer, 0, static_cast<size_t>(n));
    return 10;
  }
  memcpy(buffer, edit, static_cast<size_t>(length));
  // length can equal n, hence the caller's extra byte.
  buffer[length] = '\0';
  return end_key;
}
