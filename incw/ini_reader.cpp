// INI reading: lines of at most 255 characters, "[section]" lines, "key=value"
// lines with the "=" directly after the key, ";" comments in values.
#include "incw/ini_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "incw/char_class.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "platform/files.h"

namespace {

constexpr int32_t value_room = 256;
constexpr int32_t open_retries = 500;
constexpr int32_t retry_pause_ms = 100;

// Opening retries only while the failure may pass (the system ran out of
// descriptors or the call was interrupted); a missing or unreadable file will not.
FILE *open_settings(const char *file) {
  char name[4096];
  fs_native_name(file, name, sizeof name);
  for (int32_t attempt = 0; attempt <= open_retries; attempt++) {
    if (attempt > 0) fs_sleep_ms(retry_pause_ms);
    FILE *f = fopen(name, "rb");
    if (f) return f;
    if (errno != EMFILE && errno != ENFILE && errno != EINTR && errno != EAGAIN) return nullptr;
  }
  return nullptr;
}

void strip_line_end(char *line) {
  size_t len = strlen(line);
  while (len > 0 && line[len - 1] == ' ') line[--len] = 0;
  while (len > 0 && line[len - 1] == '\n') line[--len] = 0;
  while (len > 0 && line[len - 1] == '\r') line[--len] = 0;
  while (len > 1 && line[len - 2] == '\r' && line[len - 1] == '\n') {
    len -= 2;
    line[len] = 0;
  }
}

// The text between start and end trimmed of blanks and tabs, into out.
void trimmed_copy(const char *start, const char *end, char *out, size_t room) {
  while (start < end && vexaIsBlank(*start)) start++;
  while (end > start && vexaIsBlank(end[-1])) end--;
  size_t len = static_cast<size_t>(end - start);
  if (len >= room) len = room - 1;
  memcpy(out, start, len);
  out[len] = 0;
}

// The name of a section line, or false when the line is none.
bool section_name(const char *line, char *out, size_t room) {
  if (line[0] != '[' || strlen(line) < 3) return false;
  const char *close = strchr(line + 2, ']');
  if (!close) return false;
  trimmed_copy(line + 1, close, out, room);
  return true;
}

// Copies the value of a qualifying key line into out; false when the line does not qualify.
bool key_value(char *line, const char *key, char *out) {
  while (*line == ' ') line++;
  size_t key_len = strlen(key);
  const char *equals = strchr(line, '=');
  if (!equals || static_cast<size_t>(equals - line) != key_len) return false;
  size_t len = strlen(line);
  while (len > 0 && line[len - 1] == ' ') line[--len] = 0;
  if (str_nicmp(line, key, key_len) != 0) return false;
  const char *value = equals + 1;
  const char *comment = strchr(value, ';');
  if (comment)
    trimmed_copy(value, comment, out, value_room);
  else
    strcpy_n(out, value, value_room - 1);
  return true;
}

}  // namespace

const char *ini_get_string(const char *file, const char *section, const char *key) {
  static char result[value_room];
  result[0] = 0;
  if (!file || !section || !key || !*file || !*section || !*key) return nullptr;
  if (!file_exists(file)) return nullptr;
  FILE *f = open_settings(file);
  if (!f) return nullptr;
  bool in_section = false;
  bool found = false;
  char line[value_room];
  char name[value_room];
  while (!found && fgets(line, sizeof line, f)) {
    strip_line_end(line);
    if (!line[0]) continue;
    if (!in_section) {
      in_section = section_name(line, name, sizeof name) && str_icmp(name, section) == 0;
      continue;
    }
    if (line[0] == '[') break;
    found = key_value(line, key, result);
  }
  fclose(f);
  return found ? result : nullptr;
}

int32_t ini_get_bool(const char *file, const char *section, const char *key, int32_t *flag) {
  if (flag) *flag = 0;
  const char *value = ini_get_string(file, section, key);
  if (!value || !*value) return 0;
  const char *trim = "; \t\"";
  const char *start = value;
  while (*start && strchr(trim, *start)) start++;
  const char *end = value + strlen(value);
  while (end > start && strchr(trim, end[-1])) end--;
  char word[value_room];
  size_t len = static_cast<size_t>(end - start);
  memcpy(word, start, len);
  word[len] = 0;
  bool yes = str_icmp(word, "yes") == 0 || str_icmp(word, "true") == 0 || strcmp(word, "1") == 0;
  if (flag && yes) *flag = 1;
  return 1;
}
