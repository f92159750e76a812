// Reading and writing keys of INI files for the plug-in's "ini" command. The
// reader and the writer agree on what a section line and a key line are, so a key
// the writer stores is the one the reader finds.
#include "plugin/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"
#include "plugin/x11_window.h"

namespace {

// A file that exists but will not open (locked by its writer) is tried this often.
constexpr int32_t kOpenRetries = 500;
constexpr int32_t kRetrySleepMs = 100;
// Lines are read in pieces of at most this many characters.
constexpr int32_t kLineLimit = 1023;
constexpr int32_t kSectionNameLimit = 256;

// The line as the reader sees it: trailing blanks, then line feeds, then carriage
// returns, then any mix of both removed.
void strip_line_end(char *line) {
  rtrim_char(line, ' ');
  rtrim_char(line, '\n');
  rtrim_char(line, '\r');
  rtrim_set(line, "\r\n");
}

// A section line begins with "[" and has its first "]" at the third position or
// later; the name between them is cut to 256 characters and trimmed of tabs and
// blanks. False for any other line.
bool section_line(const char *line, std::string *name) {
  if (line[0] != '[') return false;
  int32_t close = chrpos(line, ']');
  if (close < 3) return false;
  char text[kSectionNameLimit + 1];
  strcpy_n(text, line + 1, close - 2 < kSectionNameLimit ? close - 2 : kSectionNameLimit);
  trim_set(text, " \t");
  *name = text;
  return true;
}

bool is_section(const char *line, const char *section) {
  std::string name;
  return section_line(line, &name) && str_icmp(name.c_str(), section) == 0;
}

// After the leading blanks, the key line's first "=" follows exactly the key's
// characters (any case). Answers where the value starts, or null.
const char *key_value(const char *line, const char *key) {
  while (*line == ' ') line++;
  size_t length = strlen(key);
  int32_t equals = chrpos(line, '=');
  if (equals < 1 || static_cast<size_t>(equals) != length + 1 || str_nicmp(line, key, length) != 0) return nullptr;
  return line + length + 1;
}

// The value text: up to the first ";", trimmed of tabs and blanks.
char *value_copy(const char *text) {
  std::string value(text, strcspn(text, ";"));
  std::vector<char> buffer(value.begin(), value.end());
  buffer.push_back('\0');
  trim_set(buffer.data(), " \t");
  return strdup(buffer.data());
}

FILE *open_for_reading(const char *file) {
  for (int32_t attempt = 0; attempt <= kOpenRetries; attempt++) {
    if (attempt > 0) win_sleep_ms(kRetrySleepMs);
    FILE *stream = fopen(file, "rb");
    if (stream) return stream;
  }
  return nullptr;
}

char *find_value(FILE *stream, const char *section, const char *key) {
  char line[kLineLimit + 1];
  bool in_section = false;
  while (fgets(line, sizeof line, stream)) {
    strip_line_end(line);
    if (!line[0]) continue;
    if (!in_section) {
      in_section = is_section(line, section);
      continue;
    }
    if (line[0] == '[') return nullptr;
    const char *value = key_value(line, key);
    if (value) return value_copy(value);
  }
  return nullptr;
}

// ---------------------------------------------------------------- the writer

// The file as lines without their endings, and the ending it uses ("\n" unless
// its first line ends with "\r\n").
struct ini_lines {
  std::vector<std::string> lines;
  std::string eol = "\n";
};

// False when the file exists but cannot be read.
bool load_lines(const char *file, ini_lines *out) {
  if (!file_exists(file)) return true;
  FILE *stream = fopen(file, "rb");
  if (!stream) return false;
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, got);
  bool failed = ferror(stream) != 0;
  fclose(stream);
  if (failed) return false;
  size_t first_end = text.find('\n');
  if (first_end != std::string::npos && first_end > 0 && text[first_end - 1] == '\r') out->eol = "\r\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out->lines.push_back(line);
    start = end + 1;
  }
  return true;
}

bool save_lines(const char *file, const ini_lines &in) {
  std::string text;
  for (const std::string &line : in.lines) text += line + in.eol;
  FILE *stream = fopen(file, "wb");
  if (!stream) return false;
  bool written = fwrite(text.data(), 1, text.size(), stream) == text.size();
  return fclose(stream) == 0 && written;
}

// The line as the reader sees it, for matching.
std::string reader_view(const std::string &line) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  strip_line_end(buffer.data());
  return buffer.data();
}

// The reader ends a section at any line that begins with "[", a section line or
// not; the writer's section ends there too, or a key written after such a line
// could never be read back.
bool line_ends_section(const std::string &line) { return reader_view(line)[0] == '['; }

// Applies the change to the lines; false when nothing had to change.
bool change_lines(ini_lines *ini, const char *section, const char *key, const char *value) {
  std::vector<std::string> &lines = ini->lines;
  size_t head = 0;
  while (head < lines.size() && !is_section(reader_view(lines[head]).c_str(), section)) head++;
  bool storing = *key && *value;
  std::string entry = std::string(key) + "=" + value;
  if (head == lines.size()) {
    if (!storing) return false;
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
    return true;
  }
  size_t end = head + 1;
  while (end < lines.size() && !line_ends_section(lines[end])) end++;
  if (!*key) {
    lines.erase(lines.begin() + static_cast<long>(head), lines.begin() + static_cast<long>(end));
    return true;
  }
  for (size_t k = head + 1; k < end; k++) {
    if (!key_value(reader_view(lines[k]).c_str(), key)) continue;
    if (storing)
      lines[k] = entry;
    else
      lines.erase(lines.begin() + static_cast<long>(k));
    return true;
  }
  if (!storing) return false;
  // A new key goes after the section's last non-empty line.
  size_t at = end;
  while (at > head + 1 && reader_view(lines[at - 1]).empty()) at--;
  lines.insert(lines.begin() + static_cast<long>(at), entry);
  return true;
}

}  // namespace

char *ini_read(const char *file, const char *section, const char *key) {
  if (!file || !*file || !section || !*section || !key || !*key || !file_exists(file)) return nullptr;
  FILE *stream = open_for_reading(file);
  if (!stream) return nullptr;
  char *value = find_value(stream, section, key);
  fclose(stream);
  return value;
}

int32_t ini_write(const char *file, const char *section, const char *key, const char *value) {
  if (!file || !*file || !section || !*section) return 0;
  if (!key) key = "";
  if (!value) value = "";
  if (strchr(key, '=')) return 0;
  ini_lines ini;
  if (!load_lines(file, &ini)) return 0;
  if (!change_lines(&ini, section, key, value)) return 1;
  return save_lines(file, ini) ? 1 : 0;
}
