// POSIX folder listings (opendir/readdir with a stat of each entry), unlink,
// rmdir, chdir, getcwd, access, an exclusive copy, stat and the ELF header test.
#include "platform/directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>


namespace {

// A null text becomes an empty string, which the system calls below reject as a missing file.
// "a\b" comes out as "a/b".
std::string native(const char *text) {
  std::string s = text ? text : "";
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

// Exactly one of the three kind bits is set, then read-only and hidden are added. A regular file
// ".rc" with mode 0444 gives 0x20 + 0x01 + 0x02 = 0x23.
uint32_t attributes_of(const char *name, const struct stat &st) {
  uint32_t attributes = 0;
  if (S_ISDIR(st.st_mode))
    attributes |= FS_ATTR_DIRECTORY;
  else if (S_ISREG(st.st_mode))
    attributes |= FS_ATTR_ARCHIVE;
  else
    attributes |= FS_ATTR_SYSTEM;  // devices, pipes and sockets
  // Looks at the owner's write bit alone, not at whether this process may write; fs_access answers
  // that.
  if (!(st.st_mode & S_IWUSR)) attributes |= FS_ATTR_READONLY;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) attributes |= FS_ATTR_HIDDEN;
  return attributes;
}

// The name is cut to 255 bytes plus the terminator if it is longer. Folders report size 0 rather
// than the size of their own data.
void fill_entry(const char *name, const struct stat &st, fs_dir_entry *entry) {
  snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->attributes = attributes_of(name, st);
  entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  entry->write_time = static_cast<int64_t>(st.st_mtime);
  entry->create_time = static_cast<int64_t>(st.st_ctime);
  entry->access_time = static_cast<int64_t>(st.st_atime);
}

// stat, or for a dangling link the link itself.
bool status_of(const std::string &path, struct stat *st) {
  return stat(path.c_str(), st) == 0 || lstat(path.c_str(), st) == 0;
}

}  // namespace

int fs_list_folder(const char *folder, fs_dir_visitor visit, void *context) {
  std::string base = native(folder && *folder ? folder : ".");
  DIR *dir = opendir(base.c_str());
  if (!dir) return 0;
  // The entry names are appended straight to base, so it must end in a slash. back() needs a
  // non-empty string, which the "." default above ensures.
  if (base.back() != '/') base += '/';
  while (struct dirent *found = readdir(dir)) {
    struct stat st;
    // An entry removed between readdir and the stat is skipped, and the listing goes on.
    if (!status_of(base + found->d_name, &st)) continue;
    fs_dir_entry entry;
    fill_entry(found->d_name, st, &entry);
    // A visitor that stops early still counts as success: the result tells only whether the folder
    // could be opened.
    if (!visit(&entry, context)) break;
  }
  closedir(dir);
  return 1;
}

int fs_entry_info(const char *path, fs_dir_entry *entry) {
  std::string name = native(path);
  struct stat st;
  // The status is taken before trailing slashes are cut, so "file/" fails when file is not a
  // folder, while "folder/" works.
  if (name.empty() || !status_of(name, &st)) return 0;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  size_t slash = name.find_last_of('/');
  // "a/b/" gives "b". The root is kept whole, because the text after its only slash would be
  // empty.
  std::string last = slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
  fill_entry(last.c_str(), st, entry);
  return 1;
}

int fs_remove_dir(const char *path) { return rmdir(native(path).c_str()) == 0 ? 1 : 0; }

int fs_remove_file(const char *path) { return unlink(native(path).c_str()) == 0 ? 1 : 0; }

int fs_change_dir(const char *path) { return chdir(native(path).c_str()) == 0 ? 1 : 0; }

int fs_current_dir(char *out, size_t n) { return out && n > 0 && getcwd(out, n) ? 1 : 0; }

int fs_access(const char *path, int write) {
  return access(native(path).c_str(), write ? W_OK : R_OK) == 0 ? 1 : 0;
}

int fs_copy_file(const char *source, const char *target, int fail_if_exists) {
  int in = open(native(source).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  struct stat st;
  // Tested on the open descriptor, so the check applies to the very file that is read. Folders,
  // devices and pipes are refused.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return 0;
  }
  // O_TRUNC is left out because source and target may be the same file; emptying waits until that
  // has been ruled out.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0);
  // The mode counts only when open creates the target, and the umask still applies to it.
  int out = open(native(target).c_str(), flags, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    return 0;
  }
  // Copying a file onto itself would empty it before it is read: refused.
  struct stat target_st;
  // Device and inode together identify a file, so links to the source are caught too. ftruncate
  // must stay last in the chain.
  if (fstat(out, &target_st) != 0 || (target_st.st_dev == st.st_dev && target_st.st_ino == st.st_ino) ||
      ftruncate(out, 0) != 0) {
    close(in);
    close(out);
    return 0;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // write may take less than asked: of 65536 bytes it may accept 40000, and the next round sends
    // the remaining 25536.
    for (ssize_t done = 0; done < got && ok;) {
      ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put;
    }
    if (!ok) break;
  }
  close(in);
  // Some file systems report a failed write only on close, so its result decides too.
  if (close(out) != 0) ok = false;
  return ok ? 1 : 0;
}

// Follows links without the lstat fallback of status_of, so a dangling link gives 0. On failure
// *status is left untouched.
int fs_file_status(const char *path, fs_status *status) {
  struct stat st;
  if (!path || !*path || stat(native(path).c_str(), &st) != 0) return 0;
  status->access_time = static_cast<int64_t>(st.st_atime);
  status->change_time = static_cast<int64_t>(st.st_ctime);
  status->modify_time = static_cast<int64_t>(st.st_mtime);
  status->device = static_cast<uint64_t>(st.st_dev);
  status->rdevice = static_cast<uint64_t>(st.st_rdev);
  status->inode = static_cast<uint64_t>(st.st_ino);
  status->mode = static_cast<uint32_t>(st.st_mode);
  status->links = static_cast<uint64_t>(st.st_nlink);
  status->size = static_cast<int64_t>(st.st_size);
  status->uid = static_cast<uint32_t>(st.st_uid);
  status->gid = static_cast<uint32_t>(st.st_gid);
  return 1;
}

int32_t fs_binary_type(const char *path) {
  int fd = open(native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char header[5] = {0};
  ssize_t got = read(fd, header, sizeof header);
  close(fd);
  // The literal is split because E is a hex digit and would otherwise join the \x7f escape. A file
  // shorter than five bytes is no program.
  if (got != 5 || memcmp(header, "\x7f" "ELF", 4) != 0) return -1;
  // The fifth byte is the ELF class: 1 for 32-bit, 2 for 64-bit.
  return header[4] == 2 ? 6 : header[4] == 1 ? 0 : -1;
}
