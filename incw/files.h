// Files, folders and drives: existence and size queries, folder chains, moves,
// whole-file and line-wise reading with open retries, writing, shortcuts, special
// folders and unique temporary files. Names may use "\" or "/" as separator.
#pragma once

#include <cstdint>
#include <cstdio>

// Queries.
int32_t file_exists(const char *name);
// Full path (at most 260 characters) into buffer (PATH_BUFFER bytes), cleared
// first; 1 on success; buffer untouched for an empty name.
int32_t full_path(const char *name, char *buffer);
int32_t is_directory(const char *path);
int32_t dir_exists(const char *path);
int32_t dir_exists_no_wildcards(const char *path);
int64_t file_size64(const char *name);
uint32_t file_size32(const char *name);
uint32_t file_size_find(const char *name);
int64_t file_size_stream(const char *name);
int32_t stream_is_valid(FILE *stream);
// Rewinds the stream (flags cleared) and answers its file's length; 0 for none.
int64_t stream_length(FILE *stream);
// There are no drive letters: every non-empty path lies on the fixed root "/" (3).
int32_t drive_type(const char *path);
bool is_valid_drive(const char *path);
int64_t disk_free_bytes(const char *path);
int64_t disk_total_bytes(const char *path);

// Changes. make_dirs answers the number of levels created.
int32_t make_dirs(const char *path);
// -1 source missing, -2 target exists without overwrite, 1 moved, 0 failed; an
// existing target is never replaced.
int32_t move_or_rename_file(const char *source, const char *target, int32_t overwrite);
int32_t write_file_data(const char *name, const void *data, size_t length, int32_t truncate);

// Reading. Retries (at most 100) repeat a failed open one second apart.
int32_t read_file_data(const char *name, char **slot, int32_t cap, const char *mode, int32_t retries);
// Lines into a new string array (free_string_array); error 1 for no name or
// output, 2 for a missing file. Lines starting with prefix (any case) are skipped.
int32_t read_file_lines(const char *name, char ***lines, int32_t *error, const char *mode, const char *prefix,
                        int32_t keep_empty, int32_t retries);
// Opens a file, trying retries times (at most 100) one second apart, or once.
FILE *open_with_retries(const char *name, const char *mode, int32_t retries);

// Shortcuts (here: symbolic links) and special folders; results are heap strings.
char *shortcut_target(const char *name);
int32_t resolve_if_shortcut(const char *path, char *out, int32_t size);
char *shell_folder_path(int16_t folder_number);

// Creates a new empty file with a random name in the folder and answers its name
// in a static buffer; null when none can be made.
const char *make_temp_name(const char *folder, const char *extension, int32_t length, int32_t create,
                           int32_t char_class);
