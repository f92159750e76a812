// Folder listings and the single-file services the file commands need: entries
// with their attributes and times, removing, copying and testing files, the
// current folder, file status and the kind of an executable file.
#pragma once

#include <cstddef>
#include <cstdint>

// Attribute bits of an entry, as the file commands test them.
enum : uint32_t {
  FS_ATTR_READONLY = 0x01,
  FS_ATTR_HIDDEN = 0x02,
  FS_ATTR_SYSTEM = 0x04,
  FS_ATTR_VOLUME = 0x08,
  FS_ATTR_DIRECTORY = 0x10,
  FS_ATTR_ARCHIVE = 0x20,
  FS_ATTR_NORMAL = 0x80,
};

// One entry of a folder. Times are seconds since 1970 (UTC); "create" is the
// time of the last status change, the nearest this system keeps.
struct fs_dir_entry {
  char name[256];
  uint32_t attributes;
  int64_t size;
  int64_t write_time;
  int64_t create_time;
  int64_t access_time;
};

// Calls visit for every entry of the folder ("." and ".." included) in no
// particular order; visit answers 0 to stop. 0 when the folder cannot be read.
typedef int (*fs_dir_visitor)(const fs_dir_entry *entry, void *context);
int fs_list_folder(const char *folder, fs_dir_visitor visit, void *context);
// The entry a path names (name: its last component); 0 when nothing is there.
int fs_entry_info(const char *path, fs_dir_entry *entry);

int fs_remove_dir(const char *path);
int fs_remove_file(const char *path);
int fs_change_dir(const char *path);
// The current folder into out; 0 when it cannot be read or does not fit.
int fs_current_dir(char *out, size_t n);
// 1 when the file may be read (or, with write set, written).
int fs_access(const char *path, int write);
// Copies a file's bytes and permission bits; with fail_if_exists an existing
// target is kept (created exclusively). 1 on success.
int fs_copy_file(const char *source, const char *target, int fail_if_exists);

// The standard file-status figures.
struct fs_status {
  int64_t access_time;
  int64_t change_time;
  int64_t modify_time;
  uint64_t device;
  uint64_t rdevice;
  uint64_t inode;
  uint32_t mode;
  uint64_t links;
  int64_t size;
  uint32_t uid;
  uint32_t gid;
};
int fs_file_status(const char *path, fs_status *status);

// The kind of an executable file: 0 a 32-bit program, 6 a 64-bit one, -1 when
// the file is no program this system runs or cannot be read.
int32_t fs_binary_type(const char *path);
