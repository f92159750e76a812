// The reader of INI-style settings files: one value of a key in a section, and
// its reading as a yes/no flag.
#pragma once

#include <cstdint>

// The value in a static 256-byte buffer that the next call overwrites; null when
// an argument is null or empty, the file cannot be read or the key is not in the
// section. Section and key are compared without regard to case.
const char *ini_get_string(const char *file, const char *section, const char *key);

// Sets *flag to 0, then to 1 for a value of yes, true (any case) or 1 (trimmed of
// ";", blanks, tabs and double quotes). Answers 1 when the key has a non-empty value.
int32_t ini_get_bool(const char *file, const char *section, const char *key, int32_t *flag);
