// The file ensemble: a table of subcommands, searched in order without regard
// to case. Delegating rows pass the words from the subcommand on as the named
// command's own argument vector; the rest are small path and file queries.
#include "commands/system/file_command.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/introspection.h"
#include "commands/language/string_ensemble.h"
#include "commands/system/files_and_directories.h"
#include "commands/system/option_commands.h"
#include "commands/system/streams.h"
#include "incw/char_class.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "incw/paths.h"
#include "incw/subcommands.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/directory.h"

namespace {

// Serves one script word, file, by passing control from vexaCommandFile to the table row that
// matches argv[1]. Handlers get the whole word list, so the path sits in argv[2]; the row's least
// word count is what lets them read it unchecked, while words beyond that count are tested by the
// handler itself. Delegating rows shift the list by one, which makes the subcommand the other
// command's argv[0]. Several handlers unescape argv[2] in place first. Answers go into the
// interpreter's result and the return value is a status.
std::string decimal(int64_t value) {
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

// Unsigned twin of decimal: a value above INT64_MAX would print as negative through the signed
// form. The longest text, 20 digits and the NUL, fits the buffer.
std::string udecimal(uint64_t value) {
  char text[32];
  snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

// An empty string stands for a path that full_path could not resolve, so callers give a blank
// result where they might have raised an error.
std::string full_or_empty(const char *path) {
  char full[PATH_BUFFER];
  return full_path(path, full) ? full : "";
}

// Keeps a piece with a space or tab together as one list element: my docs becomes {my docs}. An
// empty piece comes back empty, without braces.
std::string braced_if_blank(const std::string &text) {
  return text.find_first_of(" \t") != std::string::npos ? "{" + text + "}" : text;
}

// argv[0] is "file", argv[1] the subcommand, argv[2] the path (when needed).
typedef int (*file_subcommand)(vexaInterp *interp, int32_t argc, char **argv);

// For handlers that do not unescape their path themselves. The change is made in argv[2], which
// the handler then sees as its argv[1].
template <vexaCmdFunc handler>
int unescape_then_delegate(vexaInterp *interp, int32_t argc, char **argv) {
  vexaUnescapeIfOn(argv[2]);
  return vexaRunFromSubcommand<handler>(interp, argc, argv);
}

// vexaStreamSeek takes no private-data argument, so it does not fit the delegating template and
// the shift by one word is written out here.
int file_seek(vexaInterp *interp, int32_t argc, char **argv) { return vexaStreamSeek(interp, argc - 1, argv + 1); }

// There are no drive letters: the one root is "/".
int file_volumes(vexaInterp *interp, int32_t, char **) { return vexaSetTextResult(interp, "/"); }

int file_exepath(vexaInterp *interp, int32_t, char **) {
  // The folder text is owned here and may be null. It is copied into full before the free, and an
  // unknown folder gives an empty result.
  char *folder = module_directory(nullptr);
  std::string full = folder ? full_or_empty(folder) : "";
  free(folder);
  return vexaSetTextResult(interp, full);
}

// Builds a flat list of option and value pairs, such as "-archive 1 -hidden 0 -system 0 -readonly
// 0 -longname a.txt -shortname {}".
int file_attributes(vexaInterp *interp, int32_t, char **argv) {
  vexaUnescapeIfOn(argv[2]);
  char name[PATH_BUFFER];
  path_basename(argv[2], name);
  fs_dir_entry entry;
  // A pattern names no single entry, so it is treated like a missing file: the status is OK and no
  // result is set here.
  if (has_wildcards(name) || !fs_entry_info(argv[2], &entry)) return VEXA_OK;
  // The trailing blank is part of the value, which is why the option names that follow start
  // without one.
  auto bit = [&](uint32_t mask) { return entry.attributes & mask ? "1 " : "0 "; };
  std::string text = std::string("-archive ") + bit(FS_ATTR_ARCHIVE) + "-hidden " + bit(FS_ATTR_HIDDEN) +
                     "-system " + bit(FS_ATTR_SYSTEM) + "-readonly " + bit(FS_ATTR_READONLY);
  if (entry.name[0]) text += std::string("-longname ") + entry.name + " ";
  // This system keeps no short (8.3) names, so the short form is never known.
  text += "-shortname {}";
  return vexaSetTextResult(interp, text);
}

int file_dirname(vexaInterp *interp, int32_t, char **argv) {
  char folder[PATH_BUFFER];
  // The answer is the return value of path_dirname, so folder has to outlive the call that stores
  // it.
  return vexaSetTextResult(interp, path_dirname(argv[2], folder, PATH_LIMIT));
}

// Judges by the extension alone, without regard to case; the content is not read. For a missing
// file the status is OK and no result is set here.
int file_executable(vexaInterp *interp, int32_t, char **argv) {
  vexaUnescapeIfOn(argv[2]);
  if (!file_exists(argv[2])) return VEXA_OK;
  char ext[PATH_BUFFER];
  path_get_ext(argv[2], ext);
  // The extension is compared with its dot, the form path_get_ext delivers.
  bool program = str_icmp(ext, ".com") == 0 || str_icmp(ext, ".exe") == 0 || str_icmp(ext, ".bat") == 0 ||
                 str_icmp(ext, ".cmd") == 0;
  return vexaSetFlagResult(interp, program);
}

int file_exists_sub(vexaInterp *interp, int32_t argc, char **argv) {
  // The table row sets no upper bound, so the exact count is enforced here.
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  vexaUnescapeIfOn(argv[2]);
  // Works on a copy so that the trailing separators can go: "logs//" is tested as "logs". The size
  // test keeps a lone "/" as the root.
  std::string path = argv[2];
  while (path.size() > 1 && is_path_separator(path.back())) path.pop_back();
  return vexaSetFlagResult(interp, file_exists(path.c_str()) != 0);
}

int file_extension(vexaInterp *interp, int32_t, char **argv) {
  // A lone dot names the current folder and has no extension.
  if (strcmp(argv[2], ".") == 0) return vexaSetTextResult(interp, "");
  char ext[PATH_BUFFER];
  return vexaSetTextResult(interp, path_get_ext(argv[2], ext));
}

// Accepts a single separator, a letter with colon and separator ("C:/"), and the same with two
// backslashes, as a path looks while its backslash is still escaped.
int file_isroot(vexaInterp *interp, int32_t, char **argv) {
  const char *p = argv[2];
  size_t n = strlen(p);
  bool root = (n == 1 && is_path_separator(p[0])) ||
              (n == 3 && vexaIsLetter(p[0]) && p[1] == ':' && is_path_separator(p[2])) ||
              (n == 4 && vexaIsLetter(p[0]) && p[1] == ':' && p[2] == '\\' && p[3] == '\\');
  return vexaSetFlagResult(interp, root);
}

int file_name(vexaInterp *interp, int32_t, char **argv) {
  char name[PATH_BUFFER];
  return vexaSetTextResult(interp, path_basename(argv[2], name));
}

int file_normalize(vexaInterp *interp, int32_t, char **argv) {
  vexaUnescapeIfOn(argv[2]);
  // A path that cannot be resolved gives an empty result with an OK status.
  return vexaSetTextResult(interp, full_or_empty(argv[2]));
}

int file_readable(vexaInterp *interp, int32_t, char **argv) {
  vexaUnescapeIfOn(argv[2]);
  // The second argument picks the kind of access: 0 here, 1 in file_writeable.
  return vexaSetFlagResult(interp, fs_access(argv[2], 0) != 0);
}

int file_writeable(vexaInterp *interp, int32_t, char **argv) {
  return vexaSetFlagResult(interp, fs_access(argv[2], 1) != 0);
}

// Drive, folder, file name and extension, as the standard path splitter cuts them.
int file_split(vexaInterp *interp, int32_t, char **argv) {
  // For "C:/my docs/read me.tar.gz" the result is "C: {/my docs/} {read me.tar} .gz". Missing
  // parts stay empty but their separating blanks remain, so "a.txt" gives two leading blanks.
  std::string path = argv[2];
  std::string drive;
  // The drive is cut off first, so that "C:a.txt" does not keep "C:" in its name part.
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    path.erase(0, 2);
  }
  // The last separator of either kind ends the folder part, which keeps that separator.
  size_t sep = path.find_last_of("/\\");
  std::string folder = sep == std::string::npos ? "" : path.substr(0, sep + 1);
  std::string rest = sep == std::string::npos ? path : path.substr(sep + 1);
  // The dot is sought in the last piece alone, so a dot in a folder name such as "v1.2/readme" is
  // not taken for an extension.
  size_t dot = rest.find_last_of('.');
  std::string name = dot == std::string::npos ? rest : rest.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : rest.substr(dot);
  return vexaSetTextResult(interp, drive + " " + braced_if_blank(folder) + " " + braced_if_blank(name) + " " + ext);
}

// Fills a new array, named by argv[3], with one element per status field. The result is 1, or 0
// when the file's status cannot be read; in that case no array is made.
int file_stat(vexaInterp *interp, int32_t argc, char **argv) {
  // The table promises three words, and the array name is a fourth.
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[3];
  // Checked before the file is looked at, so that an existing variable is not mixed with the new
  // elements.
  if (vexaGetVar(interp, name, -1))
    return vexaReportErrorAt(interp, "%s %s: Variable '%s' already exists", "file", "stat", name);
  fs_status st;
  if (!fs_file_status(argv[2], &st)) return vexaSetTextResult(interp, "0");
  // There are no drive letters, so "drive" is empty.
  const std::pair<const char *, std::string> elements[] = {
      {"atime", decimal(st.access_time)}, {"ctime", decimal(st.change_time)}, {"dev", udecimal(st.device)},
      {"gid", udecimal(st.gid)},          {"ino", udecimal(st.inode)},        {"mode", udecimal(st.mode)},
      {"mtime", decimal(st.modify_time)}, {"nlink", udecimal(st.links)},      {"size", decimal(st.size)},
      {"drive", ""},                      {"rdev", udecimal(st.rdevice)},     {"uid", udecimal(st.uid)},
  };
  for (const auto &element : elements) vexaArraySet(interp, name, element.first, element.second.c_str(), 0, 0, 0);
  return vexaSetTextResult(interp, "1");
}

int file_pathcount(vexaInterp *interp, int32_t, char **argv) {
  // Unescaping writes into its argument, so it is done on a copy and the script's word stays as it
  // was.
  char *copy = strdup(argv[2]);
  if (!copy) return VEXA_ERROR;
  vexaUnescape(copy);
  std::string path = vexaWithSlashes(copy);
  free(copy);
  int64_t count = 0;
  size_t pos = 0;
  // Counts the non-empty pieces between slashes. "/usr//lib/" gives 2: the empty pieces before
  // usr, and between the double slash, have next equal to pos and are skipped.
  while (pos < path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    if (next > pos) count++;
    pos = next + 1;
  }
  return vexaSetIntResult(interp, count);
}

// A missing path gives an empty result, not an error.
int file_type(vexaInterp *interp, int32_t, char **argv) {
  if (!file_exists(argv[2])) return vexaSetTextResult(interp, "");
  char ext[PATH_BUFFER];
  // Tested before the folder check, so the extension alone decides that something is a link.
  if (str_icmp(path_get_ext(argv[2], ext), ".lnk") == 0) return vexaSetTextResult(interp, "link");
  return vexaSetTextResult(interp, is_directory(argv[2]) ? "directory" : "file");
}

int file_crc(vexaInterp *interp, int32_t, char **argv) {
  // Looked up by name at each call because the command comes from a library that may not be
  // loaded; no pointer to it is kept.
  vexaCmd *command = vexaGetCommand(interp, "file_crc");
  if (!command)
    return vexaReportError(interp, "file %s: lib vexa_crc is not loaded\r\n", argv[1]);
  // The handler takes writable words, so its name is copied into an array and not passed as a
  // literal. The list ends in a null that the count of 2 leaves out.
  char word[] = "file_crc";
  char *words[] = {word, argv[2], nullptr};
  return command->handler(interp, 2, words, command->privdata);
}

// The result is the numeric type, or with -v its name.
int file_runtype(vexaInterp *interp, int32_t argc, char **argv) {
  if (!file_exists(argv[2])) return vexaReportErrorAt(interp, "%s %s: Error checking file", "file", "runtype");
  int32_t type = fs_binary_type(argv[2]);
  if (!vexaHasWord(argc, argv, 3, "-v")) return vexaSetIntResult(interp, type);
  static const char *const names[] = {"32bit", "dos", "wow", "pif", "posix", "os216", "64bit"};
  // The range test guards the table: type 2 gives "wow", and a number outside 0 to 6 gives
  // "unknown".
  return vexaSetTextResult(interp, type >= 0 && type <= 6 ? names[type] : "unknown");
}

// Paths are written with "/" here, so only the unix form differs in escaping.
int file_pathstrip(vexaInterp *interp, int32_t argc, char **argv) {
  // A missing or negative level count means that no levels are stripped.
  int64_t levels = argc > 3 ? read_int64(argv[3]) : 0;
  if (levels < 0) levels = 0;
  bool unix_form = vexaHasWord(argc, argv, 4, "-unix");
  std::string text = argv[2];
  // An escaped backslash pair becomes one "/" before single backslashes are converted; otherwise
  // "a\\b" would turn into "a//b" with an empty level between.
  for (size_t pair = text.find("\\\\"); pair != std::string::npos; pair = text.find("\\\\", pair))
    text.replace(pair, 2, "/");
  char path[PATH_BUFFER];
  strcpy_n(path, vexaWithSlashes(text).c_str(), PATH_LIMIT);
  // The count is capped before narrowing, since a larger value would wrap in 32 bits.
  path_strip_levels(path, levels > INT32_MAX ? INT32_MAX : static_cast<int32_t>(levels));
  if (!path[0]) return vexaSetTextResult(interp, "");
  if (unix_form) return vexaSetTextResult(interp, path);
  // The escaped text is owned here and freed once the result is set. If escaping yields null, the
  // result is empty.
  char *escaped = vexaEscapeString(path);
  vexaSetTextResult(interp, escaped ? escaped : "");
  free(escaped);
  return VEXA_OK;
}

// Makes argv[2] absolute, with an empty path meaning the current folder, then appends a name, or
// adds or trims the final slash. A given name takes precedence over -addslash.
int file_resolve(vexaInterp *interp, int32_t argc, char **argv) {
  bool add_slash = vexaHasWord(argc, argv, 3, "-addslash");
  bool unix_form = vexaHasWord(argc, argv, 3, "-unix");
  const char *name = nullptr;
  // The fourth word may be the name or already an option. A "-" or an empty word fills the place
  // without giving a name.
  if (argc > 3 && argv[3][0] && strcmp(argv[3], "-") != 0 && strcmp(argv[3], "-addslash") != 0 &&
      strcmp(argv[3], "-unix") != 0)
    name = argv[3];
  char path[PATH_BUFFER] = "";
  if (argv[2][0])
    full_path(argv[2], path);
  else
    fs_current_dir(path, sizeof path);
  std::string result = path;
  // A slash goes in between when the folder does not end in one: "/tmp" and "a.txt" give
  // "/tmp/a.txt".
  if (name)
    result += (result.empty() || result.back() != '/' ? "/" : "") + std::string(name);
  else if (add_slash && !result.empty() && !is_path_separator(result.back()))
    result += '/';
  else if (!add_slash)
    while (result.size() > 1 && is_path_separator(result.back())) result.pop_back();
  return vexaSetTextResult(interp, unix_form ? vexaWithSlashes(result) : result);
}

// Every subcommand but "volumes" and "exepath" needs a path.
const vexaSubcommand<file_subcommand> subcommands[] = {
    {"volumes", file_volumes, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"exepath", file_exepath, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"attributes", file_attributes, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"open", vexaRunFromSubcommand<vexaCommandOpen>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"close", vexaRunFromSubcommand<vexaCommandClose>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"delete", vexaRunFromSubcommand<vexaCommandUnlink>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"dirname", file_dirname, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"executable", file_executable, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"eof", vexaRunFromSubcommand<vexaCommandEof>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"exists", file_exists_sub, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"md5", vexaRunFromSubcommand<vexaCommandMd5File>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"extension", file_extension, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"flush", vexaRunFromSubcommand<vexaCommandFlush>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"gets", vexaRunFromSubcommand<vexaCommandGets>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"isdirectory", vexaRunFromSubcommand<vexaCommandIsDir>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"isfile", vexaRunFromSubcommand<vexaCommandIsFile>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"isroot", file_isroot, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"mkdir", vexaRunFromSubcommand<vexaCommandMkdir>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"normal_path", unescape_then_delegate<vexaCommandNormalPath>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"name", file_name, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"normalize", file_normalize, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"readable", file_readable, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"rename", vexaRunFromSubcommand<vexaCommandRen>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"rewind", vexaRunFromSubcommand<vexaCommandRewind>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"seek", file_seek, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"size", vexaRunFromSubcommand<vexaCommandFileSize>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"tell", vexaRunFromSubcommand<vexaCommandTell>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"split", file_split, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"stat", file_stat, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"pathcount", file_pathcount, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"type", file_type, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"unlink", vexaRunFromSubcommand<vexaCommandUnlink>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"writeable", file_writeable, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"crc", file_crc, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"runtype", file_runtype, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"pathstrip", file_pathstrip, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"resolve", file_resolve, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

}  // namespace

static int vexaCommandFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Without a subcommand word argv[1] could not be looked up.
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Captures the original argc and argv, so handlers see the same words as this function.
  auto run = [=](const vexaSubcommand<file_subcommand> &row) { return row.handler(interp, argc, argv); };
  // The last argument runs when no row could be used. No row asks for more than three words and
  // none has an upper bound, so from three words on the cause must be an unknown subcommand.
  return vexaDispatchSubcommand(subcommands, argv[1], argc, run, [=](vexaSubcommandLookup) {
    // Short of a path, even an unknown word is a wrong count.
    if (argc < 3) return vexaWrongArgs(interp, argc, argv);
    return vexaReportErrorAt(interp, "%s: Invalid command '%s'", "file", argv[1]);
  });
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"file", vexaCommandFile},
};

}  // namespace

const vexaBuiltinTable vexaFileCommands = vexaTableOf(builtins);
