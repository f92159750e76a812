// The commands that define procedures and manage commands by name: `proc`,
// `sub`, `return`, `rename`, `alias`, `undef`, `clearprocs`, `call`, `gosub`,
// `is_active` and `level`. The call itself is interp/procedures.cpp.
#include "commands/language/procedure_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/wildcard.h"
#include "interp/errors.h"
#include "interp/options.h"
#include "interp/procedures.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// A command name as the table keeps it: a leading "::" would make the record
// unreachable, since lookups drop it from the name they search for.
inline const char *table_name(const char *name) { return strncmp(name, "::", 2) == 0 ? name + 2 : name; }

// Owns a string array filled by a tokenizer.
struct Items {
  char **v = nullptr;
  int32_t n = 0;
  Items() = default;
  Items(const Items &) = delete;
  Items &operator=(const Items &) = delete;
  ~Items() { free_string_array(&v, n); }
  const char *at(int32_t k) const { return v && v[k] ? v[k] : ""; }
};

// Owns a procedure record until it is registered.
struct ProcHolder {
  vexaProc *proc = static_cast<vexaProc *>(calloc(1, sizeof(vexaProc)));
  ~ProcHolder() { vexaReleaseProc(proc); }
  vexaProc *release() {
    vexaProc *p = proc;
    proc = nullptr;
    return p;
  }
};


// Removes one pair of enclosing double quotes, in place.
void strip_quotes(char *text) {
  size_t n = strlen(text);
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    memmove(text, text + 1, n - 2);
    text[n - 2] = 0;
  }
}

// The default text of a formal argument, substituted once, now.
char *default_value(vexaInterp *interp, const char *written) {
  std::string text = written;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (text.empty() || text == "{}" || text == "\"\"") return vexaCopyText("");
  // A bracketed default reaches us wrapped in the braces the tokenizer adds
  // around a "[...]" section; without them it is substituted as written.
  if (text.size() >= 4 && text.compare(0, 2, "{[") == 0 && text.compare(text.size() - 2, 2, "]}") == 0)
    text = text.substr(1, text.size() - 2);
  char *substituted = vexaSubstText(interp, text.c_str(), 0, 1, 1);
  return substituted ? substituted : vexaCopyText(text.c_str());
}

// Fills one formal argument from its item of the argument list; VEXA_OK or VEXA_ERROR.
int make_formal(vexaInterp *interp, const char *command, const char *item, vexaProcArg *formal) {
  if (!item) return VEXA_OK;  // an empty item: skipped at call time
  std::string trimmed = item;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
  Items words;
  words.n = TclTokenised3(trimmed.c_str(), &words.v, 0, nullptr);
  if (words.n > 2) {
    vexaReportErrorAt(interp, "%s: Invalid argument '%s'", command, item);
    return VEXA_ERROR;
  }
  formal->words = words.n;
  if (words.n == 0) return VEXA_OK;
  formal->name = vexaCopyText(words.at(0));
  strip_quotes(formal->name);
  if (words.n == 2) formal->default_text = default_value(interp, words.at(1));
  return VEXA_OK;
}

// The status names that "-code" accepts, in code order.
const char *const status_words[] = {"ok", "error", "return", "break", "continue", "exit", "stop", "goto", "defined"};

// The status named by a "-code" word: a status name (any case), else its integer value.
int status_code_of(const char *word) {
  for (int code = 0; code < (int)(sizeof status_words / sizeof status_words[0]); ++code)
    if (str_icmp(word, status_words[code]) == 0) return code;
  int64_t value = read_int64(word);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return (int)value;
}

// Reports that an active procedure cannot be changed; the state of vexaProcActiveState.
int report_active(vexaInterp *interp, const char *command, const char *name, int state, const char *own_format,
                  const char *parent_format) {
  vexaReportErrorAt(interp, state == 1 ? own_format : parent_format, command, name);
  return VEXA_ERROR;
}

// Removes a command by the name its record holds; 1 when removed.
int remove_command(vexaInterp *interp, const char *name) {
  vexaCmd *cmd = vexaGetCommand(interp, name);
  if (!cmd) return vexaUnregisterCommand(interp, name);
  std::string exact = cmd->name;
  return vexaUnregisterCommand(interp, exact.c_str());
}

void append_list_name(std::string &list, const char *name) {
  if (!*name)
    list += "{}";
  else if (strchr(name, ' '))
    list += std::string("{") + name + "}";
  else
    list += name;
  list += ' ';
}

// Reports a removal that failed and leaves the report as the result.
int report_removal_failure(vexaInterp *interp, const char *name) {
  std::string text = std::string("undef: Error unregistering proc '") + name + "'";
  vexaSetResult(interp, text.c_str(), 0);
  vexaReportErrorAt(interp, "%s", text.c_str());
  return VEXA_ERROR;
}

// undef -glob: every matching command (procedures only with "-proc").
int undef_pattern(vexaInterp *interp, const char *command, const char *pattern, bool procs_only, bool quiet) {
  if (!*pattern) {
    vexaReportErrorAt(interp, "%s: -glob requires a filter argument", command);
    return VEXA_ERROR;
  }
  std::vector<std::string> names;
  for (int32_t k = 0; k < interp->cmd_count; ++k) {
    const vexaCmd &cmd = interp->cmd_table[k];
    if ((!procs_only || cmd.is_proc) && wildcard_match(cmd.name, pattern, 1)) names.emplace_back(cmd.name);
  }
  std::string removed;
  for (const std::string &name : names) {
    int state = vexaProcActiveState(interp, name.c_str());
    if (state) {
      if (quiet) continue;
      return report_active(interp, command, name.c_str(), state, "%s: Can't undef the active proc '%s'",
                           "%s: Can't undef active proc's parent: '%s'");
    }
    if (vexaUnregisterCommand(interp, name.c_str())) {
      append_list_name(removed, name.c_str());
    } else if (!quiet) {
      return report_removal_failure(interp, name.c_str());
    }
  }
  while (!removed.empty() && removed.back() == ' ') removed.pop_back();
  vexaSetResult(interp, removed.c_str(), 0);
  return VEXA_OK;
}

// A word that the parser reads back unchanged when it is written in braces.
bool survives_braces(const char *word) {
  if (word[0] == '*' && word[1] == '}') return false;  // "{*}" would expand
  int32_t level = 1;
  bool quoted = false;
  for (const char *p = word;; ++p) {
    char c = *p ? *p : '}';  // the closing brace follows the word
    if (c == '\\' && p[1]) {
      ++p;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '{' && !quoted) {
      ++level;
    } else if (c == '}' && !quoted && --level == 0) {
      return *p == 0;
    }
    if (!*p) return false;
  }
}

// Runs a command that is not in the table through the evaluator's not-found
// path, each word in braces so that no word is read as script.
int call_missing_command(vexaInterp *interp, int32_t argc, char **argv) {
  std::string script;
  for (int32_t k = 1; k < argc; ++k) {
    const char *word = argv[k] ? argv[k] : "";
    if (!survives_braces(word)) {
      vexaReportErrorAt(interp, "call: Error calling command");
      return VEXA_ERROR;
    }
    if (k > 1) script += ' ';
    script += '{';
    script += word;
    script += '}';
  }
  return vexaEval(interp, script.c_str(), 0, 0, nullptr);
}

}  // namespace

// ---- Definition ----

int vexaCommandProc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  const char *name = table_name(argv[1]);
  const char *arglist = argv[2] ? argv[2] : "";
  ProcHolder holder;
  vexaProc *proc = holder.proc;
  if (!proc) throw std::bad_alloc();
  Items items;
  items.n = TclTokenised3(arglist, &items.v, 0, nullptr);
  if (items.n > 0) {
    proc->args = static_cast<vexaProcArg *>(calloc((size_t)items.n, sizeof(vexaProcArg)));
    if (!proc->args) throw std::bad_alloc();
    proc->argc = items.n;
  }
  for (int32_t k = 0; k < items.n; ++k)
    if (make_formal(interp, argv[0], items.v[k], &proc->args[k]) != VEXA_OK) return VEXA_ERROR;
  proc->arglist = vexaCopyText(arglist);
  proc->body = vexaCopyText(argv[3]);
  int registered = vexaRegisterCommand(interp, name, vexaCallProc, proc, 1);
  if (registered == VEXA_DEFINED) {
    vexaReportErrorAt(interp, "%s: '%s' is already defined", argv[0], name);
    return VEXA_ERROR;
  }
  vexaSetResult(interp, "", 0);
  if (registered != VEXA_OK) return VEXA_ERROR;
  holder.release();
  return VEXA_OK;
}

static int vexaCommandSub(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaCmd *definer = vexaGetCommand(interp, "proc");
  if (!*argv[1] || !definer) {
    vexaReportErrorAt(interp, "%s: Name may not be empty", argv[0]);
    return VEXA_ERROR;
  }
  vexaCmdFunc handler = definer->handler;
  void *privdata = definer->privdata;
  char no_arguments[1] = "";
  char *words[5] = {argv[0], argv[1], no_arguments, argv[2], nullptr};
  return handler(interp, 4, words, privdata) == VEXA_OK ? VEXA_OK : VEXA_ERROR;
}

static int vexaCommandReturn(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc > 4) return vexaWrongArgs(interp, argc, argv);
  const char *value = argc > 1 ? argv[1] : "";
  int status = VEXA_RETURN;
  if (argc > 2) {
    for (int32_t k = 1; k < argc; ++k) {
      if (strcmp(argv[k], "-code") != 0) continue;
      if (k == 1) value = argc > 3 ? argv[3] : "";
      if (k + 1 < argc) status = status_code_of(argv[k + 1]);
      break;
    }
  }
  vexaSetResult(interp, value, 0);
  return status;
}

// ---- Queries ----

static int vexaCommandLevel(vexaInterp *interp, int32_t, char **, void *) {
  vexaSetIntResult(interp, vexaCurrentLevel(interp));
  return VEXA_OK;
}

static int vexaCommandIsActive(vexaInterp *interp, int32_t argc, char **argv, void *) {
  vexaSetIntResult(interp, argc > 1 ? vexaProcActiveState(interp, argv[1]) : 0);
  return VEXA_OK;
}

// ---- Management by name ----

static int vexaCommandRename(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *old_name = argv[1];
  const char *new_name = table_name(argv[2]);
  if (int state = vexaProcActiveState(interp, old_name))
    return report_active(interp, argv[0], old_name, state, "%s: Can't rename the active proc '%s'",
                         "%s: Can't rename active proc's parent: '%s'");
  vexaCmd *cmd = vexaGetCommand(interp, old_name);
  if (cmd && !vexaGetCommand(interp, new_name)) {
    bool done = true;
    if (!*new_name) {
      done = remove_command(interp, old_name) != 0;
    } else if (vexaRenameCommand(interp, cmd, new_name) != VEXA_OK) {
      throw std::bad_alloc();  // as the copy of the name did before
    }
    if (done) {
      vexaSetResult(interp, "1", 0);
      return VEXA_OK;
    }
  }
  if (!vexaHasWord(argc, argv, 3, "-nocomplain") && (opt_verbose || debug_flag))
    vexaReportErrorAt(interp, "%s: Command '%s' not found", argv[0], old_name);
  vexaSetResult(interp, "0", 0);
  return VEXA_ERROR;
}

static int vexaCommandAlias(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool quiet = vexaHasWord(argc, argv, 3, "-nocomplain");
  const char *new_name = table_name(argv[1]);
  const char *existing = argv[2];
  vexaSetResult(interp, "0", 0);
  vexaCmd *source = vexaGetCommand(interp, existing);
  if (!source) {
    if (quiet) return VEXA_OK;
    vexaReportErrorAt(interp, "%s: Command '%s' not found", "alias", existing);
    return VEXA_ERROR;
  }
  if (vexaGetCommand(interp, new_name)) {
    if (quiet) return VEXA_OK;
    vexaReportErrorAt(interp, "alias: Alias '%s' already exists", argv[1]);
    return VEXA_ERROR;
  }
  if (!source->handler) {
    vexaReportErrorAt(interp, "%s: Error retrieving '%s'", "alias", existing);
    return VEXA_ERROR;
  }
  // Registration moves the records: copy what the alias shares first.
  vexaCmdFunc handler = source->handler;
  void *privdata = source->privdata;
  int16_t is_proc = source->is_proc;
  if (vexaRegisterCommand(interp, new_name, handler, privdata, is_proc) != VEXA_OK) {
    vexaReportErrorAt(interp, "alias: Failed to register '%s' as alias for '%s'", argv[1], existing);
    return VEXA_ERROR;
  }
  vexaSetResult(interp, "1", 0);
  return VEXA_OK;
}

int vexaCommandUndef(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t words = argc;
  bool quiet = strcmp(argv[argc - 1], "-nocomplain") == 0;
  if (quiet) --words;
  for (int32_t k = 1; k < words; ++k) {
    if (strcmp(argv[k], "-glob") != 0) continue;
    const char *pattern = k + 1 < words ? argv[k + 1] : "";
    return undef_pattern(interp, argv[0], pattern, vexaHasWord(words, argv, 1, "-proc"), quiet);
  }
  for (int32_t k = 1; k < words; ++k) {
    const char *name = argv[k];
    if (int state = vexaProcActiveState(interp, name)) {
      if (quiet) continue;
      return report_active(interp, argv[0], name, state, "%s: Can't undef the active proc '%s'",
                           "%s: Can't undef active proc's parent:'%s'");
    }
    if (!remove_command(interp, name) && !quiet) return report_removal_failure(interp, name);
  }
  return VEXA_OK;
}

static int vexaCommandClearprocs(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool quiet = argc > 1 && strcmp(argv[argc - 1], "-nocomplain") == 0;
  const char *pattern = argc > 1 && !(quiet && argc == 2) ? argv[1] : "*";
  std::vector<std::string> names;
  for (int32_t k = 0; k < interp->cmd_count; ++k) {
    const vexaCmd &cmd = interp->cmd_table[k];
    if (cmd.is_proc && wildcard_match(cmd.name, pattern, 1)) names.emplace_back(cmd.name);
  }
  long removed = 0;
  char rename_word[] = "rename";
  char empty[] = "";
  char nocomplain[] = "-nocomplain";
  for (std::string &name : names) {
    char *words[5] = {rename_word, name.data(), empty, quiet ? nocomplain : nullptr, nullptr};
    if (vexaCommandRename(interp, quiet ? 4 : 3, words, nullptr) == VEXA_OK) ++removed;
  }
  vexaSetIntResult(interp, removed);
  return VEXA_OK;
}

// ---- Calling by name ----

static int vexaCommandCall(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaCmd *cmd = vexaGetCommand(interp, argv[1]);
  if (!cmd) return call_missing_command(interp, argc, argv);
  vexaCmdFunc handler = cmd->handler;
  void *privdata = cmd->privdata;
  if (cmd->is_proc && handler == vexaCallProc) {
    int status = vexaCallProc(interp, argc - 1, argv + 1, privdata);
    if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) return status;
    return VEXA_OK;
  }
  // The words go to the handler as they are: argument values are never script.
  return handler(interp, argc - 1, argv + 1, privdata);
}

static int vexaCommandGosub(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  for (int32_t k = 0; k < interp->cmd_count; ++k) {
    const vexaCmd &cmd = interp->cmd_table[k];
    if (!cmd.is_proc || strcmp(cmd.name, argv[1]) != 0) continue;
    vexaCmdFunc handler = cmd.handler;
    char *words[2] = {argv[1], nullptr};
    int status = handler(interp, 1, words, cmd.privdata);
    return status == VEXA_RETURN ? VEXA_OK : status;
  }
  vexaReportErrorAt(interp, "%s: '%s' is not a valid proc or sub", argv[0], argv[1]);
  return VEXA_ERROR;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"alias", vexaCommandAlias},
    {"call", vexaCommandCall},
    {"clearprocs", vexaCommandClearprocs},
    {"gosub", vexaCommandGosub},
    {"is_active", vexaCommandIsActive},
    {"level", vexaCommandLevel},
    {"proc", vexaCommandProc},
    {"rename", vexaCommandRename},
    {"return", vexaCommandReturn},
    {"sub", vexaCommandSub},
    {"undef", vexaCommandUndef},
};

}  // namespace

const vexaBuiltinTable vexaProcedureCommands = vexaTableOf(builtins);
