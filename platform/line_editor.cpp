// Line editing on a terminal through libedit (emacs keys), fed with the console's
// own input bytes so a late cursor answer never reaches a line, and the history
// file: one line per entry, appended as lines are typed, cut to the last 1000.
#include "platform/line_editor.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <histedit.h>
#include <locale.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/cp437.h"

namespace {

constexpr size_t kHistoryLines = 1000;
constexpr int kContinuationMs = 30;  // how long the rest of a UTF-8 character may take

struct Editor {
  EditLine *el = nullptr;
  History *history = nullptr;
  std::string prompt;
  std::string history_file;  // the file the history was loaded from
  std::string last_kept;     // the newest history line
  size_t file_lines = 0;     // lines in history_file as far as this process knows
  int pushed_back = -1;      // a byte read past the end of a character
  locale_t utf8 = static_cast<locale_t>(0);
  bool utf8_tried = false;
  term_completer completer = nullptr;
  void *completer_context = nullptr;
};

Editor editor;

// While the editor runs, this thread measures and converts characters as UTF-8;
// the process itself stays in the "C" locale.
struct Utf8Scope {
  locale_t previous = static_cast<locale_t>(0);
  Utf8Scope() {
    if (!editor.utf8_tried) {
      editor.utf8_tried = true;
      editor.utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    }
    if (editor.utf8) previous = uselocale(editor.utf8);
  }
  ~Utf8Scope() {
    if (previous) uselocale(previous);
  }
  Utf8Scope(const Utf8Scope &) = delete;
  Utf8Scope &operator=(const Utf8Scope &) = delete;
};

// ---------------------------------------------------------------- input

int next_byte(int timeout_ms) {
  if (editor.pushed_back >= 0) {
    int byte = editor.pushed_back;
    editor.pushed_back = -1;
    return byte;
  }
  return term_input_byte(timeout_ms);
}

// The editor's character reader: typed bytes decoded from UTF-8, where a byte
// that starts no well-formed sequence stands for itself. 0 at end of input.
int read_character(EditLine *, wchar_t *out) {
  int byte;
  do byte = next_byte(-1);
  while (byte == -1);  // a signal cut the wait short
  if (byte < 0) return 0;
  unsigned char bytes[4] = {static_cast<unsigned char>(byte), 0, 0, 0};
  size_t have = 1;
  int length = utf8_sequence_length(bytes, have);
  while (length == -1 && have < sizeof bytes) {
    int next = next_byte(kContinuationMs);
    if (next < 0) break;
    bytes[have++] = static_cast<unsigned char>(next);
    length = utf8_sequence_length(bytes, have);
    if (length == 0) editor.pushed_back = next;  // it begins the next character
  }
  *out = length > 0 ? static_cast<wchar_t>(utf8_decode(bytes, length)) : static_cast<wchar_t>(bytes[0]);
  return 1;
}

char *current_prompt(EditLine *) { return const_cast<char *>(editor.prompt.c_str()); }

// The keys as terminals send them, whatever their terminfo entries say.
void bind_keys(EditLine *el) {
  struct Binding {
    const char *keys;
    const char *function;
  };
  static const Binding bindings[] = {
      {"\x1b[A", "ed-prev-history"},  {"\x1bOA", "ed-prev-history"},  {"\x1b[B", "ed-next-history"},
      {"\x1bOB", "ed-next-history"},  {"\x1b[C", "ed-next-char"},     {"\x1bOC", "ed-next-char"},
      {"\x1b[D", "ed-prev-char"},     {"\x1bOD", "ed-prev-char"},     {"\x1b[H", "ed-move-to-beg"},
      {"\x1bOH", "ed-move-to-beg"},   {"\x1b[1~", "ed-move-to-beg"},  {"\x1b[7~", "ed-move-to-beg"},
      {"\x1b[F", "ed-move-to-end"},   {"\x1bOF", "ed-move-to-end"},   {"\x1b[4~", "ed-move-to-end"},
      {"\x1b[8~", "ed-move-to-end"},  {"\x1b[3~", "ed-delete-next-char"}, {"^?", "ed-delete-prev-char"},
      {"^H", "ed-delete-prev-char"},  {"^R", "em-inc-search-prev"},
  };
  for (const Binding &binding : bindings) el_set(el, EL_BIND, binding.keys, binding.function, nullptr);
}

// ---------------------------------------------------------------- completion

std::string common_beginning(const std::vector<std::string> &names) {
  std::string common = names.front();
  for (const std::string &name : names) {
    size_t same = 0;
    while (same < common.size() && same < name.size() && common[same] == name[same]) ++same;
    common.resize(same);
  }
  return common;
}

// The names under the line, then the prompt and the line again.
void list_names(const std::vector<std::string> &names) {
  std::string text = "\n";
  for (size_t k = 0; k < names.size(); ++k) text += names[k] + (k + 1 < names.size() ? "  " : "\n");
  fflush(stdout);
  term_write(text.data(), text.size());
  term_flush();
}

// Tab: fills in the word before the cursor from the completer's names.
unsigned char complete_word(EditLine *el, int) {
  if (!editor.completer) return CC_REFRESH_BEEP;
  const LineInfo *line = el_line(el);
  std::string before(line->buffer, static_cast<size_t>(line->cursor - line->buffer));
  term_completion found = editor.completer(editor.completer_context, before);
  if (found.names.empty() || found.word_start > before.size()) return CC_REFRESH_BEEP;
  std::string word = before.substr(found.word_start);
  std::string fill = found.names.size() == 1 ? found.names[0] + found.after_single : common_beginning(found.names);
  if (fill.size() > word.size() && fill.compare(0, word.size(), word) == 0) {
    el_insertstr(el, fill.c_str() + word.size());
    return CC_REFRESH;
  }
  if (found.names.size() == 1) return CC_REFRESH_BEEP;
  list_names(found.names);
  return CC_REDISPLAY;
}

// The one editor of the process, made on first use; false when it cannot be.
bool open_editor() {
  if (editor.el) return true;
  if (!editor.history) {
    editor.history = history_init();
    if (!editor.history) return false;
    HistEvent event;
    history(editor.history, &event, H_SETSIZE, static_cast<int>(kHistoryLines));
  }
  editor.el = el_init("driftglow", stdin, stdout, stderr);
  if (!editor.el) return false;
  el_set(editor.el, EL_EDITOR, "emacs");
  el_set(editor.el, EL_SIGNAL, 1);  // the terminal gets its settings back on signals
  el_set(editor.el, EL_PROMPT, current_prompt);
  el_set(editor.el, EL_HIST, history, editor.history);
  el_set(editor.el, EL_GETCFN, read_character);
  bind_keys(editor.el);
  el_set(editor.el, EL_ADDFN, "vexa-complete", "Complete a name", complete_word);
  el_set(editor.el, EL_BIND, "^I", "vexa-complete", nullptr);
  return true;
}

// ---------------------------------------------------------------- history file

bool write_all(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return true;
}

// The non-empty lines of a history file, oldest first; none when it cannot be read.
std::vector<std::string> read_history_lines(const std::string &path) {
  std::vector<std::string> lines;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return lines;
  std::string text;
  char buffer[8192];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Rewrites the file with its last kHistoryLines lines: a fresh private file put
// in its place, so a reader never sees half of it.
void trim_history_file(const std::string &path) {
  std::vector<std::string> lines = read_history_lines(path);
  size_t first = lines.size() > kHistoryLines ? lines.size() - kHistoryLines : 0;
  std::string text;
  for (size_t i = first; i < lines.size(); i++) text += lines[i] + "\n";
  size_t slash = path.rfind('/');
  std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".history-XXXXXX";
  int fd = mkostemp(&temporary[0], O_CLOEXEC);  // mode 0600
  if (fd < 0) return;
  bool written = write_all(fd, text);
  if (close(fd) != 0) written = false;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return;
  }
  editor.file_lines = lines.size() - first;
}

bool append_history_line(const std::string &path, const std::string &line) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool written = fchmod(fd, 0600) == 0 && write_all(fd, line + "\n");
  close(fd);
  return written;
}

// Takes the history from the file when it names another one than before.
void load_history(const char *path) {
  std::string file = path ? path : "";
  if (file == editor.history_file) return;
  editor.history_file = file;
  HistEvent event;
  history(editor.history, &event, H_CLEAR);
  editor.last_kept.clear();
  editor.file_lines = 0;
  if (file.empty()) return;
  std::vector<std::string> lines = read_history_lines(file);
  editor.file_lines = lines.size();
  size_t first = lines.size() > kHistoryLines ? lines.size() - kHistoryLines : 0;
  for (size_t i = first; i < lines.size(); i++) history(editor.history, &event, H_ENTER, lines[i].c_str());
  if (!lines.empty()) editor.last_kept = lines.back();
}

// A line typed with a leading blank or tab stays out of the history.
void keep_line(const std::string &line) {
  if (line.empty() || line[0] == ' ' || line[0] == '\t' || line == editor.last_kept) return;
  HistEvent event;
  history(editor.history, &event, H_ENTER, line.c_str());
  editor.last_kept = line;
  if (editor.history_file.empty() || !append_history_line(editor.history_file, line)) return;
  if (++editor.file_lines > kHistoryLines) trim_history_file(editor.history_file);
}

}  // namespace

bool term_line_editing_available() {
  const char *term = getenv("TERM");
  if (!term || !*term || strcmp(term, "dumb") == 0) return false;
  return term_input_is_output_terminal();
}

void term_edit_set_completer(term_completer completer, void *context) {
  editor.completer = completer;
  editor.completer_context = context;
}

term_edit_status term_edit_line(const char *prompt, const char *history_file, std::string *line) {
  line->clear();
  term_flush();
  term_keys_line_mode();  // the editor starts from the terminal's own settings
  termios before{};
  bool settings_known = tcgetattr(STDIN_FILENO, &before) == 0;
  Utf8Scope utf8;
  bool opened = open_editor();
  // Making the editor sets its own idea of line settings; until it reads, ours hold.
  if (settings_known) tcsetattr(STDIN_FILENO, TCSADRAIN, &before);
  if (!opened) return TERM_EDIT_FAILED;
  load_history(history_file);
  // The editor shows one prompt line: the lines before it are written as they are.
  editor.prompt = prompt ? prompt : "";
  size_t last_line = editor.prompt.rfind('\n');
  if (last_line != std::string::npos) {
    term_write(editor.prompt.data(), last_line + 1);
    term_flush();
    editor.prompt.erase(0, last_line + 1);
  }
  el_resize(editor.el);
  int count = 0;
  const char *text = el_gets(editor.el, &count);
  if (text && count > 0) line->assign(text);
  // The editor leaves its own idea of line settings behind; ours come back.
  if (settings_known) tcsetattr(STDIN_FILENO, TCSADRAIN, &before);
  if (!text || count <= 0) return TERM_EDIT_END;
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  term_note_echo(editor.prompt.data(), editor.prompt.size());
  term_note_echo(line->data(), line->size());
  term_note_echo("\n", 1);
  keep_line(*line);
  return TERM_EDIT_LINE;
}
