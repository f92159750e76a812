// The plug-in's INI routines behind "ini": reading one key of a section, and
// writing, removing a key or removing a section the way the system's profile
// writer does.
#pragma once

#include <cstdint>

// The value of key in section of the file as a new string of the plug-in's heap
// (release with free), or null when the file, section or key is not there. An
// empty file, section or key gives null; a file that will not open is tried again
// for a while first.
char *ini_read(const char *file, const char *section, const char *key);

// Key and value given: stores "key=value" in the section, creating file, section
// or key as needed. Empty value: removes the key. Empty key: removes the section.
// 1 on success, 0 for an empty file or section, a key holding "=", or a file that
// cannot be read or written.
int32_t ini_write(const char *file, const char *section, const char *key, const char *value);
