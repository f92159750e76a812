// POSIX file-system services for the path routines: lookups with glob(), lexical
// full paths, renameat2 without replacing, exclusive creation, statvfs, and the
// special-folder table built from the XDG variables and user-dirs.dirs.
#include "platform/files.h"
#include "platform/waiting.h"

#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef RENAME_NOREPLACE
// The kernel's flag value, for C library headers that do not define it.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

// Only * and ? send a name to glob(); a name such as "a[1].txt" is looked up literally.
bool has_pattern(const char *name) { return strpbrk(name, "*?") != nullptr; }

// A null entry makes this a plain existence test. stat follows links, so a dangling link counts as
// absent.
int stat_entry(const char *path, fs_entry *entry) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  if (entry) {
    entry->is_directory = S_ISDIR(st.st_mode) ? 1 : 0;
    entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  }
  return 1;
}

std::string native(const char *text) {
  std::string s = text ? text : "";
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace

// Text that does not fit is cut and still terminated: with n = 4, "a\bcd" becomes "a/b".
void fs_native_name(const char *text, char *out, size_t n) {
  if (!out || n == 0) return;
  std::string s = native(text);
  size_t len = s.size() < n - 1 ? s.size() : n - 1;
  memcpy(out, s.data(), len);
  out[len] = 0;
}

int fs_find_first(const char *name, fs_entry *entry) {
  if (!name || !*name) return 0;
  std::string path = native(name);
  if (!has_pattern(path.c_str())) return stat_entry(path.c_str(), entry);
  glob_t found;
  // Without sorting, the first match is whichever one the folder yields first.
  int rc = glob(path.c_str(), GLOB_NOSORT, nullptr, &found);
  int ok = 0;
  if (rc == 0 && found.gl_pathc > 0) ok = stat_entry(found.gl_pathv[0], entry);
  // Must come after stat_entry, since the matched path belongs to the glob result.
  globfree(&found);
  return ok;
}

// Works on the text alone apart from getcwd: links are not resolved and the path need not exist.
// In /home/u, "..\a\.\b" becomes "/home/u/../a/./b", then the parts home, a, b, and so
// "/home/a/b". An empty name gives the current folder.
int fs_full_path(const char *name, char *out, size_t n) {
  if (!name || !out || n == 0) return 0;
  std::string path = native(name);
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    path = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string piece = path.substr(pos, next - pos);
    if (piece == "..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../x" is "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    pos = next + 1;
  }
  std::string full;
  for (const std::string &p : parts) full += "/" + p;
  if (full.empty()) full = "/";
  // Equal length fails as well, because the terminator needs a byte. Nothing is written to out
  // then.
  if (full.size() >= n) return 0;
  memcpy(out, full.c_str(), full.size() + 1);
  return 1;
}

// An existing folder makes mkdir fail, so 1 means that this call created it, with access for the
// owner only.
int fs_make_dir(const char *path) {
  if (mkdir(native(path).c_str(), 0700) == 0) return 1;
  return 0;
}

int fs_move_no_replace(const char *source, const char *target) {
  std::string from = native(source), to = native(target);
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 1;
  // Only "flag not supported" and "no such system call" lead to the second way. Other errors, an
  // existing target among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return 0;
  // File systems without the flag: a hard link fails on an existing target.
  if (link(from.c_str(), to.c_str()) != 0) {
    return 0;
  }
  // Between link and unlink the file has both names. If the old one cannot be removed, the new one
  // is taken back, so a failed move leaves the source where it was.
  if (unlink(from.c_str()) != 0) {
    unlink(to.c_str());
    return 0;
  }
  return 1;
}

int fs_create_exclusive(const char *path) {
  // O_EXCL makes the existence test and the creation one step, so two processes cannot both
  // succeed for the same name. The new file is empty and private to its owner.
  int fd = open(native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return 0;
  }
  close(fd);
  return 1;
}

int fs_disk_space(const char *path, int64_t *free_bytes, int64_t *total_bytes) {
  struct statvfs st;
  if (statvfs(native(path).c_str(), &st) != 0) {
    return 0;
  }
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000. The cast to 64 bits comes before the product so that it cannot
  // overflow a narrower type.
  if (free_bytes) *free_bytes = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  if (total_bytes) *total_bytes = static_cast<int64_t>(st.f_blocks) * static_cast<int64_t>(st.f_frsize);
  return 1;
}

// Asks the descriptor beneath the stream, so bytes still in the stream's write buffer are not
// counted.
int fs_stream_status(FILE *stream, int64_t *size) {
  if (!stream) return 0;
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return 0;
  if (size) *size = static_cast<int64_t>(st.st_size);
  return 1;
}

// Returns 0 or the errno of the failing call; after a read error, text holds what arrived before
// it. A null name reads standard input. Unlike its neighbours, this function opens the name as
// given, backslashes included.
int fs_read_whole(const char *name, std::string *text, bool keep_open) {
  text->clear();
  int fd = name ? open(name, O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  if (fd < 0) return errno;
  int error = 0;
  char buffer[65536];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = errno;
    if (count <= 0) break;
    text->append(buffer, static_cast<size_t>(count));
  }
  // Standard input is never closed here, and a named file is closed after an error even with
  // keep_open set. The error was saved earlier, so close cannot disturb it.
  if (name && (error || !keep_open)) close(fd);
  return error;
}

int fs_link_target(const char *name, char *out, size_t n) {
  if (!name || !out || n < 2) return 0;
  ssize_t len = readlink(native(name).c_str(), out, n - 1);
  // readlink cuts silently and adds no terminator, so a result that fills all n - 1 bytes is
  // treated as too long. With n = 8, targets of up to 6 bytes pass.
  if (len < 0 || static_cast<size_t>(len) >= n - 1) return 0;
  out[len] = 0;
  return 1;
}

namespace {

// Carries the wanted name into the dl_iterate_phdr callback and the matching path back out.
struct module_search {
  const char *wanted;
  std::string found;
};

// Called once per loaded object; a nonzero return ends the walk, so the first match wins.
int match_module(struct dl_phdr_info *info, size_t, void *data) {
  auto *search = static_cast<module_search *>(data);
  // The main program is listed with an empty name and is passed over; fs_module_file finds it
  // through /proc instead.
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  const char *base = strrchr(info->dlpi_name, '/');
  base = base ? base + 1 : info->dlpi_name;
  std::string wanted = search->wanted;
  // Matches the full path, the file name, or the file name without ".so": "libx" finds
  // "/usr/lib/libx.so" but not "libx.so.1".
  if (wanted == info->dlpi_name || wanted == base || wanted + ".so" == base) {
    search->found = info->dlpi_name;
    return 1;
  }
  return 0;
}

}  // namespace

int fs_module_file(const char *module, char *out, size_t n) {
  if (!out || n < 2) return 0;
  if (!module) {
    ssize_t len = readlink("/proc/self/exe", out, n - 1);
    if (len <= 0 || static_cast<size_t>(len) >= n - 1) return 0;
    out[len] = 0;
    return 1;
  }
  module_search search{module, ""};
  dl_iterate_phdr(match_module, &search);
  if (search.found.empty() || search.found.size() >= n) return 0;
  memcpy(out, search.found.c_str(), search.found.size() + 1);
  return 1;
}

void fs_sleep_ms(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  wait_notice_give();
  // 1500 ms splits into 1 s and 500000000 ns; the nanosecond part must stay below one second.
  struct timespec wait = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep stores the time left in wait when a signal interrupts it, so the loop sleeps the
  // remainder rather than starting over.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// ---- Special folders ----

namespace {

std::string home_folder() {
  const char *home = getenv("HOME");
  return home ? home : "";
}

// A value that is not an absolute path is ignored as if the variable were unset.
std::string env_or(const char *name, const std::string &fallback) {
  const char *value = getenv(name);
  return value && *value == '/' ? std::string(value) : fallback;
}

// A folder named in user-dirs.dirs (XDG_..._DIR="$HOME/..."), or "".
std::string user_dir(const char *key) {
  std::string file = env_or("XDG_CONFIG_HOME", home_folder() + "/.config") + "/user-dirs.dirs";
  FILE *f = fopen(file.c_str(), "r");
  if (!f) return "";
  std::string prefix = std::string(key) + "=";
  char line[1024];
  std::string found;
  while (fgets(line, sizeof line, f)) {
    // The prefix includes "=", so a longer key that merely starts the same does not match.
    if (strncmp(line, prefix.c_str(), prefix.size()) != 0) continue;
    std::string value = line + prefix.size();
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    // Works only once the line ending is gone, since the closing quote has to be the last
    // character.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With HOME=/home/u, "$HOME/Music" becomes "/home/u/Music"; 5 is the length of "$HOME".
    if (value.rfind("$HOME", 0) == 0) value = home_folder() + value.substr(5);
    // Relative values are dropped, and a later line for the same key replaces an earlier one.
    if (!value.empty() && value[0] == '/') found = value;
  }
  fclose(f);
  return found;
}

struct special_folder {
  int32_t number;
  const char *user_dirs_key;  // null: not from user-dirs.dirs
};

// The shell folder numbers with a counterpart here.
constexpr int32_t folder_desktop = 0x0000, folder_documents = 0x0005, folder_music = 0x000d,
                  folder_videos = 0x000e, folder_desktop_directory = 0x0010, folder_app_data = 0x001a,
                  folder_local_app_data = 0x001c, folder_pictures = 0x0027, folder_profile = 0x0028;

// Both desktop numbers share one key, so they give the same folder.
const special_folder user_dirs_table[] = {
    {folder_desktop, "XDG_DESKTOP_DIR"},  {folder_desktop_directory, "XDG_DESKTOP_DIR"},
    {folder_documents, "XDG_DOCUMENTS_DIR"}, {folder_music, "XDG_MUSIC_DIR"},
    {folder_videos, "XDG_VIDEOS_DIR"},    {folder_pictures, "XDG_PICTURES_DIR"},
};

std::string special_folder_text(int32_t number) {
  std::string home = home_folder();
  // Without a home folder the fallback stays empty, so the caller gets no path instead of one
  // starting at the root.
  if (number == folder_local_app_data) return env_or("XDG_DATA_HOME", home.empty() ? "" : home + "/.local/share");
  if (number == folder_app_data) return env_or("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config");
  if (number == folder_profile) return home;
  for (const special_folder &row : user_dirs_table)
    if (row.number == number) return user_dir(row.user_dirs_key);
  return "";
}

}  // namespace

// The result comes from strdup, so the caller must release it with free(). Null means that no path
// is known; whether the folder exists is not checked.
char *special_folder_path(int32_t folder_number) {
  std::string path = special_folder_text(folder_number);
  if (path.empty()) return nullptr;
  return strdup(path.c_str());
}
