// System information on Linux: uname(2), strerror_r and /proc/<pid>/status and
// smaps_rollup.
#include "platform/sysinfo.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Cuts a text that is too long at size - 1 characters and still ends it with a zero.
void copy_field(char *dest, const char *src, size_t size) {
  snprintf(dest, size, "%s", src);
}

// Sums the kB values of the named lines of a /proc file; -1 when it cannot be
// opened, -2 when none of the names is there.
int64_t sum_kb_fields(const char *path, const char *const *names, size_t name_count) {
  FILE *file = fopen(path, "r");
  // A missing file gets its own answer, -3, so that sysinfo_private_kb can tell it from one that
  // may not be read.
  if (!file) return errno == ENOENT ? -3 : -1;
  char line[256];
  int64_t total = 0;
  bool found = false;
  while (fgets(line, sizeof line, file)) {
    for (size_t i = 0; i < name_count; ++i) {
      size_t length = strlen(names[i]);
      // The colon must follow directly, so a name does not match a longer field name that begins
      // with it.
      if (strncmp(line, names[i], length) != 0 || line[length] != ':') continue;
      int64_t value = 0;
      // The scan skips the blanks before the number and stops at the unit after it.
      if (sscanf(line + length + 1, "%" SCNd64, &value) == 1) {
        total += value;
        found = true;
      }
    }
  }
  fclose(file);
  return found ? total : -2;
}

// Asked before the file of a process is opened, so that a missing process and a missing file can
// be told apart.
bool process_exists(int32_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%" PRId32, pid);
  struct stat info {};
  return pid > 0 && stat(path, &info) == 0;
}

}  // namespace

bool sysinfo_get_uname(sysinfo_uname *info) {
  struct utsname names {};
  if (!info || uname(&names) != 0) return false;
  copy_field(info->system_name, names.sysname, sizeof info->system_name);
  copy_field(info->release, names.release, sizeof info->release);
  copy_field(info->machine, names.machine, sizeof info->machine);
  return true;
}

const char *sysinfo_error_text(int code, char *buffer, size_t size) {
  // strerror_r would make up a text for an unknown code; strerrorname_np answers null there, which
  // becomes the null result.
  if (!buffer || size == 0 || !strerrorname_np(code)) return nullptr;
  const char *text = strerror_r(code, buffer, size);  // the GNU form returns the text
  // The GNU form may return a constant text and leave the buffer untouched.
  if (text != buffer) copy_field(buffer, text, size);
  return buffer;
}

int32_t sysinfo_process_id() { return static_cast<int32_t>(getpid()); }

int64_t sysinfo_resident_bytes(int32_t pid) {
  if (!process_exists(pid)) return -1;
  char path[64];
  snprintf(path, sizeof path, "/proc/%" PRId32 "/status", pid);
  const char *names[] = {"VmRSS"};
  int64_t kb = sum_kb_fields(path, names, 1);
  // Every failure code becomes -1; a figure of 1500 kB becomes 1536000 bytes.
  return kb < 0 ? -1 : kb * 1024;
}

int64_t sysinfo_private_kb(int32_t pid) {
  if (!process_exists(pid)) return -1;
  char path[64];
  snprintf(path, sizeof path, "/proc/%" PRId32 "/smaps_rollup", pid);
  const char *names[] = {"Private_Clean", "Private_Dirty"};
  // The two fields are added: 120 kB clean and 800 kB dirty give 920.
  int64_t kb = sum_kb_fields(path, names, 2);
  if (kb == -3) return -2;  // a kernel without smaps_rollup
  return kb == -2 ? -2 : kb;
}
