// The whole-file and folder commands: thin layers over the path, file and
// dialog routines that add argument syntax, option words, result texts and
// messages. Paths are written with "/"; a "\" a script gives is a separator too.
#include "commands/system/files_and_directories.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/system/option_commands.h"
#include "incw/console.h"
#include "incw/dialogs.h"
#include "incw/dynamic_strings.h"
#include "incw/file_search.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "incw/paths.h"
#include "incw/size_limit.h"
#include "incw/string_search.h"
#include "incw/system_services.h"
#include "incw/wildcard.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace {

// Implements the script commands that work on whole files and folders, from cd and mkdir through
// copying, deleting and listing to reading, writing and file dialogs. A command checks its word
// count, reads its options, calls a platform or path routine and stores the answer in the
// interpreter's result, with the status as return value. The commands that work on groups of files
// share one path: a pattern goes to find_entries, dot entries and unwanted kinds are dropped, and
// the folder part is put back before the name. The escape switch opt_escape and the process's
// current folder are shared state that affects later calls.
constexpr uint32_t files_mask = 0x27;
constexpr uint32_t folders_mask = FS_ATTR_DIRECTORY;
// vexaCommandUnlink tries to remove an entry that has at least one of these bits. An entry with
// none of them is passed over.
constexpr uint32_t deletable_attributes = 0x01 | 0x02 | 0x04 | 0x20 | 0x80 | 0x100 | 0x800;

std::string decimal(int64_t value) {
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

// Cuts blanks, tabs and line ends from the end, so a path taken from a line of text still
// resolves. A text of nothing else becomes empty.
void rtrim_line_ends(std::string &text) {
  while (!text.empty() && strchr("\r\n\t ", text.back())) text.pop_back();
}

// These two stand for the folder itself and its parent. In the recursive listing, following them
// would keep the walk from ending.
bool is_dot_entry(const fs_dir_entry &entry) { return strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0; }

bool is_folder(const fs_dir_entry &entry) { return entry.attributes & FS_ATTR_DIRECTORY; }

// Not simply the opposite of is_folder: a volume label is neither, so listings that choose by the
// two tests leave it out.
bool is_plain_file(const fs_dir_entry &entry) { return !(entry.attributes & (FS_ATTR_DIRECTORY | FS_ATTR_VOLUME)); }

// The folder part of a path with a trailing "/", "" when it has none.
std::string folder_with_slash(const std::string &path) {
  char folder[PATH_BUFFER];
  path_dirname(path.c_str(), folder, PATH_LIMIT);
  std::string text = vexaWithSlashes(folder);
  // "src/a.c" gives "src/" and a root "/" stays single. The result can be joined with an entry
  // name directly.
  if (!text.empty() && text.back() != '/') text += '/';
  return text;
}

// An empty folder adds nothing, so the name stays relative: "" and "a" give "a", not "/a".
std::string join_path(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An empty string marks a path that could not be resolved; callers test for it before they search
// or copy.
std::string full_or_empty(const char *path) {
  char full[PATH_BUFFER];
  return full_path(path, full) ? full : "";
}

// Looks for the space character alone; a tab does not count.
bool has_blank(const std::string &text) { return text.find(' ') != std::string::npos; }

std::string lower(std::string text) {
  for (char &c : text) c = downcase_char(c);
  return text;
}

// Calendar fields as people write them: the full year and months from 1.
struct utc_time {
  int year, month, day, hour, minute, second;
};

utc_time utc_of(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm parts = {};
  // gmtime returns a pointer to shared storage, so the fields are copied at once. When it returns
  // null for a time it cannot express, the zeroed fields remain.
  if (const struct tm *found = gmtime(&t)) parts = *found;
  // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// A variable's value stored byte for byte (NUL bytes included) with its size.
int set_var_bytes(vexaInterp *interp, const char *name, const char *bytes, int32_t length) {
  // Storing an empty text first goes through the normal variable path, which creates the variable
  // and can refuse it. The bytes are put in afterwards.
  int status = set_var(interp, name, "", nullptr);
  if (status != VEXA_OK) return status;
  vexaVar *var = vexaFindVar(interp, name);
  // Without a plain variable to fill, the value is stored as ordinary text, which ends at its
  // first NUL byte.
  if (!var || var->table) return set_var(interp, name, bytes, nullptr);
  // vexaStoreBytes returns non-zero on failure, the reverse of a flag result.
  return vexaStoreBytes(var, bytes, length) ? VEXA_ERROR : VEXA_OK;
}

}  // namespace

// Works in place and passes no buffer size, so the argument must be writable. Later reads of the
// same word see the unescaped path.
void vexaUnescapeIfOn(char *path) {
  if (opt_escape) vexaUnescape(path);
}

// Takes its text by value, so the caller's string keeps its backslashes.
std::string vexaWithSlashes(std::string text) {
  for (char &c : text)
    if (c == '\\') c = '/';
  return text;
}

// ---------------------------------------------------------------- simple commands

int vexaCommandRen(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  // Renaming never replaces an existing name, as the system's rename does not.
  return vexaSetFlagResult(interp, fs_move_no_replace(argv[1], argv[2]) != 0);
}

int vexaCommandMkdir(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetFlagResult(interp, fs_make_dir(argv[1]) != 0);
}

static int vexaCommandMkdirs(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // A return of zero or below from make_dirs counts as failure and gives 0.
  return vexaSetFlagResult(interp, make_dirs(argv[1]) > 0);
}

static int vexaCommandRmdir(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetFlagResult(interp, fs_remove_dir(argv[1]) != 0);
}

int vexaCommandNormalPath(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // An unresolvable path gives an empty result with an OK status.
  return vexaSetTextResult(interp, full_or_empty(argv[1]));
}

static int vexaCommandLinkToPath(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char target[PATH_BUFFER];
  // A failed lookup returns the error status without setting a message here.
  if (!resolve_if_shortcut(argv[1], target, PATH_LIMIT)) return VEXA_ERROR;
  return vexaSetTextResult(interp, target);
}

int vexaCommandFileSize(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  if (file_exists(argv[1])) return vexaSetIntResult(interp, file_size64(argv[1]));
  // The result is set to 0 before the error is reported for the missing file.
  vexaSetTextResult(interp, "0");
  return vexaReportErrorAt(interp, "%s: %s accessing file '%s'", argv[0], "Error", argv[1]);
}

// getcwd and pwd.
static int vexaCommandGetCwd(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // The result has three forms: -unix gives plain slashes under either word, getcwd without it
  // gives escaped text, and pwd gives the path as the system returns it.
  bool unix_form = false;
  for (int32_t i = 1; i < argc; i++)
    if (strcmp(argv[i], "-unix") == 0) unix_form = true;
  char cwd[PATH_BUFFER];
  if (!fs_current_dir(cwd, sizeof cwd)) {
    vexaSetTextResult(interp, "");
    return VEXA_ERROR;
  }
  if (unix_form) return vexaSetTextResult(interp, vexaWithSlashes(cwd));
  if (str_icmp(argv[0], "getcwd") != 0) return vexaSetTextResult(interp, cwd);
  // Owned here and freed after the result is set; null from the escaping gives an empty result.
  char *escaped = vexaEscapeString(cwd);
  vexaSetTextResult(interp, escaped ? escaped : "");
  free(escaped);
  return VEXA_OK;
}

// cd and chdir (and "cd.." when registered under that word).
static int vexaCommandChdir(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // This word carries its target in its own name, so it needs no argument.
  if (strcmp(argv[0], "cd..") == 0) return vexaSetFlagResult(interp, fs_change_dir("..") != 0);
  // Without a folder the command does nothing and reports success.
  if (argc < 2) return VEXA_OK;
  char path[PATH_BUFFER];
  // The path is cut to the limit and unescaped in a local buffer, so the script's word is not
  // changed.
  strcpy_n(path, argv[1], PATH_LIMIT);
  vexaUnescapeIfOn(path);
  std::string folder = vexaWithSlashes(path);
  // Trailing separators go, but the root stays itself.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return vexaSetFlagResult(interp, fs_change_dir(folder.c_str()) != 0);
}

static int vexaCommandMktemp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Both words are optional: the extension falls back to tmp, and a missing folder is passed as
  // null.
  const char *extension = argc > 1 ? argv[1] : "tmp";
  const char *folder = argc > 2 ? argv[2] : nullptr;
  const char *name = make_temp_name(folder, extension, 8, 1, 1);
  if (name) return vexaSetTextResult(interp, name);
  return vexaReportErrorAt(interp, "%s: Failed to create temp file or folder", argv[0]);
}

// ---------------------------------------------------------------- writing, copying, moving

static int vexaCommandWriteFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Options start at the fourth word, so a path or a text that begins with "-" is not mistaken for
  // one.
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool append = false, unescape = false, from_var = false, have_length = false;
  int64_t length = 0;
  for (int32_t i = 3; i < argc; i++) {
    if (strcmp(argv[i], "-append") == 0)
      append = true;
    else if (strcmp(argv[i], "-unescape") == 0)
      unescape = true;
    else if (strcmp(argv[i], "-var") == 0)
      from_var = true;
    else if (argv[i][0] != '-' && !have_length) {
      // The first word without a dash is the length; later ones are ignored.
      length = read_int64(argv[i]);
      have_length = true;
    }
  }
  char *text = argv[2];
  if (from_var) {
    vexaVar *var = vexaGetVar(interp, argv[2], -1);
    // With -var the third word names a variable. It must be a plain one with a value, since an
    // array has no single text to write.
    if (!var || var->type != VAR_AUTO || !var->val) {
      vexaSetTextResult(interp, "0");
      return VEXA_ERROR;
    }
    text = var->val;
  }
  if (unescape) vexaUnescape(text);
  size_t whole = strlen(text);
  // A length of zero or below, or one beyond the text, means the whole text: for "hello", 3 writes
  // "hel" and 10 writes all five characters. The sign is tested first because a negative number
  // would turn huge when unsigned.
  size_t count = length <= 0 || static_cast<uint64_t>(length) > whole ? whole : static_cast<size_t>(length);
  // The last argument is 0 for appending and 1 for a fresh write.
  return vexaSetFlagResult(interp, write_file_data(argv[1], text, count, append ? 0 : 1) != 0);
}

namespace {

// A copy end: its full path and whether it names a folder (trailing "/").
struct copy_end {
  std::string path;
  // False when the path did not resolve; path is then empty and its last character must not be
  // read.
  bool ok;
};

copy_end full_copy_path(const char *argument) {
  std::string text = argument;
  rtrim_line_ends(text);
  // Noted before the path is resolved, since the full form may lose the trailing separator that
  // says a folder is meant.
  bool folder_form = !text.empty() && is_path_separator(text.back());
  std::string full = full_or_empty(text.c_str());
  if (full.empty()) return {"", false};
  // Puts the mark back, without doubling it at the root.
  if (folder_form && full.back() != '/') full += '/';
  return {full, true};
}

}  // namespace

// Copies the plain files that match the source into a folder or onto one name, and returns how
// many copies succeeded. Failed copies are left out of the count and do not stop the rest.
static int vexaCommandCopyFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool replace = argc > 3 && strcmp(argv[3], "-y") == 0;
  vexaUnescapeIfOn(argv[1]);
  vexaUnescapeIfOn(argv[2]);
  // A target has to be one place, so a pattern there is refused before anything is created.
  if (has_wildcards(argv[2])) {
    console_printf("%s: %s target filespec '%s'\r\n", argv[0], "Invalid", argv[2]);
    return VEXA_ERROR;
  }
  copy_end source = full_copy_path(argv[1]);
  copy_end target = full_copy_path(argv[2]);
  // Also protects the lines below, which read the last character of both paths.
  if (!source.ok || !target.ok) return vexaSetTextResult(interp, "0");
  if (source.path.back() == '/') source.path += "*.*";
  // An existing folder given without its slash is still a folder. A name that does not exist and
  // has no slash is taken as a file name.
  if (target.path.back() != '/' && is_directory(target.path.c_str())) target.path += '/';
  bool into_folder = target.path.back() == '/';
  // The slash is enough to ask for a folder, so a missing one is created before the copying
  // starts.
  if (into_folder && !is_directory(target.path.c_str())) make_dirs(target.path.c_str());
  // Found entries carry names alone, so the folder part is kept to rebuild their paths.
  std::string source_folder = folder_with_slash(source.path);
  std::vector<fs_dir_entry> found;
  find_entries(source.path.c_str(), &found);
  int64_t copied = 0;
  for (const fs_dir_entry &entry : found) {
    if (is_dot_entry(entry) || !is_plain_file(entry)) continue;
    std::string to = into_folder ? target.path + entry.name : target.path;
    // The last argument asks the copy to fail on an existing target, unless -y was given.
    if (fs_copy_file((source_folder + entry.name).c_str(), to.c_str(), replace ? 0 : 1)) copied++;
  }
  return vexaSetIntResult(interp, copied);
}

static int vexaCommandMoveFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool overwrite = argc > 3 && strcmp(argv[3], "-overwrite") == 0;
  vexaUnescapeIfOn(argv[1]);
  vexaUnescapeIfOn(argv[2]);
  // Turns the routine's codes into script results: 1 is success, -1 a missing source and -2 an
  // existing target. Other codes give a plain 0 without an error.
  switch (move_or_rename_file(argv[1], argv[2], overwrite ? 1 : 0)) {
    case 1:
      return vexaSetTextResult(interp, "1");
    case -1:
      return vexaReportErrorAt(interp, "%s: Source file %s not found", argv[0], argv[1]);
    case -2:
      return vexaReportErrorAt(interp, "%s: %s already exists. User -overwrite", argv[0], argv[2]);
    default:
      return vexaSetTextResult(interp, "0");
  }
}

// Deletes the files that match a path or pattern and returns their number. A failed removal ends
// the command, so files removed before it stay removed, unless -nocomplain lets the loop go on.
int vexaCommandUnlink(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool verbose = false, quiet = false;
  for (int32_t i = 2; i < argc; i++) {
    if (strcmp(argv[i], "-verbose") == 0) verbose = true;
    if (strcmp(argv[i], "-nocomplain") == 0) quiet = true;
  }
  vexaUnescapeIfOn(argv[1]);
  // Tested on the unescaped word, before it is expanded to a full path. Narrower patterns such as
  // "*.tmp" pass.
  if (strstr(argv[1], "*.*") || strcmp(argv[1], "*") == 0) {
    vexaSetTextResult(interp, "");
    return vexaReportErrorAt(interp, "%s: Wildcard *.* or * is not allowed", argv[0]);
  }
  std::string pattern = full_or_empty(argv[1]);
  std::string folder = folder_with_slash(pattern);
  std::vector<fs_dir_entry> found;
  // An unresolved path is not searched; found stays empty and the result is 0.
  if (!pattern.empty()) find_entries(pattern.c_str(), &found);
  int64_t deleted = 0;
  for (const fs_dir_entry &entry : found) {
    if (is_dot_entry(entry)) continue;  // the folder itself and its parent are no files to delete
    std::string path = folder + entry.name;
    // The bits decide whether removal is tried. What does not get this far is at most reported as
    // a folder below.
    if (entry.attributes & deletable_attributes) {
      if (fs_remove_file(path.c_str())) {
        deleted++;
        if (verbose) console_printf("%s\r\n", path.c_str());
        continue;
      }
      if (quiet) continue;
      if (verbose) {
        // The reason is fetched right after the failed call, before other calls can replace the
        // last error. The text is owned here.
        char *reason = last_error_text(0);
        vexaReportErrorAt(interp, "%s: Unlink '%s' failed (%s)", argv[0], argv[1], reason ? reason : "0");
        free(reason);
        vexaSetTextResult(interp, "0");
      }
      return vexaReportErrorAt(interp, "%s: %s not found", argv[0], path.c_str());
    }
    if (is_folder(entry) && !quiet)
      console_printf("%s: %s is a directory (0x%x)\r\n", argv[0], entry.name, static_cast<unsigned>(entry.attributes));
  }
  // Failures skipped under -nocomplain would otherwise leave their error code behind after a
  // command that succeeded.
  set_last_error_code(0);
  return vexaSetIntResult(interp, deleted);
}

// ---------------------------------------------------------------- listings

static int vexaCommandGlob(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Without -type both kinds are listed.
  bool files = true, folders = true, typed = false, nocase = false;
  std::string search_folder;
  bool have_directory = false;
  int32_t last_used = 0;  // the last argument taken by an option or its value
  for (int32_t i = 1; i < argc; i++) {
    if (strncmp(argv[i], "-type", 5) == 0 && i + 1 < argc) {
      // The first -type clears the defaults and later ones add to it, so "-type f -type d" selects
      // both, as "-type fd" does.
      if (!typed) files = folders = false;
      typed = true;
      files = files || strchr(argv[i + 1], 'f');
      folders = folders || strchr(argv[i + 1], 'd');
      last_used = ++i;
    } else if (strcmp(argv[i], "-directory") == 0 && i + 1 < argc) {
      search_folder = argv[i + 1];
      have_directory = true;
      last_used = ++i;
    } else if (strcmp(argv[i], "-nocase") == 0) {
      nocase = true;
      last_used = i;
    }
  }
  // The last word is the pattern unless an option used it. In "glob -type f *.c" last_used is 2
  // and the last index 3, so "*.c" is taken; in "glob -type f" both are 2 and the pattern is "*".
  std::string pattern = argc > 1 && last_used < argc - 1 ? argv[argc - 1] : "*";
  std::string prefix = folder_with_slash(pattern);
  std::string search;
  if (have_directory)
    search = has_wildcards(search_folder.c_str()) ? search_folder : join_path(search_folder, "*.*");
  else
    search = prefix + "*.*";
  char name_part[PATH_BUFFER];
  path_basename(pattern.c_str(), name_part);
  // A pattern that ends in a slash has no name part and matches every name.
  std::string names = *name_part ? name_part : "*.*";
  std::vector<fs_dir_entry> found;
  find_entries(search.c_str(), &found);
  std::string list;
  for (const fs_dir_entry &entry : found) {
    if (is_dot_entry(entry) || !wildcard_match(entry.name, names.c_str(), nocase ? 1 : 0)) continue;
    bool wanted = is_folder(entry) ? folders : is_plain_file(entry) && files;
    if (!wanted) continue;
    std::string item = prefix + entry.name;
    // Braces keep a name with a space as one list element.
    list += has_blank(entry.name) ? "{" + item + "}" : item;
    list += ' ';
  }
  while (!list.empty() && list.back() == ' ') list.pop_back();
  return vexaSetTextResult(interp, list);
}

namespace {

// An entry's class for the recursive listing: a plain entry counts as 0x08.
uint32_t tree_class(uint32_t attributes) {
  const uint32_t special = FS_ATTR_READONLY | FS_ATTR_HIDDEN | FS_ATTR_SYSTEM | FS_ATTR_DIRECTORY;
  // The volume bit serves as the mark for plain entries. It is free for that because
  // vexaListDirTree drops real volume labels before it asks for the class.
  return attributes & special ? attributes & ~FS_ATTR_VOLUME : attributes | FS_ATTR_VOLUME;
}

// One line of the recursive listing: with long_form the creation time in UTC and the size come
// first, then the folder if asked for, then the name.
std::string tree_entry_text(const std::string &folder, const fs_dir_entry &entry, const dir_tree_options &options) {
  std::string text;
  if (options.long_form) {
    utc_time t = utc_of(entry.create_time);
    char stamp[64];
    // The width of 2 is a minimum, so the year prints in full: 2024/03/05 07:09.
    snprintf(stamp, sizeof stamp, "%2.2i/%2.2i/%2.2i %2.2i:%2.2i ", t.year, t.month, t.day, t.hour, t.minute);
    text += stamp;
    text += decimal(entry.size) + " ";
  }
  if (options.with_path) text += folder + "/";
  text += has_blank(entry.name) ? "{" + std::string(entry.name) + "}" : entry.name;
  return text;
}

}  // namespace

// Appends to entries without clearing it, so the recursive calls collect into one list. The
// matches of a folder come before those of its subfolders.
void vexaListDirTree(const std::string &folder, const std::string &name_pattern, const dir_tree_options &options,
                     std::vector<std::string> *entries) {
  std::vector<fs_dir_entry> found;
  find_entries(join_path(folder, name_pattern).c_str(), &found);
  for (const fs_dir_entry &entry : found) {
    if (is_dot_entry(entry) || (entry.attributes & FS_ATTR_VOLUME)) continue;
    // Volume labels are already gone here, so the class can be compared with the mask bit by bit.
    if (tree_class(entry.attributes) & options.type_mask) entries->push_back(tree_entry_text(folder, entry, options));
  }
  std::vector<fs_dir_entry> subfolders;
  // Subfolders need a search of their own: with a pattern such as "*.txt", a folder named "docs"
  // would not be found and its files would be missed.
  find_entries(join_path(folder, "*").c_str(), &subfolders);
  for (const fs_dir_entry &entry : subfolders)
    if (!is_dot_entry(entry) && is_folder(entry)) vexaListDirTree(join_path(folder, entry.name), name_pattern, options, entries);
}

namespace {

// Chooses between lines ended by CR LF, one list of words, and elements of an array variable.
enum class ls_output { lines, list, array };

struct ls_request {
  std::string pattern = "*.*";
  // Stays 0 while options are read, so that no choice at all can be told from a choice.
  uint32_t mask = 0;
  bool long_form = false, lower_case = false, with_path = false, recursive = false;
  ls_output output = ls_output::lines;
  // May stay empty for list output, which then becomes the command's result. Array output is
  // chosen together with a name.
  std::string target;  // the list variable or the array
};

ls_request read_ls_arguments(int32_t argc, char **argv) {
  ls_request request;
  // The first word without a dash is the pattern; without one the default "*.*" stays.
  for (int32_t i = 1; i < argc; i++)
    if (argv[i][0] != '-') {
      request.pattern = argv[i];
      break;
    }
  for (int32_t i = 2; i < argc; i++) {
    const char *word = argv[i];
    // A next word with a dash is another option and not a variable name, so "-list -la" leaves the
    // target empty.
    bool value_follows = i + 1 < argc && argv[i + 1][0] != '-';
    // The kind options add up: "-af -ad" equals "-all".
    if (strcmp(word, "-af") == 0)
      request.mask |= files_mask;
    else if (strcmp(word, "-ad") == 0)
      request.mask |= folders_mask;
    else if (strcmp(word, "-all") == 0)
      request.mask |= files_mask | folders_mask;
    else if (strcmp(word, "-la") == 0)
      request.long_form = true;
    else if (strcmp(word, "-lc") == 0)
      request.lower_case = true;
    else if (strcmp(word, "-path") == 0)
      request.with_path = true;
    else if (strcmp(word, "-r") == 0)
      request.recursive = true;
    else if (strcmp(word, "-list") == 0) {
      request.output = ls_output::list;
      if (value_follows) request.target = argv[++i];
    } else if (strcmp(word, "-array") == 0 && value_follows) {
      request.output = ls_output::array;
      request.target = argv[++i];
    }
  }
  // No kind option means both files and folders.
  if (request.mask == 0) request.mask = files_mask | folders_mask;
  return request;
}

// One entry of the plain listing. It shows the last write time, where the recursive form shows the
// creation time.
std::string flat_entry_text(const ls_request &request, const std::string &folder, const fs_dir_entry &entry) {
  std::string text;
  if (request.long_form) {
    utc_time t = utc_of(entry.write_time);
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%2.2i/%2.2i/%4.4i %2.2i:%2.2i:%2.2i ", t.day, t.month, t.year, t.hour, t.minute,
             t.second);
    text += stamp;
    char size[40];
    // Lines pad the size to 15 places so that columns align. A list leaves the padding out, as it
    // would add empty space between words.
    if (request.output == ls_output::list)
      snprintf(size, sizeof size, "%" PRId64 " ", entry.size);
    else
      snprintf(size, sizeof size, "%15" PRId64 " ", entry.size);
    text += size;
  }
  // The folder already ends in "/" or is empty, so no separator is added.
  if (request.with_path) text += folder;
  std::string name = request.lower_case ? lower(entry.name) : std::string(entry.name);
  text += request.output == ls_output::list && has_blank(name) ? "{" + name + "}" : name;
  return text;
}

}  // namespace

static int vexaCommandLs(vexaInterp *interp, int32_t argc, char **argv, void *) {
  ls_request request = read_ls_arguments(argc, argv);
  // An existing variable is refused before the search, so old elements do not mix with new ones.
  if (request.output == ls_output::array && vexaGetVar(interp, request.target.c_str(), -1))
    return vexaReportErrorAt(interp, "%s: Variable '%s' exists", argv[0], request.target.c_str());
  std::string pattern = vexaWithSlashes(request.pattern.substr(0, PATH_LIMIT));
  rtrim_line_ends(pattern);
  if (!has_wildcards(pattern.c_str()) && is_directory(pattern.c_str())) pattern = join_path(pattern, "*.*");
  // Used by the plain branch; the recursive one passes the mask on.
  bool files = request.mask & files_mask, folders = request.mask & folders_mask;

  std::vector<std::string> entries, names;
  // Both branches fill two parallel lists: entries holds the text to show, names the values for
  // array output.
  if (request.recursive) {
    std::string folder = vexaWithSlashes(path_dirname_static(pattern.c_str()));
    char name_part[PATH_BUFFER];
    path_basename(pattern.c_str(), name_part);
    dir_tree_options options{request.mask, request.long_form, request.with_path};
    // A pattern without a folder part starts in the current folder, and an empty name part matches
    // everything.
    vexaListDirTree(folder.empty() ? "." : folder, *name_part ? name_part : "*.*", options, &entries);
    for (std::string &entry : entries) {
      if (request.lower_case) entry = lower(entry);
      entry = vexaWithSlashes(entry);
      names.push_back(entry);
      if (request.output == ls_output::list && has_blank(entry)) entry = "{" + entry + "}";
    }
  } else {
    std::string folder = folder_with_slash(pattern);
    std::vector<fs_dir_entry> found;
    find_entries(pattern.c_str(), &found);
    for (const fs_dir_entry &entry : found) {
      if (is_dot_entry(entry)) continue;
      bool wanted = is_folder(entry) ? folders : is_plain_file(entry) && files;
      if (!wanted) continue;
      std::string text = flat_entry_text(request, folder, entry);
      // The array gets bare names, without the time and size that the shown text may carry.
      names.push_back(request.lower_case ? lower(entry.name) : entry.name);
      entries.push_back(request.output == ls_output::list ? "{" + text + "}" : text);
    }
  }

  if (request.output == ls_output::array) {
    // Elements are numbered from 0 and the result is their count, so a script can loop from 0 to
    // the result less one.
    for (size_t i = 0; i < names.size(); i++)
      vexaArraySet(interp, request.target.c_str(), decimal(static_cast<int64_t>(i)).c_str(), names[i].c_str(), 0, 0, 0);
    return vexaSetIntResult(interp, static_cast<int64_t>(names.size()));
  }
  std::string text;
  // Lines end with CR LF, the last one included. List words have a single blank between them and
  // none at the end.
  for (const std::string &entry : entries) {
    if (request.output == ls_output::lines)
      text += entry + "\r\n";
    else
      text += (text.empty() ? "" : " ") + entry;
  }
  // With a variable name the list goes there and the result is the number of entries; without one
  // the list is the result.
  if (request.output == ls_output::list && !request.target.empty()) {
    int status = set_var(interp, request.target.c_str(), text.c_str(), nullptr);
    if (status != VEXA_OK) return status;
    return vexaSetIntResult(interp, static_cast<int64_t>(entries.size()));
  }
  return vexaSetTextResult(interp, text);
}

// ---------------------------------------------------------------- reading

static int vexaCommandReadFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (!file_exists(argv[1])) return vexaReportErrorAt(interp, "%s: File '%s' not found", argv[0], argv[1]);
  bool array_mode = false, skip_blank = false;
  int64_t most = 0;
  const char *name = nullptr;
  for (int32_t i = 2; i < argc; i++) {
    if (strcmp(argv[i], "-array") == 0)
      array_mode = true;
    else if (strcmp(argv[i], "-noblank") == 0)
      skip_blank = true;
    else if (strcmp(argv[i], "-max") == 0 && i + 1 < argc) {
      most = read_int64(argv[++i]);
      // A negative cap counts as no cap.
      if (most < 0) most = 0;
    } else if (argv[i][0] != '-' && !name)
      name = argv[i];
  }
  vexaUnescapeIfOn(argv[1]);
  if (array_mode) {
    // Lines need an array to go into, so here the name is required; in the other mode it is
    // optional.
    if (!name) return vexaWrongArgs(interp, argc, argv);
    char **lines = nullptr;
    int32_t error = 0;
    int32_t count = read_file_lines(argv[1], &lines, &error, "rb", nullptr, skip_blank ? 0 : 1, 0);
    // With -max, exactly that many lines are stored.
    int32_t stored = most > 0 && most < count ? static_cast<int32_t>(most) : count;
    for (int32_t i = 0; i < stored; i++)
      vexaArraySet(interp, name, decimal(i).c_str(), lines[i], 0, 0, 0);
    // Freed with the number of lines read, not the number stored, or the lines beyond -max would
    // be lost.
    free_string_array(&lines, count);
    return vexaSetIntResult(interp, stored);
  }
  // A cap over the limit only counts when the file would fill it.
  if (!vexaBlockFits(most) && !vexaBlockFits(file_size_find(argv[1]))) return vexaRefuseBlock(interp, argv[0]);
  char *data = nullptr;
  // The reader takes a 32-bit cap, so the value is narrowed when it fits. No -max, or one of
  // INT32_MAX and above, is passed as 0.
  int32_t cap = most > 0 && most < INT32_MAX ? static_cast<int32_t>(most) : 0;
  int32_t got = read_file_data(argv[1], &data, cap, "rb", 0);
  int status = VEXA_OK;
  if (name) {
    // Stored with its length, so NUL bytes in the file survive. The result is then the number of
    // bytes read.
    status = set_var_bytes(interp, name, data ? data : "", got);
    if (status == VEXA_OK) vexaSetIntResult(interp, got);
  } else {
    // Without a variable the content itself is the result, again with its length.
    vexaSetResult(interp, data ? data : "", got);
  }
  free(data);
  return status;
}

// ---------------------------------------------------------------- dialogs

namespace {

// An argument, or none when it is missing or "-" (the default of its place).
const char *argument_or_default(int32_t argc, char **argv, int32_t index, const char *fallback) {
  // Letting "-" stand for a missing word allows a script to skip one place and still give a later
  // one.
  if (index >= argc || strcmp(argv[index], "-") == 0) return fallback;
  return argv[index];
}

// Takes ownership of the answer. A null answer, as from a dialog that was closed without a choice,
// gives the fallback with an OK status.
int answer_and_free(vexaInterp *interp, char *answer, const char *fallback) {
  vexaSetTextResult(interp, answer ? answer : fallback);
  free(answer);
  return VEXA_OK;
}

}  // namespace

static int vexaCommandGetFolder(vexaInterp *interp, int32_t argc, char **argv, void *) {
  int16_t flags = 0;
  const char *initial = nullptr, *title = nullptr;
  // Options come in pairs, so the loop stops before the last word, which cannot have a value after
  // it.
  for (int32_t i = 1; i + 1 < argc; i++) {
    // A "-" as value is passed to the dialog as null, the same as leaving the option out.
    const char *value = strcmp(argv[i + 1], "-") == 0 ? nullptr : argv[i + 1];
    if (strcmp(argv[i], "-flags") == 0) {
      flags = static_cast<int16_t>(read_int64(argv[++i]));
    } else if (strcmp(argv[i], "-initdir") == 0) {
      initial = value;
      i++;
    } else if (strcmp(argv[i], "-title") == 0) {
      title = value;
      i++;
    }
  }
  return answer_and_free(interp, browse_for_folder(0, flags, initial, title), "");
}

// get_fileopen and get_filesave.
static int vexaCommandGetFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Arguments go by position, and the word the command was called by picks the dialog.
  const char *filter = argument_or_default(argc, argv, 1, "*.*");
  const char *title = argument_or_default(argc, argv, 2, "Select File");
  const char *initial = argument_or_default(argc, argv, 3, nullptr);
  int64_t flag_value = argc > 4 ? read_int64(argv[4]) : 0;
  int16_t flags = static_cast<int16_t>(flag_value);
  // Narrowing to 16 bits can change the sign: 40000 becomes -25536, and this line turns it into 0.
  if (flags < 0) flags = 0;
  if (str_icmp(argv[0], "get_filesave") == 0) {
    // The save dialog alone takes a sixth word, the suggested file name.
    const char *default_name = argument_or_default(argc, argv, 5, nullptr);
    return answer_and_free(interp, save_file_dialog(0, filter, title, initial, default_name, flags), "");
  }
  return answer_and_free(interp, open_file_dialog(0, filter, title, initial, flags), "");
}

// ---- The built-in words ----

namespace {

// Several words share a handler. Where they differ, the handler reads argv[0], as getcwd and pwd
// or the two file dialogs do.
const vexaBuiltin builtins[] = {
    {"cd", vexaCommandChdir},
    {"chdir", vexaCommandChdir},
    {"copyfile", vexaCommandCopyFile},
    {"filesize", vexaCommandFileSize},
    {"get_fileopen", vexaCommandGetFile},
    {"get_filesave", vexaCommandGetFile},
    {"get_folder", vexaCommandGetFolder},
    {"getcwd", vexaCommandGetCwd},
    {"glob", vexaCommandGlob},
    {"link_to_path", vexaCommandLinkToPath},
    {"ls", vexaCommandLs},
    {"md", vexaCommandMkdir},
    {"mkdir", vexaCommandMkdir},
    {"mkdirs", vexaCommandMkdirs},
    {"mktemp", vexaCommandMktemp},
    {"movefile", vexaCommandMoveFile},
    {"normal_path", vexaCommandNormalPath},
    {"pwd", vexaCommandGetCwd},
    {"readfile", vexaCommandReadFile},
    {"ren", vexaCommandRen},
    {"rmdir", vexaCommandRmdir},
    {"unlink", vexaCommandUnlink},
    {"writefile", vexaCommandWriteFile},
};

}  // namespace

const vexaBuiltinTable vexaFileAndDirectoryCommands = vexaTableOf(builtins);
