// The first/next-file search of the file commands: the entries of a folder
// whose names match the file-name part of a pattern, with their attributes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/directory.h"

// Entries the pattern finds, sorted by name. The pattern's folder part is
// listed ("." and ".." included) and each name matched against its file-name
// part: "*" and "*.*" match every name, other patterns as wildcard_match does.
// A file-name part without wildcards finds the one entry the pattern names.
// Answers the number found.
int32_t find_entries(const char *pattern, std::vector<fs_dir_entry> *found);
