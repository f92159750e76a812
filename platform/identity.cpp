// Identity on POSIX: the password and group databases, the process's groups, and
// a child started from a short-lived intermediate child so no zombie is left.
#include "platform/identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/child_process.h"

namespace {

// Account and group lookups fill a local buffer sized here and copy their result out before it is
// freed, while programs start through an intermediate child that reports over a pipe. When sysconf
// gives no limit the size is 16384, and group lookups take four times that, 65536, as member lists
// can be long.
size_t database_buffer_size() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  return size > 0 ? static_cast<size_t>(size) : 16384;
}

bool group_id(const char *name, gid_t *gid) {
  std::vector<char> buffer(database_buffer_size() * 4);
  group entry{};
  group *found = nullptr;
  // A missing group returns 0 with found left null, so both are tested; an entry too big for the
  // buffer also ends as false.
  if (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  *gid = found->gr_gid;
  return true;
}

}  // namespace

uint32_t identity_effective_uid() { return static_cast<uint32_t>(geteuid()); }

bool identity_user_name(char *buffer, size_t size) {
  if (!buffer || size == 0) return false;
  std::vector<char> scratch(database_buffer_size());
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found) return false;
  size_t length = strlen(found->pw_name);
  // A name of four letters needs size 5; a smaller buffer is left untouched rather than given a
  // cut name.
  if (length + 1 > size) return false;
  memcpy(buffer, found->pw_name, length + 1);
  return true;
}

bool identity_uid_of(const char *name, uint32_t *uid) {
  if (!name || !name[0]) return false;
  std::vector<char> scratch(database_buffer_size());
  passwd entry{};
  passwd *found = nullptr;
  if (getpwnam_r(name, &entry, scratch.data(), scratch.size(), &found) != 0 || !found) return false;
  *uid = static_cast<uint32_t>(found->pw_uid);
  return true;
}

bool identity_in_admin_group() {
  int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0) count = getgroups(count, groups.data());
  if (count < 0) count = 0;
  groups.resize(static_cast<size_t>(count));
  // The effective group is added because getgroups need not list it; when getgroups fails it is
  // the only one compared.
  groups.push_back(getegid());
  for (const char *name : {"sudo", "wheel", "admin"}) {
    gid_t gid = 0;
    if (!group_id(name, &gid)) continue;
    for (gid_t member : groups)
      if (member == gid) return true;
  }
  return false;
}

bool identity_spawn_detached(const char *const *argv) {
  if (!argv || !argv[0]) return false;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The intermediate child starts the program and ends at once; the program is
    // then adopted by init. It tells the parent whether the start worked.
    close(report[0]);
    int32_t started = 0;
    char answer = child_start(argv, &started) ? '1' : '0';
    if (write(report[1], &answer, 1) != 1) _exit(1);
    _exit(0);
  }
  // With the parent's write end closed, a child that dies without answering gives end of file
  // instead of an endless read.
  close(report[1]);
  int status = 0;
  // Waiting before reading cannot deadlock, because the one byte fits in the pipe's buffer.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  char answer = 0;
  if (read(report[0], &answer, 1) != 1) answer = 0;
  close(report[0]);
  return answer == '1';
}
