// The file system as the path routines need it: looking names up (also by
// pattern), folders, moves that never overwrite, exclusive creation, free space,
// module file names and the special folders of the desktop (XDG).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a lookup found: the first entry for a name or a wildcard pattern.
struct fs_entry {
  int is_directory;
  int64_t size;
};

// Copies text into out (room for n bytes) with every "\" turned into "/".
void fs_native_name(const char *text, char *out, size_t n);
// 1 and the entry when the name (a "*"/"?" pattern allowed) names something.
int fs_find_first(const char *name, fs_entry *entry);
// Absolute form of the name, "." and ".." removed lexically, into out; 0 when it
// does not fit or the current folder is unknown.
int fs_full_path(const char *name, char *out, size_t n);
// Creates one folder level (mode 0700); 1 on success.
int fs_make_dir(const char *path);
// Moves a file; never replaces an existing target. 1 on success.
int fs_move_no_replace(const char *source, const char *target);
// Creates an empty file that must not exist yet (O_EXCL, mode 0600); 1 on success.
int fs_create_exclusive(const char *path);
// Free and total bytes of the file system holding the path; 0 when it fails.
int fs_disk_space(const char *path, int64_t *free_bytes, int64_t *total_bytes);
// 1 when the stream's descriptor answers a status query; its file size in *size.
int fs_stream_status(FILE *stream, int64_t *size);
// Target of a symbolic link into out; 0 when the name is no link or it does not fit.
int fs_link_target(const char *name, char *out, size_t n);
// File name of a loaded module (null: the program itself) into out; 0 when unknown.
int fs_module_file(const char *module, char *out, size_t n);
// Reads the whole file, its name as given (null: standard input), into *text. 0, or the
// system's error number when it cannot be opened or read (EISDIR for a folder).
// With keep_open a file read stays open until the process ends.
int fs_read_whole(const char *name, std::string *text, bool keep_open = false);
// Sleeps for the given milliseconds.
void fs_sleep_ms(int32_t milliseconds);

// The special folder of a shell folder number (local application data,
// application data, profile, documents, desktop, pictures, music, videos) as a new
// heap string; null for numbers without a counterpart or an unknown folder.
char *special_folder_path(int32_t folder_number);
