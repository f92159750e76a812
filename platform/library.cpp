// Run-time libraries on dlopen: a bare name is searched beside the running program
// first, then by the dynamic loader's own search, which never looks in the
// current folder.
#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/process.h"

namespace {

std::string last_error;

void remember_error() {
  const char *text = dlerror();
  last_error = text ? text : "";
}

bool is_regular_file(const std::string &path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The name inside the running program's folder, "" when that folder is unknown.
std::string beside_program(const char *name) {
  std::string path = platform_module_path();
  size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string::npos) return "";
  return path.substr(0, slash + 1) + name;
}

library_handle open_path(const char *path) {
  library_handle library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) remember_error();
  return library;
}

}  // namespace

library_handle library_open(const char *name) {
  last_error.clear();
  if (!name || !*name) return nullptr;
  if (strchr(name, '/') == nullptr) {
    std::string local = beside_program(name);
    if (!local.empty() && is_regular_file(local)) return open_path(local.c_str());
  }
  return open_path(name);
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
