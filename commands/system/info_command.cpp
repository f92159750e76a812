// The info command: questions about the interpreter (commands, procedures,
// variables, call levels, the running script), the program and the machine
// (version, memory, drives, monitors, network, user); beside it elevate,
// is_elevated, hostname and username, and the version and GUID texts.
#include "commands/system/info_command.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/introspection.h"
#include "commands/language/list_transforms.h"
#include "commands/language/lists.h"
#include "commands/system/shell.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/hash_table.h"
#include "incw/identity.h"
#include "incw/paths.h"
#include "incw/subcommands.h"
#include "incw/system_services.h"
#include "incw/wildcard.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/entropy.h"
#include "platform/machine.h"

// Answers each info question by matching the second word and the word count against one table,
// whose rows name a handler that writes the interpreter's result and returns a status. Several
// handlers hold no logic of their own: they drop the leading "info" and call another command, so
// that the subcommand word becomes the command word. Hostname and username are declared ahead
// because such handlers call them before their bodies appear. Version and GUID texts are built as
// new dynamic strings and handed over through vexaSetOwnedResult. The handlers keep no state
// between calls; they read the interpreter's frames and variables, the script path and the
// platform services.
static int vexaCommandHostname(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
static int vexaCommandUsername(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

namespace {

constexpr const char *kTclVersion = "1.27";

// A handler gets the full word vector: argv[0] is the info word and argv[1] the subcommand. It may
// read argv[2] unchecked only when its table rows demand at least three words, so lowering a row's
// minimum means adding a check in the handler.
typedef int (*InfoHandler)(vexaInterp *interp, int32_t argc, char **argv);

// Escaped with vexaEscapeString.
int set_escaped(vexaInterp *interp, const char *text) { return vexaSetOwnedResult(interp, vexaEscapeString(text)); }

bool same_word(const char *a, const char *b) { return str_icmp(a, b) == 0; }

// The value of the global variable exe_name; null when it does not exist.
const char *exe_name_value(vexaInterp *interp) {
  // Level 0 names the global frame, so a local variable called exe_name inside a procedure does
  // not hide the global one.
  vexaVar *var = vexaGetVar(interp, "exe_name", 0);
  // A variable that exists without a value gives an empty text, not null. info_nameofexecutable
  // depends on this difference: null makes it leave the result alone.
  return var ? (var->val ? var->val : "") : nullptr;
}

// A list element as info writes it: "{}" when empty, braced when holding a
// character of bracing.
void add_name(std::string &text, const char *name, const char *bracing) {
  // An empty name must still take up a place in the list; written as nothing, it would vanish
  // between two blanks.
  if (!*name) {
    text += "{}";
  } else if (strpbrk(name, bracing)) {
    text += '{';
    text += name;
    text += '}';
  } else {
    text += name;
  }
  // Each name ends with a blank, the last one included, so callers strip the tail once their loop
  // is done.
  text += ' ';
}

// ---- Memory ----

// A figure of the machine's memory in bytes, or with "-mb" as the third word in
// megabytes. Figures that cannot be read are 0.
template <uint64_t machine_memory::*figure>
int info_memory(vexaInterp *interp, int32_t argc, char **argv) {
  machine_memory memory;
  machine_memory_status(&memory);
  char text[48];
  // The option is compared with case, unlike the subcommand word. Any other third word is ignored
  // and the answer stays in bytes. With "-mb", 1572864 bytes become "1.50".
  if (argc == 3 && strcmp(argv[2], "-mb") == 0)
    snprintf(text, sizeof text, "%.2f", static_cast<double>(memory.*figure) / 1048576.0);
  else
    snprintf(text, sizeof text, "%" PRIu64, memory.*figure);
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// The percentage of physical memory free, with or without "-mb".
int info_memory_free(vexaInterp *interp, int32_t, char **) {
  machine_memory memory;
  machine_memory_status(&memory);
  double total = static_cast<double>(memory.total_physical);
  // A total of 0, which is what an unreadable figure gives, would divide by zero, so the answer is
  // then "0.00". With 4 GB free of 16 GB it is "25.00".
  double percent = total > 0 ? static_cast<double>(memory.available_physical) / total * 100.0 : 0.0;
  char text[48];
  snprintf(text, sizeof text, "%.2f", percent);
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// ---- Variables and procedures ----

// The variable names of the frame matching the pattern, sorted case-blind.
int list_variables(vexaInterp *interp, vexaCallFrame *frame, const char *pattern, int16_t nocase, bool constants) {
  std::string text;
  // A null frame gives an empty list rather than an error. Names are gathered in the order of the
  // frame's chain, which is why the sort at the end is needed.
  for (vexaVar *var = frame ? frame->vars : nullptr; var; var = var->next) {
    // Entries without a name are passed over before the pattern test, which needs a text to match.
    if (!var->name || (constants && !var->is_constant)) continue;
    if (pattern && !wildcard_match(var->name, pattern, nocase)) continue;
    add_name(text, var->name, " \t");
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The sort returns a new string that the result takes over, so the local text may go out of
  // scope here.
  return vexaSetOwnedResult(interp, vexaSortList(text.c_str(), 1, 1, 0, 0));
}

// Only "globals" leads to level 0. "vars" and "locals" both mean the current frame, so within a
// procedure they list the same names.
vexaCallFrame *frame_of_word(vexaInterp *interp, const char *word) {
  return same_word(word, "globals") ? vexaFrameAtLevel(interp, 0) : interp->callframe;
}

// The procedure record of a command; null for a missing command or a built-in.
vexaProc *proc_of(vexaInterp *interp, const char *name, bool *exists) {
  vexaCmd *cmd = vexaGetCommand(interp, name);
  // The flag lets a caller tell a missing command from a built-in, since both return null. A
  // caller that treats the two alike passes null for it.
  if (exists) *exists = cmd != nullptr;
  return cmd && cmd->is_proc ? static_cast<vexaProc *>(cmd->privdata) : nullptr;
}

// Serves both "args" and "body". The missing command is tested first, because a built-in also has
// no procedure record but gets a different message.
int info_args_or_body(vexaInterp *interp, int32_t, char **argv) {
  bool exists = false;
  vexaProc *proc = proc_of(interp, argv[2], &exists);
  if (!exists) return vexaReportErrorAt(interp, "proc '%s' not defined", argv[2]);
  if (!proc) return vexaReportErrorAt(interp, "proc '%s' data is empty", argv[2]);
  if (same_word(argv[1], "body")) return vexaSetTextResult(interp, proc->body ? proc->body : "");
  std::string text;
  // An argument whose name holds a blank is braced to stay one element: the arguments "a" and "b
  // c" give "a {b c}". A null name is written like an empty one, as "{}".
  for (int32_t k = 0; k < proc->argc; ++k) add_name(text, proc->args[k].name ? proc->args[k].name : "", " ");
  if (!text.empty()) text.pop_back();
  return vexaSetTextResult(interp, text);
}

// The form is "info default proc argument variable". The table admits three or more words, so the
// exact count of five is enforced here, before argv[3] and argv[4] are read.
int info_default(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc != 5) return vexaWrongArgs(interp, argc, argv);
  vexaProc *proc = proc_of(interp, argv[2], nullptr);
  // A missing command and a built-in both answer "0" without an error, and the target variable
  // keeps its old value.
  if (!proc) return vexaSetTextResult(interp, "0");
  const char *found = nullptr;
  // The search ends at the first argument that has the name, compared with case, and also has a
  // default. An argument without a default therefore ends up like an unknown one.
  for (int32_t k = 0; k < proc->argc && !found; ++k) {
    const vexaProcArg &arg = proc->args[k];
    if (arg.name && arg.default_text && strcmp(arg.name, argv[3]) == 0) found = arg.default_text;
  }
  // The variable is written even when no default was found. It then becomes empty, so the script
  // does not go on with a value from an earlier call; the "0" or "1" result tells an empty default
  // from none.
  if (set_var(interp, argv[4], found ? found : "", nullptr) != 0)
    return vexaReportErrorAt(interp, "%s %s: Failed to set '%s'", argv[0], argv[1], argv[4]);
  return vexaSetTextResult(interp, found ? "1" : "0");
}

// Counts the elements of an array variable. The type is tested before the table is touched, and an
// array that has no table yet is an error rather than a count of 0.
int info_argcount(vexaInterp *interp, int32_t, char **argv) {
  vexaVar *var = vexaGetVar(interp, argv[2], -1);
  if (!var || var->type != VAR_ARRAY) return vexaReportErrorAt(interp, "%s: '%s' is not an array", argv[0], argv[2]);
  if (!var->table) return vexaReportErrorAt(interp, "%s: Array '%s' does not exist", argv[0], argv[2]);
  int64_t count = 0;
  // The count walks every bucket chain because keys starting with "/" must be left out: keys "0",
  // "1" and "/x" give 2. The table's own total could not make that distinction. Null buckets give
  // 0.
  hash_node **buckets = var->table->buckets();
  for (int32_t b = 0; buckets && b < var->table->bucket_count; ++b)
    for (hash_node *node = buckets[b]; node; node = node->next)
      if (node->key && node->key[0] != '/') ++count;
  return vexaSetIntResult(interp, count);
}

int info_vars_filtered(vexaInterp *interp, int32_t argc, char **argv) {
  // Only the third word can be the pattern. When it starts with "-" it is taken for an option and
  // the pattern becomes "*", so in "info vars -nocase a*" the last word has no effect, while "info
  // vars a* -nocase" filters.
  const char *pattern = argv[2][0] == '-' ? "*" : argv[2];
  int16_t nocase = 0;
  bool constants = false;
  // The scan starts at the third word, so options are seen in any order, before or after each
  // other. Words that match neither option are ignored.
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-nocase") == 0) nocase = 1;
    if (strcmp(argv[k], "-const") == 0) constants = true;
  }
  return list_variables(interp, frame_of_word(interp, argv[1]), pattern, nocase, constants);
}

// "info level n": the words of the call that entered level n.
int info_level_words(vexaInterp *interp, int32_t, char **argv) {
  int32_t current = vexaCurrentLevel(interp);
  int64_t n = vexaListReadLong(argv[2]);
  // Zero and negative numbers count back from the current level. At level 3, "0" becomes 3 and
  // "-1" becomes 2.
  if (n < 1) n += current;
  // The words are read from the frame one below the number: 3 looks in frame 2 and 1 in frame 0. A
  // number that reaches back too far is held at frame 0.
  int64_t wanted = n - 1 < 0 ? 0 : n - 1;
  // At level 3, 4 still passes, as it wants frame 3, while 5 is refused. The message shows the
  // number after the relative step, whereas the one at the end shows the word as typed.
  if (wanted > current)
    return vexaReportErrorAt(interp, "%s %s: Invalid callframe reference %li", argv[0], argv[1], static_cast<long>(n));
  // The search follows the parent links outward from the current frame and stops at the first
  // frame of the wanted level.
  for (vexaCallFrame *frame = interp->callframe; frame; frame = frame->parent) {
    if (frame->level != wanted) continue;
    char *text = frame->argc > 0 && frame->argv ? vexaJoinList(frame->argv, frame->argc, 0) : nullptr;
    // A joined text that is not empty passes to the result, which then owns it. An empty one is
    // freed here and leads to the error below.
    if (text && *text) return vexaSetOwnedResult(interp, text);
    free(text);
    break;
  }
  return vexaReportErrorAt(interp, "%s %s: Failed to locate level %s", argv[0], argv[1], argv[2]);
}

// ---- Drives: there are no drive letters; every path lies on the root ----

int info_disks(vexaInterp *interp, int32_t, char **) { return vexaSetTextResult(interp, "{}"); }

// The drive word is required by the table but not read: whatever it names, the size is that of the
// root.
int info_disksize(vexaInterp *interp, int32_t, char **) { return vexaSetIntResult(interp, disk_total_bytes("/")); }

int info_disktype(vexaInterp *interp, int32_t, char **argv) {
  // Only the first character of the word is passed on, as a text of its own: "C:/data" becomes
  // "C". An empty word gives an empty text.
  char drive[2] = {argv[2][0], 0};
  return vexaSetIntResult(interp, drive_type(drive));
}

// ---- One-word subcommands ----

int info_commands(vexaInterp *interp, int32_t argc, char **argv) {
  // The count drops by one together with the shift of the vector; the two must change together, or
  // the called command would read past the last word.
  return vexaCommandCommands(interp, argc - 1, argv + 1, nullptr);
}
int info_procs(vexaInterp *interp, int32_t argc, char **argv) {
  return vexaCommandProcs(interp, argc - 1, argv + 1, nullptr);
}
int info_functions(vexaInterp *interp, int32_t argc, char **argv) {
  return vexaCommandFunctions(interp, argc - 1, argv + 1, nullptr);
}
int info_executablename(vexaInterp *interp, int32_t, char **) {
  const char *value = exe_name_value(interp);
  return vexaSetTextResult(interp, value ? value : "");
}
int info_nameofexecutable(vexaInterp *interp, int32_t, char **) {
  const char *value = exe_name_value(interp);
  // Without the variable this succeeds and sets no result at all, while info_executablename sets
  // an empty one.
  return value ? vexaSetTextResult(interp, value) : VEXA_OK;
}
int info_vars(vexaInterp *interp, int32_t, char **argv) {
  return list_variables(interp, frame_of_word(interp, argv[1]), nullptr, 0, false);
}
int info_zero(vexaInterp *interp, int32_t, char **) { return vexaSetTextResult(interp, "0"); }
int info_cmdcount(vexaInterp *interp, int32_t, char **) {
  // The cast shows a counter that has passed the signed range as a large positive number: a stored
  // -1 reads as 4294967295. The summary of "info" alone prints the same counter signed.
  return vexaSetIntResult(interp, static_cast<uint32_t>(interp->exec_count));
}
int info_level(vexaInterp *interp, int32_t, char **) { return vexaSetIntResult(interp, vexaCurrentLevel(interp)); }
int info_is_elevated(vexaInterp *interp, int32_t, char **) { return vexaSetTextResult(interp, is_elevated() ? "1" : "0"); }
int info_is_networked(vexaInterp *interp, int32_t, char **) {
  return vexaSetTextResult(interp, machine_network_present() ? "1" : "0");
}
int info_lib(vexaInterp *interp, int32_t, char **) {
  char *folder = vexaEscapeString("");
  std::string text = folder ? folder : "";
  free(folder);
  return vexaSetTextResult(interp, text + "/lib");
}
int info_winver_plain(vexaInterp *interp, int32_t, char **) {
  return vexaSetOwnedResult(interp, windows_version_text(0, 0, 0));
}
int info_username(vexaInterp *interp, int32_t, char **argv) {
  return vexaCommandUsername(interp, 1, argv + 1, nullptr);
}
int info_adapter_count(vexaInterp *interp, int32_t, char **argv) {
  // The shifted vector starts with the word "adapter_count", and vexaCommandHostname picks its
  // answer by that word, not by the function called here.
  return vexaCommandHostname(interp, 1, argv + 1, nullptr);
}
int info_script(vexaInterp *interp, int32_t, char **) { return set_escaped(interp, script_path); }
int info_scriptpath(vexaInterp *interp, int32_t, char **) {
  // With no script running there is no folder to derive, and the answer is a literal pair of
  // braces.
  if (!script_path[0]) return vexaSetTextResult(interp, "{}");
  char full[PATH_BUFFER];
  char folder[PATH_BUFFER];
  // When the path cannot be made absolute, the folder is taken from the script path as it was
  // given, so "full" is filled either way before path_dirname reads it.
  if (!full_path(script_path, full)) strcpy_n(full, script_path, PATH_LIMIT);
  path_dirname(full, folder, PATH_LIMIT);
  return set_escaped(interp, folder);
}
int info_tclversion(vexaInterp *interp, int32_t, char **) { return vexaSetTextResult(interp, kTclVersion); }
int info_monitorcount(vexaInterp *interp, int32_t, char **) { return vexaSetIntResult(interp, machine_monitor_count()); }
int info_procname(vexaInterp *interp, int32_t, char **) {
  vexaCallFrame *frame = interp->callframe;
  // At level 0 there is no enclosing procedure, so the answer is empty even if the frame carries a
  // name.
  return vexaSetTextResult(interp, frame && frame->level > 0 && frame->proc_name ? frame->proc_name : "");
}
int info_guid(vexaInterp *interp, int32_t, char **) { return vexaSetOwnedResult(interp, guid_text()); }
int info_hostname(vexaInterp *interp, int32_t, char **argv) {
  return vexaCommandHostname(interp, 1, argv + 1, nullptr);
}
// "info args" needs a procedure name. This row gives the usage error in place of the unknown
// argument message that a word without a row would get.
int info_args_alone(vexaInterp *interp, int32_t argc, char **argv) { return vexaWrongArgs(interp, argc, argv); }


// ---- Forms with two or more arguments ----

int info_exists(vexaInterp *interp, int32_t argc, char **argv) {
  return vexaCommandIsSet(interp, argc - 1, argv + 1, nullptr);
}
// The words go on unshifted, because vexaInfoWinver looks for its options from the third word on.
int info_winver(vexaInterp *interp, int32_t argc, char **argv) { return vexaInfoWinver(interp, argc, argv, nullptr); }
int info_network_key(vexaInterp *interp, int32_t, char **argv) {
  // Exactly two words are passed, the key and the adapter number; anything typed after them is
  // dropped.
  return vexaCommandHostname(interp, 2, argv + 1, nullptr);
}

// Tried in this order; no word has two rows taking the same count of words, so the
// order only sets how soon a row is found.
const vexaSubcommand<InfoHandler> kSubcommands[] = {
    // The forms of two or more words, first: "info exists" is by far the most asked.
    {"exists", info_exists, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"procs", info_procs, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"commands", info_commands, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"argcount", info_argcount, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"winver", info_winver, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"default", info_default, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"vars", info_vars_filtered, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"globals", info_vars_filtered, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"locals", info_vars_filtered, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"args", info_args_or_body, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"body", info_args_or_body, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"disksize", info_disksize, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"disktype", info_disktype, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"frame", info_level, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"adapter_id", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"adapter_index", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"adapter_name", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"adapter_type", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"dhcp_enabled", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"dhcp_end", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"dhcp_server", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"dhcp_start", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"domain", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"fmac_address", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"gateway", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"hostname", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"ip_address", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"mac_address", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"netmask", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"primary_dns", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"primary_wins", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"secondary_dns", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"secondary_wins", info_network_key, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"level", info_level_words, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    // The memory figures: the word alone or with "-mb".
    {"memavail", info_memory<&machine_memory::available_physical>, 2, 3, VEXA_MATCH_ANY_CASE},
    {"memavailpage", info_memory<&machine_memory::available_paging>, 2, 3, VEXA_MATCH_ANY_CASE},
    {"memtotal", info_memory<&machine_memory::total_physical>, 2, 3, VEXA_MATCH_ANY_CASE},
    {"memtotalpage", info_memory<&machine_memory::total_paging>, 2, 3, VEXA_MATCH_ANY_CASE},
    {"memavailvirtual", info_memory<&machine_memory::available_virtual>, 2, 3, VEXA_MATCH_ANY_CASE},
    {"memtotalvirtual", info_memory<&machine_memory::total_virtual>, 2, 3, VEXA_MATCH_ANY_CASE},
    {"mempercentfree", info_memory_free, 2, 3, VEXA_MATCH_ANY_CASE},
    // The forms of one word.
    {"commands", info_commands, 2, 2, VEXA_MATCH_ANY_CASE},
    {"disks", info_disks, 2, 2, VEXA_MATCH_ANY_CASE},
    {"executablename", info_executablename, 2, 2, VEXA_MATCH_ANY_CASE},
    {"vars", info_vars, 2, 2, VEXA_MATCH_ANY_CASE},
    {"locals", info_vars, 2, 2, VEXA_MATCH_ANY_CASE},
    {"globals", info_vars, 2, 2, VEXA_MATCH_ANY_CASE},
    {"patchlevel", info_zero, 2, 2, VEXA_MATCH_ANY_CASE},
    {"cmdcount", info_cmdcount, 2, 2, VEXA_MATCH_ANY_CASE},
    {"frame", info_level, 2, 2, VEXA_MATCH_ANY_CASE},
    {"is_elevated", info_is_elevated, 2, 2, VEXA_MATCH_ANY_CASE},
    {"is_networked", info_is_networked, 2, 2, VEXA_MATCH_ANY_CASE},
    {"lib", info_lib, 2, 2, VEXA_MATCH_ANY_CASE},
    {"winver", info_winver_plain, 2, 2, VEXA_MATCH_ANY_CASE},
    {"username", info_username, 2, 2, VEXA_MATCH_ANY_CASE},
    {"adapter_count", info_adapter_count, 2, 2, VEXA_MATCH_ANY_CASE},
    {"script", info_script, 2, 2, VEXA_MATCH_ANY_CASE},
    {"scriptpath", info_scriptpath, 2, 2, VEXA_MATCH_ANY_CASE},
    {"tclversion", info_tclversion, 2, 2, VEXA_MATCH_ANY_CASE},
    {"nameofexecutable", info_nameofexecutable, 2, 2, VEXA_MATCH_ANY_CASE},
    {"level", info_level, 2, 2, VEXA_MATCH_ANY_CASE},
    {"monitorcount", info_monitorcount, 2, 2, VEXA_MATCH_ANY_CASE},
    {"functions", info_functions, 2, 2, VEXA_MATCH_ANY_CASE},
    {"procname", info_procname, 2, 2, VEXA_MATCH_ANY_CASE},
    {"guid", info_guid, 2, 2, VEXA_MATCH_ANY_CASE},
    {"hostname", info_hostname, 2, 2, VEXA_MATCH_ANY_CASE},
    {"procs", info_procs, 2, 2, VEXA_MATCH_ANY_CASE},
    {"args", info_args_alone, 2, 2, VEXA_MATCH_ANY_CASE},
    {"is_dll", info_zero, 2, 2, VEXA_MATCH_ANY_CASE},
};

// "info" alone: the version lines and the count of executed commands.
int info_summary(vexaInterp *interp) {
  std::string text = std::string("Tcl Version\t") + kTclVersion + "\r\n";
  char *version = windows_version_text(0, 0, 0);
  // A version that is null or empty leaves its line out, and the free that follows accepts null.
  if (version && *version) text += std::string("Windows:\t") + version + "\r\n";
  free(version);
  const char *exe = exe_name_value(interp);
  if (exe && *exe) {
    std::string plain = exe;
    // The unescaping works in place on a copy, so the variable keeps its value. The text is then
    // read up to its zero byte, since it may have become shorter than the string's recorded size.
    vexaUnescape(plain.data());
    text += "Executable:\t" + std::string(plain.c_str()) + "\r\n";
  }
  char count[48];
  snprintf(count, sizeof count, "Commands:\t%" PRId32 "\r\n", interp->exec_count);
  return vexaSetTextResult(interp, text + count);
}

}  // namespace

// "info ?subcommand? ?argument ...?"
static int vexaCommandInfo(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return info_summary(interp);
  // The row has already been matched on word and count when this runs, so the handler receives the
  // original words unchanged.
  auto run = [=](const vexaSubcommand<InfoHandler> &row) { return row.handler(interp, argc, argv); };
  return vexaDispatchSubcommand(kSubcommands, argv[1], argc, run, [=](vexaSubcommandLookup) {
    // With a single word the word itself is unknown. With more, the word may exist but not take
    // this many, as with "info guid x", hence the different message.
    if (argc == 2) return vexaReportErrorAt(interp, "%s: Unknown argument '%s'", argv[0], argv[1]);
    return vexaReportErrorAt(interp, "%s: Bad argument '%s'", argv[0], argv[1]);
  });
}

// ---- The version and GUID texts ----

char *windows_version_text(int16_t list, int16_t vernum, int16_t truever) {
  int32_t major = 0, minor = 0, build = 0;
  os_version_probe(&major, &minor, &build);
  // The build number from the probe is replaced by this separate query, so only the major and
  // minor numbers of the probe are used.
  build = os_build_number();
  std::string numbers;
  // With truever the numbers come from the probe as "major.minor"; otherwise they are the system's
  // version text, or empty when that is null.
  if (truever) {
    char text[32];
    snprintf(text, sizeof text, "%" PRId32 ".%" PRId32, major, minor);
    numbers = text;
  } else {
    char *text = os_version_bstr();
    numbers = text ? text : "";
    free(text);
  }
  std::string out;
  // Asking for the bare numbers wins over the list form: no name, build, service pack or bitness
  // is added, and "-list" then changes nothing.
  if (vernum) {
    out = numbers;
  } else {
    // The system's own name stands where a Windows product name would.
    if (list) out += '{';
    // The list form braces only the name, so that a name with blanks stays one element, and drops
    // the other marks. For a system called "Some Name" it gives "{Some Name} 6.2.9200 SP1 64"
    // against "Some Name [6.2.9200] (SP1) 64 bit".
    out += os_version_name();
    if (list) out += '}';
    out += ' ';
    if (!list) out += '[';
    char text[24];
    snprintf(text, sizeof text, ".%" PRId32, build);
    out += numbers + text;
    if (!list) out += ']';
    out += ' ';
    // A null service pack is read as empty, and a blank one is trimmed to empty; both leave the
    // whole part out, brackets included.
    std::string pack = os_service_pack() ? os_service_pack() : "";
    while (!pack.empty() && pack.back() == ' ') pack.pop_back();
    if (!pack.empty()) {
      if (!list) out += '(';
      // "Service Pack 1" is shortened to "SP1": the 13 characters dropped include the blank before
      // the number. The trimming comes first, so a bare "Service Pack" has 12 characters and stays
      // as it is.
      if (pack.size() >= 13 && str_nicmp(pack.c_str(), "service pack ", 13) == 0) pack = "SP" + pack.substr(13);
      out += pack;
      if (!list) out += ')';
      out += ' ';
    }
    // The bitness of the system: a 64-bit program runs on a 64-bit system too.
    out += is_wow64() || sizeof(void *) == 8 ? "64" : "32";
    if (!list) out += " bit";
  }
  // Starting from a null pointer makes the append create a fresh string. The caller owns it and
  // must free it or hand it to a result.
  char *copy = nullptr;
  append_dynamic(&copy, out.c_str(), 0);
  return copy;
}

int vexaInfoWinver(vexaInterp *interp, int32_t argc, char **argv, void *) {
  int16_t list = 0, vernum = 0, truever = 0;
  // The options may come in any order and are compared with case; unknown words are ignored. The
  // first two words are "info" and "winver", hence the start at 2.
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-list") == 0) list = 1;
    if (strcmp(argv[k], "-vernum") == 0) vernum = 1;
    if (strcmp(argv[k], "-truever") == 0) truever = 1;
  }
  return vexaSetOwnedResult(interp, windows_version_text(list, vernum, truever));
}

char *guid_text() {
  unsigned char bytes[16];
  // Without random bytes there is no GUID: the answer is null rather than a text built from an
  // unfilled buffer.
  if (!platform_entropy(bytes, sizeof bytes)) return nullptr;
  // The mask keeps the low four bits and forces the high four to 4, so 0xAB becomes 0x4B and the
  // third group of the text begins with "4".
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  // The top two bits become 10, so 0xFF turns into 0xBF and 0x12 into 0x92; the fourth group thus
  // begins with 8, 9, A or B.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  // The bytes are joined with the highest first, so the text shows them in buffer order on any
  // machine. Each is widened before its shift to keep the top byte out of the sign bit of an int.
  uint32_t data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  unsigned data2 = unsigned(bytes[4]) << 8 | bytes[5];
  unsigned data3 = unsigned(bytes[6]) << 8 | bytes[7];
  // The text takes 36 characters, 32 digits and four dashes, plus the closing zero.
  char text[40];
  snprintf(text, sizeof text, "%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3,
           bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  char *copy = nullptr;
  append_dynamic(&copy, text, 0);
  return copy;
}

// ---- elevate, is_elevated, hostname, username ----

// "elevate ?argument ...?": "1" when a restart with rights was started (or the
// process has them already), else "0".
static int vexaCommandElevate(vexaInterp *interp, int32_t argc, char **argv, void *) {
  int16_t started;
  if (argc > 1) {
    started = elevate_self(0, argc, argv);
  } else {
    // Without arguments the running script is what gets restarted: the command word stands first,
    // as in the typed form, and the script path follows. With no script the count is 0, so neither
    // word is offered.
    const char *words[2] = {argv[0], script_path};
    started = elevate_self(0, script_path[0] ? 2 : 0, words);
  }
  return vexaSetTextResult(interp, started ? "1" : "0");
}

// "is_elevated"
static int vexaCommandIsElevated(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 1) return vexaWrongArgs(interp, argc, argv);
  return vexaSetTextResult(interp, is_elevated() ? "1" : "0");
}

// The key "hostname" answers the machine's host name, whatever the adapter. Every
// other key except adapter_count needs the network parameters and the adapter
// record, whose queries are never bound in this system (get_network_params).
// "hostname ?adapter?"; the command word is the key (info passes its network keys).
static int vexaCommandHostname(vexaInterp *interp, int32_t argc, char **argv, void *) {
  const char *key = argv[0];
  // This key is answered before the adapter number is looked at, so a number out of range does no
  // harm here.
  if (same_word(key, "hostname")) {
    char name[256];
    machine_host_name(name, sizeof name);
    return vexaSetTextResult(interp, name);
  }
  int32_t count = adapter_count();
  int32_t adapter = argc > 1 ? vexaListReadLong(argv[1]) : 0;
  // Too large a number is lowered to the count, not refused. With no adapters, 5 becomes 0 and the
  // message below names adapter #1.
  if (adapter > count) adapter = count;
  if (same_word(key, "adapter_count")) return vexaSetIntResult(interp, count);
  // The number is taken from 0 but shown from 1: with two or more adapters, "info gateway 1"
  // reports adapter #2.
  return vexaReportErrorAt(interp, "info %s: Failed for adapter #%i", key, adapter + 1);
}

// "username"
static int vexaCommandUsername(vexaInterp *interp, int32_t, char **, void *) {
  char *name = user_name_bstr();
  // A failed lookup returns the error status without setting a message here. A name that was found
  // passes to the result, which then owns it.
  if (!name) return VEXA_ERROR;
  return vexaSetOwnedResult(interp, name);
}

// ---- The built-in words ----

namespace {

// Only these five words are registered. The info subcommands are reached through the info entry
// alone, so a new subcommand belongs in kSubcommands and not here.
const vexaBuiltin builtins[] = {
    {"elevate", vexaCommandElevate},
    {"hostname", vexaCommandHostname},
    {"info", vexaCommandInfo},
    {"is_elevated", vexaCommandIsElevated},
    {"username", vexaCommandUsername},
};

}  // namespace

const vexaBuiltinTable vexaInfoCommands = vexaTableOf(builtins);
