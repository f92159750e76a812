// Files and directories: renaming, writing, copying, moving, sizing, deleting
// and reading whole files, listing folders (glob, ls), the current folder,
// folder creation, temporary names, shortcuts, full paths and the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interp/vexa.h"

int vexaCommandRen(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandFileSize(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// md and mkdir.
int vexaCommandMkdir(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUnlink(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandNormalPath(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// A path word as a script gives it: unescaped while the escape option is on.
void vexaUnescapeIfOn(char *path);
// Backslashes become forward slashes.
std::string vexaWithSlashes(std::string text);

// What the recursive listing of ls collects and how it writes each entry.
struct dir_tree_options {
  uint32_t type_mask;  // 0x10 folders, 0x27 files
  bool long_form;      // creation time and size before the name
  bool with_path;      // the entry's folder before the name
};
// Collects the entries of folder matching name_pattern, then those of every
// subfolder below it, depth first after each folder's own entries.
void vexaListDirTree(const std::string &folder, const std::string &name_pattern, const dir_tree_options &options,
                     std::vector<std::string> *entries);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaFileAndDirectoryCommands;
