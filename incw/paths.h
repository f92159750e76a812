// Taking paths apart without touching the file system: folder, name, stem and
// extension, stripping levels, adding separators and extensions. "\" and "/" are
// both separators; results are written with the separator the path already uses.
#pragma once

#include <cstdint>

// A path buffer: the path limit plus the terminator.
constexpr int32_t PATH_LIMIT = 260;
constexpr int32_t PATH_BUFFER = PATH_LIMIT + 1;

inline bool is_path_separator(char c) { return c == '\\' || c == '/'; }

// Folder of a loaded module (null: the program) as a new heap string; null when unknown.
char *module_directory(const char *module);

// In place, on buffers of PATH_BUFFER bytes.
void path_strip_levels(char *path, int32_t n);
void path_add_ext(char *path, const char *ext);
void path_add_slash(char *path, char separator);

// The extension from the last "." of the file name (".*" for a name ending in
// "*" without one); out holds PATH_BUFFER bytes. Returns out.
char *path_get_ext(const char *path, char *out);
const char *path_get_ext_static(const char *path);
int32_t path_is_root(const char *path);
// Folder part of at most n characters into out (n + 1 bytes).
char *path_dirname(const char *path, char *out, int32_t n);
const char *path_dirname_static(const char *path);
char *path_stem(const char *path, char *out);
char *path_basename(const char *path, char *out);
const char *path_basename_static(const char *path);
int32_t has_wildcards(const char *text);
