// File-system routines over the platform's file services: queries, folder
// chains, moves, reading with retries, shortcuts, special folders and temporary
// files. Files a routine opens are always closed before it returns.
#include "incw/files.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/dynamic_strings.h"
#include "incw/paths.h"
#include "incw/random.h"
#include "platform/files.h"

namespace {

// Answers questions about files, folders and disks, and creates, moves, reads and writes files,
// using the platform's fs_ functions and C streams. Names pass through native before they reach
// fopen. Both readers open through open_with_retries: read_file_data fills one block, while
// read_file_lines gathers lines in a line_collector and hands over its array. Heap results belong
// to the caller, but make_temp_name answers from a static buffer.
constexpr int32_t max_open_retries = 100;
// fgets returns a longer line in pieces of at most this many characters, and each piece is then
// treated as a line of its own.
constexpr int32_t line_limit = 8191;
constexpr int32_t lines_step = 4096;

std::string native(const char *name) {
  char buffer[4096];
  fs_native_name(name, buffer, sizeof buffer);
  return buffer;
}

// The path without its trailing separators ("/" stays itself).
std::string without_trailing_separators(const char *path) {
  std::string s = path;
  while (s.size() > 1 && is_path_separator(s.back())) s.pop_back();
  return s;
}

// Looks at the last path part only; wildcards in the folder part do not count.
bool name_part_has_wildcards(const char *path) {
  char name[PATH_BUFFER];
  path_basename(path, name);
  return has_wildcards(name) != 0;
}

// The nearest existing folder at or above a full path, for file-system queries.
std::string existing_ancestor(const char *path) {
  char full[PATH_BUFFER];
  if (!fs_full_path(path, full, sizeof full)) return "";
  std::string s = full;
  fs_entry entry;
  // If only "/a" exists, "/a/b/c" is cut to "/a/b" and then to "/a". The root ends the loop
  // without being looked up.
  while (s.size() > 1 && !fs_find_first(s.c_str(), &entry)) {
    size_t sep = s.find_last_of('/');
    s = sep == 0 || sep == std::string::npos ? "/" : s.substr(0, sep);
  }
  return s;
}

// Releases a block the running call made itself, but never a buffer the caller supplied.
void free_if_allocated(char **slot, bool allocated) {
  if (allocated) free_and_null(slot);
}

}  // namespace

// A folder counts as well, since fs_find_first finds both kinds; is_directory tells them apart.
int32_t file_exists(const char *name) { return fs_find_first(name, nullptr); }

int32_t full_path(const char *name, char *buffer) {
  if (!name || !*name || !buffer) return 0;
  memset(buffer, 0, PATH_BUFFER);
  return fs_full_path(name, buffer, PATH_BUFFER);
}

int32_t is_directory(const char *path) {
  if (!path || !*path || name_part_has_wildcards(path)) return 0;
  // The root and "." are answered without asking the file system.
  if ((is_path_separator(path[0]) && path[1] == 0) || strcmp(path, ".") == 0) return 1;
  fs_entry entry;
  std::string name = without_trailing_separators(path);
  return fs_find_first(name.c_str(), &entry) && entry.is_directory ? 1 : 0;
}

// Unlike is_directory, this passes wildcards on to the search and strips one trailing separator
// only, so "dir//" is looked up as "dir/".
int32_t dir_exists(const char *path) {
  if (!path || !*path) return 0;
  std::string name = path;
  if (name.size() > 1 && is_path_separator(name.back())) name.pop_back();
  fs_entry entry;
  return fs_find_first(name.c_str(), &entry) && entry.is_directory ? 1 : 0;
}

int32_t dir_exists_no_wildcards(const char *path) { return has_wildcards(path) ? 0 : dir_exists(path); }

int64_t file_size64(const char *name) {
  if (!name || !*name || name_part_has_wildcards(name)) return 0;
  fs_entry entry;
  // A missing file and an empty one both give 0; file_exists tells them apart.
  return fs_find_first(name, &entry) ? entry.size : 0;
}

// Keeps the low 32 bits: a file of 5368709120 bytes is reported as 1073741824.
uint32_t file_size32(const char *name) { return static_cast<uint32_t>(file_size64(name)); }

uint32_t file_size_find(const char *name) {
  fs_entry entry;
  return fs_find_first(name, &entry) ? static_cast<uint32_t>(entry.size) : 0;
}

// Measures by opening the file and seeking to its end, so a file that cannot be opened for reading
// counts as 0.
int64_t file_size_stream(const char *name) {
  if (!name || !*name) return 0;
  FILE *f = fopen(native(name).c_str(), "rb");
  if (!f) return 0;
  int64_t size = 0;
  if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
  fclose(f);
  return size < 0 ? 0 : size;
}

int32_t stream_is_valid(FILE *stream) { return fs_stream_status(stream, nullptr); }

int64_t stream_length(FILE *stream) {
  if (!stream) return 0;
  rewind(stream);
  int64_t size = 0;
  return fs_stream_status(stream, &size) ? size : 0;
}

int32_t drive_type(const char *path) { return path && *path ? 3 : 0; }

bool is_valid_drive(const char *path) {
  int32_t type = drive_type(path);
  // drive_type answers 3 or 0, so this holds for any non-empty path, whether it exists or not.
  return type >= 2 && type <= 6;
}

int64_t disk_free_bytes(const char *path) {
  if (!path || !*path) return 0;
  // Asking the nearest existing folder lets a caller query the space for a path that is yet to be
  // created.
  std::string folder = existing_ancestor(path);
  int64_t free_bytes = 0;
  return !folder.empty() && fs_disk_space(folder.c_str(), &free_bytes, nullptr) ? free_bytes : 0;
}

int64_t disk_total_bytes(const char *path) {
  if (!path || !*path) return 0;
  std::string folder = existing_ancestor(path);
  int64_t total = 0;
  return !folder.empty() && fs_disk_space(folder.c_str(), nullptr, &total) ? total : 0;
}

int32_t make_dirs(const char *path) {
  if (!path || !*path) return 0;
  std::string rest = native(path);
  std::string prefix;
  // The leading separator moves into prefix, so that the first level is made under the root and
  // not in the current folder.
  if (rest[0] == '/') {
    prefix = "/";
    rest.erase(0, 1);
  }
  int32_t created = 0;
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t next = rest.find('/', pos);
    if (next == std::string::npos) next = rest.size();
    // Doubled or trailing separators give empty pieces, which are passed over: "/a//b" makes "/a"
    // and then "/a/b".
    if (next > pos) {
      prefix += rest.substr(pos, next - pos);
      // A level that is not created is simply not counted and the walk goes on, so the result does
      // not tell whether the whole chain exists.
      if (fs_make_dir(prefix.c_str())) created++;
      prefix += "/";
    }
    pos = next + 1;
  }
  return created;
}

int32_t move_or_rename_file(const char *source, const char *target, int32_t overwrite) {
  char from[PATH_BUFFER], to[PATH_BUFFER];
  if (!full_path(source, from) || !full_path(target, to)) return 0;
  // When the target is a folder, the file keeps its own name and goes inside it.
  if (is_directory(to)) {
    char name[PATH_BUFFER];
    path_basename(from, name);
    // to[1] is zero only for the root, which already ends in a separator.
    std::string inside = std::string(to) + (to[1] ? "/" : "") + name;
    if (inside.size() > static_cast<size_t>(PATH_LIMIT)) return 0;
    strcpy(to, inside.c_str());
  }
  if (!file_exists(from)) return -1;
  if (file_exists(to) && !overwrite) return -2;
  return fs_move_no_replace(from, to);
}

int32_t write_file_data(const char *name, const void *data, size_t length, int32_t truncate) {
  if (!name || !*name || !data) return 0;
  FILE *f = fopen(native(name).c_str(), truncate ? "wb" : "ab+");
  if (!f) return 0;
  // Buffered data may fail to reach the file only at the flush or the close, so all three results
  // count. They are kept in separate variables so that the stream is closed even after a failed
  // write.
  bool written = fwrite(data, 1, length, f) == length;
  bool flushed = fflush(f) == 0;
  bool closed = fclose(f) == 0;
  return written && flushed && closed ? 1 : 0;
}

FILE *open_with_retries(const char *name, const char *mode, int32_t retries) {
  if (retries > max_open_retries) retries = max_open_retries;
  std::string path = native(name);
  // retries counts the attempts in total, not those after the first: 3 means three opens with two
  // pauses, 0 or less means one open.
  int32_t tries = retries > 0 ? retries : 1;
  for (int32_t i = 0; i < tries; i++) {
    if (i > 0) fs_sleep_ms(1000);
    FILE *f = fopen(path.c_str(), mode);
    if (f) return f;
  }
  return nullptr;
}

int32_t read_file_data(const char *name, char **slot, int32_t cap, const char *mode, int32_t retries) {
  if (!name || !*name || !slot) return 0;
  int32_t size = static_cast<int32_t>(file_size_find(name));
  if (size <= 0) return 0;
  if (cap > 0 && cap < size) size = cap;
  bool allocated = false;
  // A filled slot is the caller's own buffer: it must hold the file's size, or cap if that is
  // positive and smaller, and gets no terminator. A block made here has one spare zero byte, so
  // its text ends properly.
  if (!*slot) {
    *slot = static_cast<char *>(calloc(static_cast<size_t>(size) + 1, 1));
    if (!*slot) return 0;
    allocated = true;
  }
  FILE *f = open_with_retries(name, mode, retries);
  if (!f) {
    free_if_allocated(slot, allocated);
    return 0;
  }
  size_t got = fread(*slot, 1, static_cast<size_t>(size), f);
  fclose(f);
  if (got == 0) {
    free_if_allocated(slot, allocated);
    return 0;
  }
  return static_cast<int32_t>(got);
}

namespace {

// Gathers copied lines in an array that grows by lines_step pointers at a time. It has no
// destructor: finish must be called once at the end, and its result then belongs to the caller.
struct line_collector {
  char **items = nullptr;
  int32_t count = 0;
  int32_t room = 0;

  bool add(const char *text) {
    if (count == room) {
      // The result goes into a separate variable because a failed realloc leaves the old block,
      // with the lines so far, still in use.
      auto *grown = static_cast<char **>(realloc(items, sizeof(char *) * static_cast<size_t>(room + lines_step)));
      if (!grown) return false;
      items = grown;
      room += lines_step;
    }
    char *copy = strdup(text);
    if (!copy) return false;
    items[count++] = copy;
    return true;
  }

  char **finish() {
    // No lines gives null instead of an empty array.
    if (count == 0) {
      free(items);
      return nullptr;
    }
    auto *trimmed = static_cast<char **>(realloc(items, sizeof(char *) * static_cast<size_t>(count)));
    // If the trim fails, the larger block is still valid and is handed over as it is.
    return trimmed ? trimmed : items;
  }
};

bool skipped(const char *line, const char *prefix, int32_t keep_empty) {
  // Empty lines are decided by keep_empty alone; the prefix is not consulted for them.
  if (!*line) return !keep_empty;
  return prefix && *prefix && vexaStartsNoCase(line, prefix);
}

}  // namespace

int32_t read_file_lines(const char *name, char ***lines, int32_t *error, const char *mode, const char *prefix,
                        int32_t keep_empty, int32_t retries) {
  if (error) *error = 0;
  if (!name || !*name || !lines) {
    if (error) *error = 1;
    return 0;
  }
  if (!file_exists(name)) {
    if (error) *error = 2;
    return 0;
  }
  FILE *f = open_with_retries(name, mode, retries);
  if (!f) return 0;
  line_collector collected;
  char line[line_limit + 1];
  bool ended_with_line_end = false;
  bool ok = true;
  while (ok && fgets(line, sizeof line, f)) {
    size_t len = strlen(line);
    // Noted before the line end is stripped, since the check after the loop needs it. Line feeds
    // go first and carriage returns next, so "x\r\n" is stored as "x".
    ended_with_line_end = len > 0 && line[len - 1] == '\n';
    while (len > 0 && line[len - 1] == '\n') line[--len] = 0;
    while (len > 0 && line[len - 1] == '\r') line[--len] = 0;
    // A failed add ends the loop, and the lines gathered until then are still returned.
    if (!skipped(line, prefix, keep_empty)) ok = collected.add(line);
  }
  fclose(f);
  // With keep_empty, "a\nb\n" gives "a", "b" and "", while "a\nb" gives two lines.
  if (ok && keep_empty && ended_with_line_end) ok = collected.add("");
  *lines = collected.finish();
  return collected.count;
}

char *shortcut_target(const char *name) {
  if (!file_exists(name)) return nullptr;
  char target[PATH_BUFFER];
  if (!fs_link_target(name, target, sizeof target)) return nullptr;
  return strdup(target);
}

int32_t resolve_if_shortcut(const char *path, char *out, int32_t size) {
  char ext[PATH_BUFFER];
  if (!path || !out || str_icmp(path_get_ext(path, ext), ".lnk") != 0) return 0;
  char *target = shortcut_target(path);
  if (!target) return 0;
  // size counts characters without the terminator, so out needs size + 1 bytes. A target that is
  // too long is refused, not cut.
  bool fits = strlen(target) <= static_cast<size_t>(size < 0 ? 0 : size);
  if (fits) strcpy_n(out, target, size);
  free(target);
  return fits ? 1 : 0;
}

char *shell_folder_path(int16_t folder_number) {
  // The high byte holds flags (create, no-verify ...); the low byte names the folder.
  return special_folder_path(static_cast<uint16_t>(folder_number) & 0x00FF);
}

namespace {

// The folder for make_temp_name with a trailing "/", or "" when there is none.
std::string temp_folder(const char *folder, int32_t create) {
  if (folder && *folder && folder[0] != '.') {
    const char *colon = strchr(folder, ':');
    // A colon is accepted only in second place, after a single drive letter, which is then
    // dropped.
    if (colon && colon != folder + 1) return "";
    const char *rest = colon ? folder + 2 : folder;
    std::string path = native(rest);
    size_t start = path.find_first_not_of('/');
    // The folder is rooted whatever its start, so "C:tmp" and "tmp" both become "/tmp/".
    path = "/" + (start == std::string::npos ? std::string() : path.substr(start));
    if (path.back() != '/') path += "/";
    // Creates the last level only; the check that follows catches a failure.
    if (!is_directory(path.c_str()) && create) fs_make_dir(path.c_str());
    return is_directory(path.c_str()) ? path : "";
  }
  if (folder && *folder) {
    char cwd[PATH_BUFFER];
    if (!fs_full_path(".", cwd, sizeof cwd)) return "";
    std::string path = cwd;
    return path.back() == '/' ? path : path + "/";
  }
  const char *env = getenv("TMPDIR");
  // A TMPDIR that is not an existing folder is ignored in favour of "/tmp".
  if (env && *env && is_directory(env)) {
    std::string path = env;
    return path.back() == '/' ? path : path + "/";
  }
  return is_directory("/tmp") ? "/tmp/" : "";
}

}  // namespace

const char *make_temp_name(const char *folder, const char *extension, int32_t length, int32_t create,
                           int32_t char_class) {
  // Each success overwrites this buffer, so a name must be copied if it is to outlive the next
  // call.
  static char result[PATH_BUFFER];
  if (folder && folder[0] == '\\' && folder[1] == '\\') return nullptr;
  if (length > PATH_LIMIT) length = PATH_LIMIT;
  std::string base = temp_folder(folder, create);
  if (base.empty()) return nullptr;
  seed_c_rand(0);
  char random_part[PATH_BUFFER];
  // A candidate that is already taken costs one of 100 attempts.
  for (int i = 0; i < 100; i++) {
    random_text(random_part, length, char_class, 0);
    std::string name = base + random_part;
    // The dot is added only if absent: "tmp" and ".tmp" give the same ending.
    if (extension && *extension) name += (extension[0] == '.' ? "" : ".") + std::string(extension);
    if (name.size() > static_cast<size_t>(PATH_LIMIT)) return nullptr;
    char candidate[PATH_BUFFER];
    strcpy(candidate, name.c_str());
    // Made at once and exclusively, so no other process can take the name between.
    if (!file_exists(candidate) && fs_create_exclusive(candidate)) {
      strcpy(result, candidate);
      return result;
    }
  }
  return nullptr;
}
