// pid, tid, screen, diskfree, disktype, diskstat, getsid, mem_used, setenv,
// getenv, get_win_error and win_error. There are no drive letters here: a drive
// names the one fixed root, and no drive is ever mapped to a network share.
#include "commands/system/system_query_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/number_commands.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/identity.h"
#include "incw/number_text.h"
#include "incw/subcommands.h"
#include "incw/system_services.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/process.h"
#include "platform/sysinfo.h"
#include "platform/system_queries.h"

namespace {

// Longest "name=value" text that setenv hands on.
constexpr size_t kEnvironmentTextMax = 256;

// "X:" for the argument's first character, upper-cased when asked.
std::string drive_text(const char *argument, bool upper) {
  char letter = argument[0];
  if (upper && letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return std::string(1, letter) + ":";
}

// Drive types of drive_type.
enum : int32_t { DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT = 1, DRIVE_REMOTE = 4 };

// The value of an environment variable whose name matches ignoring case; null
// when there is none. An exact match wins.
const char *find_environment(const char *name) {
  if (const char *exact = getenv(name)) return exact;
  size_t length = strlen(name);
  for (char **entry = platform_environment(); entry && *entry; ++entry)
    if (str_nicmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  return nullptr;
}

}  // namespace

// pid and tid share one handler: the word "pid" answers the process id.
static int vexaCommandPid(vexaInterp *interp, int32_t, char **argv, void *) {
  if (strcmp(argv[0], "pid") == 0) return vexaSetIntResult(interp, sysinfo_process_id());
  return vexaSetIntResult(interp, query_thread_id());
}

namespace {

template <bool width>
int screen_size(vexaInterp *interp, int32_t, char **) {
  int32_t columns = 0, rows = 0;
  query_screen_size(&columns, &rows);
  return vexaSetIntResult(interp, width ? columns : rows);
}

typedef int (*ScreenHandler)(vexaInterp *interp, int32_t argc, char **argv);

const vexaSubcommand<ScreenHandler> kScreenSubcommands[] = {
    {"width", screen_size<true>, 2, 2, VEXA_MATCH_ANY_CASE},
    {"height", screen_size<false>, 2, 2, VEXA_MATCH_ANY_CASE},
};

}  // namespace

static int vexaCommandScreen(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  auto run = [=](const vexaSubcommand<ScreenHandler> &row) { return row.handler(interp, argc, argv); };
  return vexaDispatchSubcommand(kScreenSubcommands, argv[1], argc, run, [=](vexaSubcommandLookup) {
    return vexaReportErrorAt(interp, "%s %s: Invalid subcommand", argv[0], argv[1]);
  });
}

static int vexaCommandDiskFree(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetIntResult(interp, disk_free_bytes(drive_text(argv[1], false).c_str()));
}

static int vexaCommandDiskType(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetIntResult(interp, drive_type(argv[1]));
}

static int vexaCommandDiskStat(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::string drive = drive_text(argv[1], true);
  if (drive[0] < 'A' || drive[0] > 'Z')
    return vexaReportErrorAt(interp, "%s: Invalid drive %s", argv[0], drive.c_str());
  bool name_form = false;
  for (int32_t k = 2; k < argc; ++k)
    if (strcmp(argv[k], "-name") == 0) name_form = true;
  // No drive has a remote name: the name form answers the drive text, and a drive
  // that is not local counts as "not connected".
  if (name_form) return vexaSetResult(interp, drive.c_str(), 0);
  int32_t type = drive_type(drive.c_str());
  bool local = type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT && type != DRIVE_REMOTE;
  return vexaSetResult(interp, local ? "1" : "0", 0);
}

static int vexaCommandGetSid(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char *sid = account_sid_text(argv[1]);
  if (!sid) {
    vexaSetResult(interp, "", 0);
    return vexaReportErrorAt(interp, "%s: Failed", argv[0]);
  }
  vexaSetResult(interp, sid, 0);
  free_and_null(&sid);
  return VEXA_OK;
}

static int vexaCommandMemUsed(vexaInterp *interp, int32_t argc, char **argv, void *) {
  for (int32_t k = 1; k < argc; ++k)
    if (strcmp(argv[k], "-ws") == 0)
      return vexaSetIntResult(interp, static_cast<uint32_t>(get_private_working_set_kb(0)));
  int32_t pid = sysinfo_process_id();
  if (argc > 1) {
    pid = read_long_word(argv[1]);
    if (pid < 0) pid = 0;
  }
  return vexaSetIntResult(interp, get_process_memory(pid));
}

static int vexaCommandSetEnv(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  std::string text = std::string(argv[1]) + "=" + argv[2];
  // A longer text is refused rather than cut into a different value.
  if (text.size() > kEnvironmentTextMax) return vexaSetResult(interp, "0", 0);
  size_t equals = text.find('=');
  std::string name = text.substr(0, equals), value = text.substr(equals + 1);
  if (name.empty()) return vexaSetResult(interp, "0", 0);
  int failed = value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  return vexaSetResult(interp, failed ? "0" : "1", 0);
}

static int vexaCommandGetEnv(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *value = find_environment(argv[1]);
  if (!value) return vexaSetResult(interp, "", 0);
  char *escaped = vexaEscapeString(value);
  vexaSetResult(interp, escaped ? escaped : "", 0);
  free_and_null(&escaped);
  return VEXA_OK;
}

static int vexaCommandGetWinError(vexaInterp *interp, int32_t, char **, void *) {
  return vexaSetIntResult(interp, last_error_code());
}

static int vexaCommandWinError(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (strcmp(argv[1], "clear") == 0) {
    set_last_error_code(0);
    return VEXA_OK;
  }
  char *text = last_error_text(read_long_word(argv[1]));
  vexaSetResult(interp, text ? text : "", 0);
  free_and_null(&text);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"diskfree", vexaCommandDiskFree},
    {"diskstat", vexaCommandDiskStat},
    {"disktype", vexaCommandDiskType},
    {"get_win_error", vexaCommandGetWinError},
    {"getenv", vexaCommandGetEnv},
    {"getsid", vexaCommandGetSid},
    {"mem_used", vexaCommandMemUsed},
    {"pid", vexaCommandPid},
    {"screen", vexaCommandScreen},
    {"setenv", vexaCommandSetEnv},
    {"tid", vexaCommandPid},
    {"win_error", vexaCommandWinError},
};

}  // namespace

const vexaBuiltinTable vexaSystemQueryCommands = vexaTableOf(builtins);
