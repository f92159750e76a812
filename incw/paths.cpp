// Path pieces: pure text work on path buffers, no file-system access (apart from
// module_directory, which asks the platform for the module's file name).
#include "incw/paths.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "incw/char_class.h"
#include "incw/dynamic_strings.h"
#include "platform/files.h"

namespace {

// Index of the last separator in the first len characters, or -1.
int32_t last_separator(const char *path, int32_t len) {
  // Passing an earlier result back in as len finds the next separator to the left, because the
  // scan starts at len - 1 and so leaves that one out.
  for (int32_t i = len - 1; i >= 0; i--)
    if (is_path_separator(path[i])) return i;
  return -1;
}

// Drops trailing separators, keeping one when the path is nothing else.
void drop_trailing_separators(char *path) {
  size_t len = strlen(path);
  while (len > 1 && is_path_separator(path[len - 1])) path[--len] = 0;
}

// room counts the terminator and must be at least 1, since room - 1 would wrap at 0. A longer text
// is cut to room - 1 characters. memcpy needs out and text not to overlap.
void copy_bounded(char *out, const char *text, size_t length, size_t room) {
  if (length >= room) length = room - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

}  // namespace

char *module_directory(const char *module) {
  char file[4096];
  if (!fs_module_file(module, file, sizeof file)) return nullptr;
  char folder[sizeof file];
  // path_dirname may write n characters and a terminator, hence one less than the array size.
  path_dirname(file, folder, static_cast<int32_t>(sizeof file - 1));
  if (!folder[0]) return nullptr;
  char *result = nullptr;
  return append_dynamic(&result, folder, -1);
}

// One level is the last name with the separator before it: "C:\a\b\" with n = 1 first loses its
// trailing separator, then is cut at index 4 to "C:\a". Trailing blanks go first, as they would
// hide a trailing separator.
void path_strip_levels(char *path, int32_t n) {
  if (!path || !*path || n <= 0) return;
  size_t len = strlen(path);
  while (len > 0 && (path[len - 1] == ' ' || path[len - 1] == '\t')) path[--len] = 0;
  drop_trailing_separators(path);
  len = strlen(path);
  int32_t cut = static_cast<int32_t>(len);
  for (int32_t level = 0; level < n; level++) {
    cut = last_separator(path, cut);
    // Fewer separators than levels empties the whole path rather than stopping at the last one
    // found.
    if (cut < 0) {
      path[0] = 0;
      return;
    }
  }
  // Cutting at a leading separator leaves the root, never an empty text.
  path[cut == 0 ? 1 : cut] = 0;
}

void path_add_ext(char *path, const char *ext) {
  if (!path || !ext || !*path || !*ext) return;
  // Measured anew at each use, so the "." appended first is already counted when the extension is
  // fitted into PATH_LIMIT.
  auto room = [&]() { return PATH_LIMIT - static_cast<int32_t>(strlen(path)); };
  if (ext[0] != '.' && room() > 0) strcat_n(path, ".", 1);
  if (room() > 0) strcat_n(path, ext, room());
}

char *path_get_ext(const char *path, char *out) {
  // Clearing out before path is read means the two must be different buffers.
  out[0] = 0;
  if (!path) return out;
  int32_t len = static_cast<int32_t>(strlen(path));
  // Stopping at a separator keeps a dot in a folder name out: "a.b\c" gives "", while "a.tar.gz"
  // gives ".gz".
  for (int32_t i = len - 1; i >= 0 && !is_path_separator(path[i]); i--) {
    if (path[i] == '.') {
      copy_bounded(out, path + i, static_cast<size_t>(len - i), PATH_BUFFER);
      return out;
    }
  }
  if (len > 0 && path[len - 1] == '*') strcpy(out, ".*");
  return out;
}

const char *path_get_ext_static(const char *path) {
  // One buffer serves every call, so a result lasts only until the next call; copy it to keep it.
  static char buffer[PATH_BUFFER];
  return path_get_ext(path, buffer);
}

int32_t path_is_root(const char *path) {
  if (!path) return 0;
  if (is_path_separator(path[0]) && path[1] == 0) return 1;
  // The length test comes first, so the three indexes stay inside the text. "C:\" counts as a
  // root, "C:" does not.
  return strlen(path) == 3 && vexaIsLetter(path[0]) && path[1] == ':' && is_path_separator(path[2]) ? 1 : 0;
}

char *path_dirname(const char *path, char *out, int32_t n) {
  out[0] = 0;
  if (!path || n <= 0) return out;
  int32_t len = static_cast<int32_t>(strlen(path));
  // A path that does not fit is refused with "", not shortened, since a cut path would name
  // another folder.
  if (len == 0 || len >= n) return out;
  if (strcmp(path, ".") == 0 || strcmp(path, "..") == 0) {
    strcpy(out, path);
    return out;
  }
  int32_t sep = last_separator(path, len);
  if (sep < 0) {
    if (strchr(path, ':')) strcpy(out, path);
    return out;
  }
  // The separator is copied too, so that "C:\a.txt" can give "C:\"; for other folders it is
  // dropped below, and "C:\dir\a.txt" gives "C:\dir".
  copy_bounded(out, path, static_cast<size_t>(sep + 1), static_cast<size_t>(n) + 1);
  size_t out_len = strlen(out);
  bool drive = out_len <= 3 && out_len >= 2 && out[1] == ':';
  if (!drive) drop_trailing_separators(out);
  return out;
}

const char *path_dirname_static(const char *path) {
  static char buffer[PATH_BUFFER];
  return path_dirname(path, buffer, PATH_LIMIT);
}

// The name starts after the last separator or colon and ends before its last dot:
// "C:\x.y\c.tar.gz" gives "c.tar", and ".ini" gives "".
char *path_stem(const char *path, char *out) {
  out[0] = 0;
  if (!path || !*path) return out;
  int32_t len = static_cast<int32_t>(strlen(path));
  char last = path[len - 1];
  if (is_path_separator(last) || last == ':') return out;
  int32_t start = len;
  while (start > 0 && !is_path_separator(path[start - 1]) && path[start - 1] != ':') start--;
  // Only a "." inside the file name counts; one in a folder name is no extension.
  const char *dot = strrchr(path + start, '.');
  int32_t end = dot ? static_cast<int32_t>(dot - path) : len;
  copy_bounded(out, path + start, static_cast<size_t>(end - start), PATH_BUFFER);
  return out;
}

char *path_basename(const char *path, char *out) {
  out[0] = 0;
  if (!path || !*path || strcmp(path, ".") == 0 || strcmp(path, "..") == 0) return out;
  int32_t sep = last_separator(path, static_cast<int32_t>(strlen(path)));
  // Without a separator sep is -1 and the name starts at path itself; with a trailing separator
  // the name is empty.
  const char *name = path + sep + 1;
  copy_bounded(out, name, strlen(name), PATH_BUFFER);
  return out;
}

const char *path_basename_static(const char *path) {
  static char buffer[PATH_BUFFER];
  return path_basename(path, buffer);
}

int32_t has_wildcards(const char *text) { return text && strpbrk(text, "*?") ? 1 : 0; }

void path_add_slash(char *path, char separator) {
  if (!path || !*path) return;
  size_t len = strlen(path);
  // A bare drive stays as it is: "C:" means the current folder of that drive, "C:\" its root.
  if (len == 2 && vexaIsLetter(path[0]) && path[1] == ':') return;
  // The limit test leaves room for the separator and the terminator, which lands at index
  // PATH_LIMIT at the latest.
  if (is_path_separator(path[len - 1]) || len >= static_cast<size_t>(PATH_LIMIT)) return;
  path[len] = separator;
  path[len + 1] = 0;
}
