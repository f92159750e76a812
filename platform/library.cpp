// Run-time libraries on dlopen: a bare name is searched beside the running program
// first, then by the dynamic loader's own search, which never looks in the
// current folder. A file is checked and tried in a child process before its
// first load, since the dynamic loader itself crashes on some broken files.
#include "platform/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

// The running module's own ELF header, provided by the linker.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((weak, visibility("hidden")));

namespace {

// How long the trial load may take before it counts as hung.
constexpr int kTrialMilliseconds = 10000;

std::string last_error;
std::string last_path;
library_fault last_fault = LIBRARY_FAULT_NONE;

// A library that loaded in a trial: the same file is not tried again.
struct TriedFile {
  std::string name;  // the name given to the loader
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
};
std::vector<TriedFile> tried_files;

void remember_error() {
  const char *text = dlerror();
  last_error = text ? text : "";
}

library_handle refuse(library_fault fault, const std::string &why) {
  last_fault = fault;
  last_error = why;
  return nullptr;
}

// Why a file that is there cannot be a library: a named pipe would hold the
// loader for ever, and a device or a socket has nothing to load. Null for a
// regular file or a folder, of which the loader itself says what it is.
const char *special_file_reason(const struct stat &info) {
  if (S_ISFIFO(info.st_mode)) return "not a library file: it is a named pipe";
  if (S_ISSOCK(info.st_mode)) return "not a library file: it is a socket";
  if (S_ISCHR(info.st_mode)) return "not a library file: it is a character device";
  if (S_ISBLK(info.st_mode)) return "not a library file: it is a block device";
  return nullptr;
}

// The name inside the running program's folder, "" when that folder is unknown.
std::string beside_program(const char *name) {
  std::string path = platform_module_path();
  size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string::npos) return "";
  return path.substr(0, slash + 1) + name;
}

std::string absolute_path(const char *path) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) return resolved;
  if (path[0] == '/') return path;
  char folder[PATH_MAX];
  return getcwd(folder, sizeof folder) ? std::string(folder) + "/" + path : std::string(path);
}

// ---------------------------------------------------------------- the file check

bool read_at(int fd, void *into, size_t length, off_t offset) {
  return pread(fd, into, length, offset) == static_cast<ssize_t>(length);
}

// True when [offset, offset + length) lies inside a file of the given size.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Checks the parts of an ELF file that the dynamic loader trusts blindly: its
// header, its program headers and the file extent of its loadable segments.
library_fault check_elf_file(int fd, uint64_t size, std::string &why) {
  ElfW(Ehdr) header{};
  size_t got = size < sizeof header ? static_cast<size_t>(size) : sizeof header;
  if (!read_at(fd, &header, got, 0) || got < SELFMAG || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    why = "not an ELF shared library";
    return LIBRARY_FAULT_UNLOADABLE;
  }
  if (got < sizeof header) {
    why = "truncated: the file ends inside its ELF header";
    return LIBRARY_FAULT_DAMAGED;
  }
  const ElfW(Ehdr) *own = &__ehdr_start;
  if (own && (header.e_ident[EI_CLASS] != own->e_ident[EI_CLASS] || header.e_ident[EI_DATA] != own->e_ident[EI_DATA] ||
              header.e_machine != own->e_machine)) {
    why = "an ELF file for another kind of machine";
    return LIBRARY_FAULT_UNLOADABLE;
  }
  if (header.e_type != ET_DYN) {
    why = "an ELF file that is not a shared library";
    return LIBRARY_FAULT_UNLOADABLE;
  }
  uint64_t table = static_cast<uint64_t>(header.e_phnum) * sizeof(ElfW(Phdr));
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || !inside(header.e_phoff, table, size)) {
    why = "its program headers lie outside the file";
    return LIBRARY_FAULT_DAMAGED;
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!read_at(fd, segments.data(), static_cast<size_t>(table), static_cast<off_t>(header.e_phoff))) {
    why = "its program headers cannot be read";
    return LIBRARY_FAULT_DAMAGED;
  }
  bool loadable = false;
  for (const ElfW(Phdr) &segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    loadable = loadable || segment.p_type == PT_LOAD;
    if (!inside(segment.p_offset, segment.p_filesz, size) || segment.p_filesz > segment.p_memsz) {
      why = "a loadable segment lies outside the file (is it truncated?)";
      return LIBRARY_FAULT_DAMAGED;
    }
  }
  if (!loadable) {
    why = "it has no loadable segment";
    return LIBRARY_FAULT_DAMAGED;
  }
  return LIBRARY_FAULT_NONE;
}

// ---------------------------------------------------------------- the trial load

// In the child: loads the library with the fatal signals at their defaults and
// says on the pipe whether the load returned. Never returns.
[[noreturn]] void trial_child(const char *target, int report_fd) {
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) signal(sig, SIG_DFL);
  int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
  }
  char answer = dlopen(target, RTLD_NOW | RTLD_LOCAL) ? 'y' : 'n';
  ssize_t ignored = write(report_fd, &answer, 1);
  (void)ignored;
  _exit(0);
}

// How the child ended, for the report.
std::string child_ending(int status) {
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char *name = strsignal(sig);
    return "the dynamic loader crashed on it (signal " + std::to_string(sig) + (name ? std::string(": ") + name : "") +
           ")";
  }
  if (WIFEXITED(status)) return "the dynamic loader ended its process (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  return "the dynamic loader ended its process";
}

// Waits for the child's one byte until the deadline; -1 on time-out, 0 at the
// end of the pipe without an answer, 1 with an answer.
int wait_for_answer(int fd) {
  pollfd request{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&request, 1, kTrialMilliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return -1;
  char answer;
  ssize_t got;
  do {
    got = read(fd, &answer, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? 1 : 0;
}

// Loads the library once in a child process. LIBRARY_FAULT_NONE when the load
// returned there (whether or not it succeeded: the real load reports why not).
library_fault trial_load(const char *target, std::string &why) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return LIBRARY_FAULT_NONE;  // no trial to be had
  pid_t child = fork();
  if (child == 0) trial_child(target, pipe_fds[1]);
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    return LIBRARY_FAULT_NONE;
  }
  int answered = wait_for_answer(pipe_fds[0]);
  close(pipe_fds[0]);
  if (answered < 0) kill(child, SIGKILL);
  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(child, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (answered == 1) return LIBRARY_FAULT_NONE;
  why = answered < 0 ? "the dynamic loader did not finish loading it within " +
                           std::to_string(kTrialMilliseconds / 1000) + " s"
                     : reaped == child ? child_ending(status) : "the dynamic loader crashed on it";
  return LIBRARY_FAULT_DAMAGED;
}

bool same_file(const TriedFile &a, const TriedFile &b) {
  return a.name == b.name && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// Checks a library before its first load in this process: the file itself when
// there is one to look at, then a trial load in a child process.
library_fault vet_library(const char *target, const std::string &file, std::string &why) {
  TriedFile identity{target, 0, 0, 0, {}};
  int fd = file.empty() ? -1 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat info{};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      identity = TriedFile{target, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
      library_fault fault = check_elf_file(fd, static_cast<uint64_t>(info.st_size), why);
      if (fault != LIBRARY_FAULT_NONE) {
        close(fd);
        return fault;
      }
    }
    close(fd);
  }
  for (const TriedFile &tried : tried_files)
    if (same_file(tried, identity)) return LIBRARY_FAULT_NONE;
  library_fault fault = trial_load(target, why);
  if (fault == LIBRARY_FAULT_NONE) tried_files.push_back(identity);
  return fault;
}

library_handle open_checked(const char *target, const std::string &file) {
  struct stat info{};
  const char *special = file.empty() || stat(file.c_str(), &info) != 0 ? nullptr : special_file_reason(info);
  if (special) return refuse(LIBRARY_FAULT_UNLOADABLE, special);
  std::string why;
  library_fault fault = vet_library(target, file, why);
  if (fault != LIBRARY_FAULT_NONE) return refuse(fault, why);
  library_handle library = dlopen(target, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    last_fault = LIBRARY_FAULT_UNLOADABLE;
    remember_error();
  }
  return library;
}

}  // namespace

library_handle library_open(const char *name) {
  last_error.clear();
  last_path.clear();
  last_fault = LIBRARY_FAULT_NONE;
  if (!name || !*name) return refuse(LIBRARY_FAULT_UNLOADABLE, "no library name");
  if (strchr(name, '/') == nullptr) {
    std::string local = beside_program(name);
    last_path = local.empty() ? name : local;
    // A file of that name beside the program is the one meant, whatever it is:
    // what is wrong with it is the reason, not that the system has none.
    struct stat info{};
    if (!local.empty() && stat(local.c_str(), &info) == 0) return open_checked(local.c_str(), local);
    return open_checked(name, "");  // left to the system's search
  }
  last_path = absolute_path(name);
  return open_checked(name, last_path);
}

void *library_symbol(library_handle library, const char *name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

bool library_close(library_handle library) { return library && dlclose(library) == 0; }

bool library_keep_resident(const char *name) {
  library_handle library = name ? dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) : nullptr;
  if (!library) return false;
  dlclose(library);  // the flag stays: the library is never unmapped
  return true;
}

const char *library_last_error() { return last_error.c_str(); }

library_fault library_last_fault() { return last_fault; }

const char *library_last_path() { return last_path.c_str(); }

const char *library_path_of(library_handle library) {
  link_map *map = nullptr;
  if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return "";
  return map->l_name;
}
