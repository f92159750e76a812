// Error trapping (try, catch, error, cmdcount), the script combinators (pipe,
// expand, apply, after, K), vwait and the words that end an evaluation (exit,
// die, stop).
#include "commands/language/error_trapping.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/language/number_commands.h"
#include "commands/language/procedure_commands.h"
#include "commands/system/plugin_loader.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/random.h"
#include "incw/splitters.h"
#include "incw/system_services.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/clock.h"
#include "platform/entropy.h"

namespace {

int run(vexaInterp *interp, const char *script) { return vexaEval(interp, script, 0, 0, nullptr); }

// Quiet code: the one-shot quiet flag is set while it runs and clear afterwards,
// whether or not a report used it up.
struct QuietGuard {
  bool quiet;
  explicit QuietGuard(bool q) : quiet(q) {
    if (quiet) suppress_next_error = 1;
  }
  QuietGuard(const QuietGuard &) = delete;
  QuietGuard &operator=(const QuietGuard &) = delete;
  ~QuietGuard() {
    if (quiet) suppress_next_error = 0;
  }
};

// The error variables a trapping command starts from.
void clear_error_vars(vexaInterp *interp) {
  set_var(interp, "::errorInfo", "", nullptr);
  set_var(interp, "::errorCode", "0", nullptr);
  set_var(interp, "::errorLine", "0", nullptr);
}

std::string result_copy(const vexaInterp *interp) {
  return interp->result ? std::string(interp->result, (size_t)interp->result_len) : std::string();
}

// A fresh GUID as 36 upper-case hexadecimal digits with hyphens (a random,
// version 4 identifier); the name of apply's temporary procedure.
std::string new_guid_text() {
  unsigned char bytes[16];
  if (!platform_entropy(bytes, sizeof bytes))
    for (unsigned char &b : bytes) b = static_cast<unsigned char>(mt_next() >> 24);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  uint32_t data1 = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
  unsigned data2 = (unsigned)bytes[4] << 8 | bytes[5];
  unsigned data3 = (unsigned)bytes[6] << 8 | bytes[7];
  char text[40];
  snprintf(text, sizeof text, "%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3,
           bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

// One piece of a pipe: its first word, the running result, its further words.
std::string pipe_command(const OwnedWords &fields, const std::string &previous) {
  std::string text;
  bool first = true;
  for (int32_t k = 0; k < fields.count; ++k) {
    const char *word = fields.at(k);
    if (!*word) continue;
    text += word;
    text += ' ';
    if (first) {
      text += previous;
      text += ' ';
      first = false;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int run_pipe(vexaInterp *interp, const std::string &joined) {
  OwnedWords pieces;
  pieces.count = split_by_text(joined.c_str(), &pieces.items, ",", 0);
  for (int32_t k = 0; k < pieces.count; ++k) {
    OwnedWords fields;
    fields.count = split_by_text(pieces.at(k), &fields.items, " ", 0);
    bool any = false;
    for (int32_t f = 0; f < fields.count && !any; ++f) any = *fields.at(f) != 0;
    if (!any) continue;
    std::string command = pipe_command(fields, result_copy(interp));
    int status = run(interp, command.c_str());
    if (status != VEXA_OK) return status;
  }
  return VEXA_OK;
}

}  // namespace

// "pipe" command words, with "," between commands: each command gets the
// previous result as its first argument.
static int vexaCommandPipe(vexaInterp *interp, int32_t argc, char **argv, void *) {
  try {
    std::string joined;
    for (int32_t k = 1; k < argc; ++k) {
      if (k > 1) joined += ' ';
      joined += argv[k];
    }
    return run_pipe(interp, joined);
  } catch (const VexaFault &) {
  } catch (const std::bad_alloc &) {
  }
  vexaReportErrorAt(interp, "%s: Exception in expression", argv[0]);
  return VEXA_ERROR;
}

// "expand" text: evaluates "{*}" followed by the text.
static int vexaCommandExpand(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::string script = std::string("{*}") + argv[1];
  return run(interp, script.c_str());
}

// "K" value ?word ...?: the value.
static int vexaCommandK(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, argv[1], 0);
  return VEXA_OK;
}

// "apply" {args body ?namespace?} ?arg ...?: a temporary procedure, called once.
static int vexaCommandApply(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  OwnedWords lambda;
  lambda.count = vexaTokeniseList(argv[1], &lambda.items, nullptr, 0, 1);
  if (lambda.count != 2 && lambda.count != 3) {
    vexaReportErrorAt(interp, "apply: 1st argument must be a list pair ?namespace?");
    return VEXA_ERROR;
  }
  std::string name = new_guid_text();
  if (lambda.count == 3) name = std::string(lambda.at(2)) + "::" + name;

  std::string arglist = lambda.at(0), body = lambda.at(1);
  char proc_word[] = "proc";
  char *define[5] = {proc_word, name.data(), arglist.data(), body.data(), nullptr};
  if (vexaCommandProc(interp, 4, define, nullptr) != VEXA_OK) return VEXA_ERROR;

  int status = VEXA_ERROR;
  if (vexaCmd *cmd = vexaGetCommand(interp, name.c_str())) {
    vexaCmdFunc handler = cmd->handler;  // the table may move while the procedure runs
    void *privdata = cmd->privdata;
    // The call's words: the name, then apply's words 2 onward.
    std::vector<char *> words{name.data()};
    words.insert(words.end(), argv + 2, argv + argc);
    words.push_back(nullptr);
    status = handler(interp, argc - 1, words.data(), privdata);
  }
  std::string result = result_copy(interp);

  char undef_word[] = "undef";
  char *remove[3] = {undef_word, name.data(), nullptr};
  int removal = vexaCommandUndef(interp, 2, remove, nullptr);
  if (removal != VEXA_OK) {
    vexaReportErrorAt(interp, "apply: Failed to undefine temporary proc %s", name.c_str());
    return removal;
  }
  vexaSetResult(interp, result.data(), (int32_t)result.size());
  return status;
}

// "after" ms word ?word ...?: sleeps without pumping, then runs the words.
static int vexaCommandAfter(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int32_t ms = read_long_word(argv[1]);
  if (ms < 0) ms = 0;
  std::string script;
  for (int32_t k = 2; k < argc; ++k) {
    if (k > 2) script += ' ';
    if (strpbrk(argv[k], " \t"))
      script.append("{").append(argv[k]).append("}");
    else
      script += argv[k];
  }
  clock_sleep_ms((uint32_t)ms);
  return run(interp, script.c_str());
}

// "vwait" name ?ms?: waits, pumping messages, until the variable has been assigned.
static int vexaCommandVwait(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Negative time-outs become huge unsigned ones: they never expire.
  uint32_t timeout = argc > 2 ? (uint32_t)read_long_word(argv[2]) : 0;
  uint32_t start = clock_ms32();
  auto assigned = [&]() {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    return var && var->changed;
  };
  while (!assigned()) {
    if (timeout && clock_ms_between(start, clock_ms32()) > timeout) break;
    clock_sleep_ms(10);
    pump_messages();
    vexaPumpPluginMessages();
  }
  vexaSetResult(interp, "1", 1);
  return VEXA_OK;
}

int vexaCommandExit(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 1) vexaSetResult(interp, argv[1], 0);
  vexaNoteExitValue(argc > 1 ? argv[1] : nullptr);
  return VEXA_EXIT;
}

// "die" ?message? ?-code value?: prints the message, status 5.
static int vexaCommandDie(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 1) {
    vexaUnescape(argv[1]);
    console_printf("%s\r\n", argv[1]);
  }
  vexaNoteExitValue(nullptr);
  for (int32_t k = 2; k + 1 < argc; ++k) {
    if (strcmp(argv[k], "-code") != 0) continue;
    vexaSetResult(interp, argv[k + 1], 0);
    vexaNoteExitValue(argv[k + 1]);
  }
  console_reset_attr();
  return VEXA_EXIT;
}

// "stop": status 6.
static int vexaCommandStop(vexaInterp *, int32_t, char **, void *) { return VEXA_STOP; }

// "try" {code} catch {code} ?-quiet?
static int vexaCommandTry(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  if (strcmp(argv[2], "catch") != 0) {
    vexaReportErrorAt(interp, "%s: Error: Syntax is: try {code} catch {code}", argv[0]);
    return VEXA_ERROR;
  }
  bool quiet = vexaHasWord(argc, argv, 4, "-quiet");
  clear_error_vars(interp);
  int status;
  {
    QuietGuard guard(quiet);
    status = run(interp, argv[1]);
  }
  if (status == VEXA_ERROR || status == VEXA_STOP) {
    QuietGuard guard(quiet);
    status = run(interp, argv[3]);
  }
  suppress_next_error = 0;
  return status;
}

// "catch" script ?var? ?-quiet?: the script's status as the result.
static int vexaCommandCatch(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *var_name = argc > 2 ? argv[2] : nullptr;
  if (var_name) set_var(interp, var_name, "", nullptr);
  bool quiet = vexaHasWord(argc, argv, 2, "-quiet");
  if (interp == _pglobal_interp) clear_error_vars(interp);
  int status;
  {
    QuietGuard guard(quiet);
    status = run(interp, argv[1]);
  }
  std::string result = result_copy(interp);
  if (status != VEXA_OK) {
    if (vexaGetVar(interp, "::errorMsg", -1)) {
      set_var(interp, "::errorMsg", result.c_str(), nullptr);  // marks it changed
      if (var_name)
        set_var(interp, var_name, result.empty() ? "catch: Exception trapped setting variable arg" : result.c_str(),
                nullptr);
    } else if (var_name) {
      set_var(interp, var_name, "catch: Exception accessing errorMsg", nullptr);
    }
  } else if (var_name && !result.empty()) {
    set_var(interp, var_name, result.c_str(), nullptr);
  }
  vexaSetIntResult(interp, status);
  return VEXA_OK;
}

// "error" message ?info? ?code? ?line?: status 1, or code when given.
static int vexaCommandError(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (interp == _pglobal_interp) {
    static const char *const names[] = {"::errorMsg", "::errorInfo", "::errorCode", "::errorLine"};
    for (int32_t k = 1; k < argc && k <= 4; ++k) set_var(interp, names[k - 1], argv[k], nullptr);
  }
  vexaSetResult(interp, argv[1], 0);
  return argc > 3 ? read_long_word(argv[3]) : VEXA_ERROR;
}

// "cmdcount" ?-reset?, or cmdcount script ?var?: commands run.
static int vexaCommandCmdCount(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc == 1) {
    vexaSetIntResult(interp, interp->exec_count);
    return VEXA_OK;
  }
  if (vexaHasWord(argc, argv, 1, "-reset")) {
    interp->exec_count = 0;
    vexaSetResult(interp, "0", 1);
    return VEXA_OK;
  }
  const char *var_name = argc > 2 ? argv[2] : nullptr;
  if (var_name) set_var(interp, var_name, "", nullptr);
  clear_error_vars(interp);
  int32_t before = interp->exec_count;
  int status = run(interp, argv[1]);
  int32_t count = interp->exec_count - before;
  if (var_name) {
    if (status == VEXA_OK) {
      std::string result = result_copy(interp);
      set_var(interp, var_name, result.c_str(), nullptr);
    } else if (vexaVar *msg = vexaGetVar(interp, "::errorMsg", -1)) {
      std::string text = msg->val ? msg->val : "";
      set_var(interp, var_name, text.c_str(), nullptr);
    } else {
      char text[160];
      snprintf(text, sizeof text, "%.100s: Exception (Code %i)", argv[0], status);
      set_var(interp, var_name, text, nullptr);
    }
  }
  vexaSetIntResult(interp, count);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"K", vexaCommandK},
    {"after", vexaCommandAfter},
    {"apply", vexaCommandApply},
    {"catch", vexaCommandCatch},
    {"cmdcount", vexaCommandCmdCount},
    {"die", vexaCommandDie},
    {"error", vexaCommandError},
    {"expand", vexaCommandExpand},
    {"pipe", vexaCommandPipe},
    {"stop", vexaCommandStop},
    {"try", vexaCommandTry},
    {"vwait", vexaCommandVwait},
};

}  // namespace

const vexaBuiltinTable vexaErrorTrappingCommands = vexaTableOf(builtins);
