// The dialogs as console conversations: each prints what a dialog window would
// show, then reads the answer with the console line editor. Escape, Ctrl-C,
// Ctrl-Z and the end of input cancel, as closing the window would.
#include "incw/dialogs.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"

namespace {

constexpr int32_t answer_limit = 255;
constexpr size_t all_files_room = 239;
const char all_files_entry[] = "All Files (*.*)|*.*||";

bool given(const char *text) { return text && *text; }

// Appends text to the filter text, never beyond PATH_LIMIT characters.
void append_bounded(std::string &into, const char *text, size_t length) {
  size_t room = static_cast<size_t>(PATH_LIMIT) - into.size();
  into.append(text, length < room ? length : room);
}

void append_bounded(std::string &into, const char *text) { append_bounded(into, text, strlen(text)); }

// Each comma-separated pattern becomes its own description.
void append_pattern_pairs(std::string &into, const std::string &patterns) {
  size_t pos = 0;
  while (pos < patterns.size()) {
    size_t comma = patterns.find(',', pos);
    if (comma == std::string::npos) comma = patterns.size();
    if (comma > pos) {
      std::string piece = patterns.substr(pos, comma - pos);
      append_bounded(into, piece.c_str());
      append_bounded(into, "|");
      append_bounded(into, piece.c_str());
      append_bounded(into, "|");
    }
    pos = comma + 1;
  }
}

enum class answer_kind { cancelled, empty, text };

// Reads one answer into buffer (answer_limit + 1 bytes; its text is where the
// editor starts) and ends the console line.
answer_kind read_answer(const char *label, char *buffer, bool masked) {
  SafeWriteFile(label);
  int key = console_read_line(buffer, answer_limit, masked ? 1 : 0, '*');
  SafeWriteFile("\r\n");
  if (key == 3 || key == 26 || key == 27) return answer_kind::cancelled;
  return key == 10 || !buffer[0] ? answer_kind::empty : answer_kind::text;
}

// The folder a dialog shows: the given one, else the current folder.
std::string shown_folder(const char *initial_folder) {
  char full[PATH_BUFFER];
  if (!full_path(given(initial_folder) ? initial_folder : ".", full)) return given(initial_folder) ? initial_folder : "";
  return full;
}

// An answer taken inside the shown folder unless it is a full path; "" when the
// result would not fit a path buffer.
std::string resolve_answer(const std::string &folder, const char *answer) {
  std::string joined = is_path_separator(answer[0]) || folder.empty() ? answer : folder + "/" + answer;
  char full[PATH_BUFFER];
  return full_path(joined.c_str(), full) ? full : "";
}

void show_filter(const char *filter) {
  char list[DIALOG_FILTER_BUFFER];
  dialog_filter_list(filter, list);
  std::string line = "Types:";
  const char *p = list;
  bool first = true;
  while (*p) {
    const char *description = p;
    const char *pattern = p + strlen(p) + 1;
    line += first ? " " : ", ";
    line += description;
    if (*pattern && !strstr(description, pattern)) line += std::string(" (") + pattern + ")";
    first = false;
    if (!*pattern) break;
    p = pattern + strlen(pattern) + 1;
  }
  if (!first) SafeWriteFile((line + "\r\n").c_str());
}

char *file_dialog(const char *filter, const char *title, const char *initial_folder) {
  std::string folder = shown_folder(initial_folder);
  SafeWriteFile(("\r\n" + std::string(title) + "\r\n").c_str());
  SafeWriteFile(("Folder: " + folder + "\r\n").c_str());
  show_filter(filter);
  char answer[answer_limit + 1] = "";
  if (read_answer("File name: ", answer, false) != answer_kind::text) return nullptr;
  std::string path = resolve_answer(folder, answer);
  return path.empty() ? nullptr : strdup(path.c_str());
}

}  // namespace

void dialog_filter_list(const char *filter, char *out) {
  std::string text;
  if (given(filter)) {
    std::string head(filter, strnlen(filter, static_cast<size_t>(PATH_LIMIT)));
    if (head.find('|') != std::string::npos)
      text = head;
    else
      append_pattern_pairs(text, head);
    // A filter of nothing but commas stays empty rather than starting the
    // list with an empty string, which would end it before "All Files".
    if (!text.empty() && text.back() != '|') append_bounded(text, "|");
  }
  if (text.size() < all_files_room) append_bounded(text, all_files_entry);
  memset(out, 0, DIALOG_FILTER_BUFFER);
  memcpy(out, text.data(), text.size());
  for (size_t i = 0; i < text.size(); i++)
    if (out[i] == '|') out[i] = 0;
}

char *open_file_dialog(intptr_t, const char *filter, const char *title, const char *initial_folder, int16_t) {
  return file_dialog(filter, given(title) ? title : "Open File", initial_folder);
}

char *save_file_dialog(intptr_t, const char *filter, const char *title, const char *initial_folder,
                       const char *default_name, int16_t) {
  char *chosen = file_dialog(filter, given(title) ? title : "Save File", initial_folder);
  if (chosen) return chosen;
  return given(default_name) ? strdup(default_name) : nullptr;
}

char *browse_for_folder(intptr_t, int16_t, const char *initial_folder, const char *prompt) {
  std::string folder = shown_folder(initial_folder);
  SafeWriteFile("\r\n");
  if (given(initial_folder)) SafeWriteFile("Browse To Select a Folder\r\n");
  SafeWriteFile((std::string(given(prompt) ? prompt : "Select a folder") + "\r\n").c_str());
  SafeWriteFile(("Folder: " + folder + "\r\n").c_str());
  for (;;) {
    char answer[answer_limit + 1] = "";
    answer_kind kind = read_answer("Folder name: ", answer, false);
    if (kind == answer_kind::cancelled) return nullptr;
    // An empty answer takes the folder the dialog opened on, when one was given.
    if (kind == answer_kind::empty)
      return given(initial_folder) && is_directory(folder.c_str()) ? strdup(folder.c_str()) : nullptr;
    std::string path = resolve_answer(folder, answer);
    if (!path.empty() && is_directory(path.c_str())) return strdup(path.c_str());
    SafeWriteFile(("Not a folder: " + std::string(answer) + "\r\n").c_str());
  }
}

char *input_box_dialog(intptr_t, const char *prompt, const char *default_text, const char *title, int32_t, int32_t,
                       int32_t, int32_t, int32_t, int32_t, int16_t password) {
  SafeWriteFile("\r\n");
  if (given(title)) SafeWriteFile((std::string(title) + "\r\n").c_str());
  if (given(prompt)) SafeWriteFile((std::string(prompt) + "\r\n").c_str());
  char answer[answer_limit + 1] = "";
  // The line editor would echo a preset text in clear, so a password box starts empty.
  if (given(default_text) && !password) strcpy_n(answer, default_text, answer_limit);
  if (read_answer("> ", answer, password != 0) != answer_kind::text) return nullptr;
  return strdup(answer);
}
