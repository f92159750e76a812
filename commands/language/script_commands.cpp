// The commands source, eval and interp.
#include "commands/language/script_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/hash_table.h"
#include "incw/number_text.h"
#include "incw/string_search.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/host.h"
#include "interp/list_cache.h"
#include "interp/options.h"
#include "interp/preprocessor.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

std::string decimal(int64_t value) {
  char number[24];
  snprintf(number, sizeof number, "%ld", static_cast<long>(value));
  return number;
}

// Puts opt_preprocessor back on every way out of source.
struct PreprocessorSwitch {
  int16_t saved = opt_preprocessor;
  bool restored = false;
  PreprocessorSwitch() { opt_preprocessor = 1; }
  ~PreprocessorSwitch() { restore(); }
  void restore() {
    if (!restored) opt_preprocessor = saved;
    restored = true;
  }
};

// The caller's argc and argv of the current frame.
struct SavedArguments {
  int32_t count = 0;
  std::vector<std::string> values;
};

SavedArguments save_arguments(vexaInterp *interp) {
  SavedArguments saved;
  vexaVar *argc_var = vexaGetVar(interp, "argc", -1);
  if (!argc_var || !argc_var->val) return saved;
  int64_t count = read_int64(argc_var->val);
  if (count <= 0) return saved;
  saved.count = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
  vexaVar *argv_var = vexaGetVar(interp, "argv", -1);
  if (!argv_var || !argv_var->table) return saved;
  for (int32_t j = 0; j < saved.count; ++j) {
    char *value = nullptr;
    argv_var->table->get(decimal(j).c_str(), &value);
    saved.values.push_back(value ? value : "");
  }
  return saved;
}

// Clears the flags of argv and removes the array from the current frame.
void remove_argv(vexaInterp *interp) {
  vexaClearConstFlag(interp, "argv");
  if (vexaGetVar(interp, "argv", -1)) vexaForceUnset(interp, "argv");
}

// argv(0) the escaped file name, argv(1) onward the escaped further words.
void install_arguments(vexaInterp *interp, int32_t argc, char **argv) {
  remove_argv(interp);
  for (int32_t i = 0; i <= argc - 2; ++i) {
    char *escaped = vexaEscapeString(argv[i + 1]);
    vexaArraySet(interp, "argv", decimal(i).c_str(), escaped, 0, 1, 1);
    free(escaped);
  }
  vexaSetConstFlag(interp, "argv");
  vexaSetConstFlag(interp, "argc");
  set_var(interp, "argc", decimal(argc - 1).c_str(), nullptr);
}

void restore_arguments(vexaInterp *interp, const SavedArguments &saved) {
  set_var(interp, "argc", decimal(saved.count).c_str(), nullptr);
  remove_argv(interp);
  for (size_t j = 0; j < saved.values.size(); ++j)
    vexaArraySet(interp, "argv", decimal(static_cast<int64_t>(j)).c_str(), saved.values[j].c_str(), 0, 1, 1);
  vexaSetConstFlag(interp, "argc");
  vexaSetConstFlag(interp, "argv");
}

// A child interpreter with every built-in and the start-up variables; on every
// way out it is torn down and the caller's interpreter is global again.
struct ChildInterp {
  vexaInterp *saved = _pglobal_interp;
  std::unique_ptr<vexaInterp> record = std::make_unique<vexaInterp>();
  ChildInterp() { vexaCreateProgramInterp(record.get()); }
  ~ChildInterp() {
    vexaFreeInterp(record.get());
    _pglobal_interp = saved;
  }
  vexaInterp *get() { return record.get(); }
};

// Copies the "-var" variables from the caller's frame into the child's global
// frame. VEXA_OK, or VEXA_ERROR after a report.
int copy_variables(vexaInterp *interp, vexaInterp *child, int32_t argc, char **argv) {
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-var") != 0 || k + 1 >= argc) continue;
    const char *name = argv[++k];
    vexaVar *var = vexaGetVar(interp, name, -1);
    if (!var || !var->val) {
      vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], name);
      return VEXA_ERROR;
    }
    if (set_var(child, name, var->val, nullptr) != 0) {
      vexaReportErrorAt(interp, "%s: Failed to set variable '%s'", argv[0], name);
      return VEXA_ERROR;
    }
  }
  return VEXA_OK;
}

}  // namespace

static int vexaCommandSource(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  PreprocessorSwitch preprocessor;
  const char *name = argv[1];
  if (!file_exists(name)) {
    vexaReportErrorAt(interp, "%s: File '%s' not found", argv[0], name);
    return VEXA_ERROR;
  }
  char *text = nullptr;
  int32_t length = read_file_data(name, &text, 0, "rb", 0);
  if (length == 0) {
    vexaReportErrorAt(interp, "eval: Error reading file '%s'", name);
    return VEXA_ERROR;
  }
  // Nothing of a script holding a NUL byte runs: the text would end there.
  if (int32_t line = vexaNulByteLine(text, static_cast<size_t>(length))) {
    free(text);
    vexaReportErrorAt(interp, "%s: %s", argv[0], vexaNulByteMessage(name, line).c_str());
    return VEXA_ERROR;
  }
  opt_escape = 1;
  full_path(name, script_path);
  // A failed run has printed its report; the text as it stands still runs.
  if (mppRun(&text, "source", 1, 1) > 0) vexaConvertRadixLiterals(&text);

  SavedArguments saved = save_arguments(interp);
  install_arguments(interp, argc, argv);
  preprocessor.restore();
  int status = vexaEval(interp, text, 0, 0, nullptr);
  if (status == VEXA_RETURN) status = VEXA_OK;
  free_and_null(&text);

  bool has_result = interp->result != nullptr;
  std::string result = has_result ? std::string(interp->result, static_cast<size_t>(interp->result_len)) : "";
  int32_t last_code = interp->last_code;
  if (saved.count > 0) restore_arguments(interp, saved);
  interp->last_code = last_code;
  if (has_result) vexaSetResult(interp, result.data(), static_cast<int32_t>(result.size()));
  return status;
}

int vexaCommandEval(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char *joined = nullptr;
  for (int32_t k = 1; k < argc; ++k) {
    const char *word = argv[k];
    if (word[0] == '{') {
      // Only the inside of the first balanced brace group counts.
      int32_t m = find_matching_close(word, '{', '}');
      if (m > 2) append_dynamic(&joined, word + 1, m - 2);
    } else {
      append_dynamic(&joined, word, 0);
    }
    if (joined && k < argc - 1) append_char_dynamic(&joined, ' ');
  }
  if (!joined) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  int status = vexaEval(interp, joined, 0, 0, nullptr);
  free(joined);
  return status;
}

static int vexaCommandInterp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  ChildInterp child;
  if (copy_variables(interp, child.get(), argc, argv) != VEXA_OK) return VEXA_ERROR;
  int status = argc > 1 ? vexaEval(child.get(), argv[1], 0, 0, nullptr) : VEXA_OK;
  switch (status) {
    case VEXA_ERROR:
    case VEXA_RETURN:
    case VEXA_BREAK:
    case VEXA_EXIT:
      vexaSetResult(interp, vexaResultText(child.get()), child.get()->result_len);
      return status == VEXA_EXIT ? VEXA_OK : status;
    default:
      if (!vexa_hooks.run_shell) return VEXA_OK;
      return vexa_hooks.run_shell(child.get()) != 0 ? VEXA_ERROR : VEXA_OK;
  }
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"eval", vexaCommandEval},
    {"interp", vexaCommandInterp},
    {"source", vexaCommandSource},
};

}  // namespace

const vexaBuiltinTable vexaScriptCommands = vexaTableOf(builtins);
