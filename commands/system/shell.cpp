// The interactive shell: its globals, the prompt and its tokens, the
// read-evaluate-print loop with its status line, and the commands cli, prompt
// and result.
#include "commands/system/shell.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "commands/system/option_commands.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/date_format.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/identity.h"
#include "incw/ini_reader.h"
#include "incw/number_text.h"
#include "incw/string_edit.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/preprocessor.h"
#include "interp/variables.h"
#include "platform/line_editor.h"

char *loaded_program = nullptr;
int32_t program_loaded = 0;
int32_t script_running = 0;
char prompt_template[257] = "$u@$h$s$k$g";

namespace {

const char default_template[] = "$u@$h$s$k$g";
constexpr int32_t line_size = 4096;

// The user name, at most 24 characters ("" when unknown).
std::string user_name() {
  char *name = user_name_bstr();
  std::string text = name ? std::string(name).substr(0, 24) : std::string();
  free(name);
  return text;
}

// The current folder, or "" when it is not known.
std::string current_folder() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

bool has_disabled_escape(const char *line) {
  for (const char *p = strchr(line, '\\'); p; p = strchr(p + 1, '\\'))
    if (p[1] == 't' || p[1] == 'n' || p[1] == '"' || p[1] == '\\') return true;
  return false;
}

// A line whose first word, after blanks, tabs and opening braces or brackets, is
// "source" (any case).
bool starts_with_source(const char *line) {
  const char *p = line;
  while (*p == ' ' || *p == '\t' || *p == '{' || *p == '[') ++p;
  if (str_nicmp(p, "source", 6) != 0) return false;
  char next = p[6];
  return next == ' ' || next == '\t' || next == '}' || next == ']';
}

void reset_error_variables(vexaInterp *interp) {
  set_var(interp, "::errorCode", "0", nullptr);
  set_var(interp, "::errorInfo", "", nullptr);
  set_var(interp, "::errorLine", "0", nullptr);
  set_var(interp, "::errorMsg", "", nullptr);
}

// The shell's history file in the settings folder ("" when there is no folder).
std::string history_file() {
  char *base = shell_folder_path(28);
  std::string folder = base ? base : "";
  free(base);
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder + "driftglow/history";
}

// The names Tab offers for the word before the cursor: variable names of the
// current and the global frame after "$", command names anywhere else.
term_completion complete_name(void *context, const std::string &before_cursor) {
  auto *interp = static_cast<vexaInterp *>(context);
  term_completion found;
  size_t start = before_cursor.find_last_of(" \t[]{};\"");
  start = start == std::string::npos ? 0 : start + 1;
  bool variable = start < before_cursor.size() && before_cursor[start] == '$';
  if (variable) ++start;
  found.word_start = start;
  std::string word = before_cursor.substr(start);
  std::set<std::string> names;
  auto offer = [&](const char *prefix, const char *name) {
    if (!name) return;
    std::string full = std::string(prefix) + name;
    if (full.compare(0, word.size(), word) == 0) names.insert(full);
  };
  if (variable && word.compare(0, 2, "::") == 0) {
    vexaCallFrame *global = vexaFrameAtLevel(interp, 0);
    for (vexaVar *var = global ? global->vars : nullptr; var; var = var->next) offer("::", var->name);
  } else if (variable) {
    for (vexaCallFrame *frame : {interp->callframe, vexaFrameAtLevel(interp, 0)})
      for (vexaVar *var = frame ? frame->vars : nullptr; var; var = var->next) offer("", var->name);
  } else {
    for (int32_t k = 0; k < interp->cmd_count; ++k) offer("", interp->cmd_table[k].name);
    found.after_single = " ";
  }
  found.names.assign(names.begin(), names.end());
  return found;
}

// Reads one line with its line end into line (line_size bytes). False at the end
// of standard input.
bool read_plain_line(char *line) {
  line[0] = '\0';
  console_line_input();
  if (fgets(line, line_size, stdin)) return true;
  bool at_end = feof(stdin) != 0;
  clearerr(stdin);
  line[0] = '\0';
  return !at_end;
}

// Shows the prompt, sets the console title and reads one line into line
// (line_size bytes, line end kept): edited with history on a terminal, else read
// plainly. A longer edited line is cut as the terminal's own line mode cuts it.
// False at the end of input.
bool read_line(vexaInterp *interp, char *line, const std::string &prompt) {
  if (term_line_editing_available()) {
    set_console_title(script_path);
    std::string typed;
    term_edit_set_completer(complete_name, interp);  // Tab offers this interpreter's names
    term_edit_status status = term_edit_line(prompt.c_str(), history_file().c_str(), &typed);
    term_edit_set_completer(nullptr, nullptr);
    if (status == TERM_EDIT_END) return false;
    if (status == TERM_EDIT_LINE) {
      size_t length = typed.size() < line_size - 2 ? typed.size() : line_size - 2;
      memcpy(line, typed.data(), length);
      line[length] = '\n';
      line[length + 1] = '\0';
      return true;
    }
  }
  console_printf("%s", prompt.c_str());
  fflush(stdout);
  set_console_title(script_path);
  return read_plain_line(line);
}

}  // namespace

char *vexaExpandPrompt(vexaInterp *interp, const char *host_text, const char *template_text) {
  std::string user = user_name();
  const char *host = host_text ? host_text : "";
  char *text = nullptr;
  if (!template_text || !*template_text) {
    if (!user.empty() && *host) {
      append_dynamic(&text, user.c_str(), 0);
      append_dynamic(&text, "@", 0);
      append_dynamic(&text, host, 0);
      append_dynamic(&text, "> ", 0);
    } else {
      append_dynamic(&text, "Vexa> ", 0);
    }
    return text;
  }
  char copy[257];
  strcpy_n(copy, template_text, 256);
  append_dynamic(&text, copy, 0);
  replace_all_nocase(&text, "$s", " ");
  replace_all_nocase(&text, "$c", "(");
  replace_all_nocase(&text, "$f", ")");
  replace_all_nocase(&text, "$g", ">");
  replace_all_nocase(&text, "$h", host);
  replace_all_nocase(&text, "$d", "<D>");
  replace_all_nocase(&text, "<D>", "$dd-$mm-$yyyy");
  replace_all_nocase(&text, "$t", "<T>");
  replace_all_nocase(&text, "<T>", "$hh:$ii:$ss");
  expand_date_macros_now(&text);
  char count[16];
  snprintf(count, sizeof count, "%" PRIu32, (uint32_t)interp->exec_count);
  replace_all_nocase(&text, "$k", count);
  replace_all_nocase(&text, "$l", "<");
  std::string folder = current_folder();
  if (!folder.empty()) {
    replace_all_nocase(&text, "$p", folder.c_str());
    if (folder.size() > 1 && folder[1] == ':') replace_all_nocase(&text, "$n", folder.substr(0, 1).c_str());
  }
  replace_all_nocase(&text, "$u", user.c_str());
  replace_all_nocase(&text, "$_", "\n");
  return text;
}

int64_t vexaInteractiveShell(vexaInterp *interp, const char *host_text, const char *template_text) {
  int16_t entry_escape = opt_escape;
  script_path[0] = '\0';
  console_cursor_show();
  int64_t number = 0;
  int status = VEXA_OK;
  char *line = nullptr;
  for (;;) {
    free_and_null(&line);
    line = static_cast<char *>(calloc(line_size, 1));
    if (!line) break;
    script_running = 0;
    int32_t escapes = 0;
    if (ini_get_bool(settings_path, "Config", "BackslashEscapes", &escapes)) opt_escape = (int16_t)escapes;
    if (opt_autoexec) opt_escape = 0;
    interp->last_code = 0;

    char *expanded = vexaExpandPrompt(interp, host_text, template_text);
    std::string prompt = expanded ? expanded : "";
    free_and_null(&expanded);
    if (template_text && *template_text) prompt += ' ';
    console_set_attr(CONSOLE_PLAIN);
    if (!read_line(interp, line, prompt)) {
      // End of input ends the shell as "exit" would.
      console_printf("\r\n");
      break;
    }
    if (*line && opt_preprocessor && mppRun(&line, "cli", 1, 1) > 0) vexaConvertRadixLiterals(&line);
    if (line && *line) {
      if (!opt_escape && has_disabled_escape(line))
        console_printf("Note: Backslash escapes are disabled in the CLI with autoexec ON + escape OFF\n");
      reset_error_variables(interp);
      if (starts_with_source(line)) script_running = 1;
      status = vexaEval(interp, line, 0, 0, nullptr);
      console_set_attr(CONSOLE_PLAIN);
      if (opt_autoexec) opt_escape = 0;
      const char *result = vexaResultText(interp);
      if (*result) number = read_int64(result);
      if (status == VEXA_EXIT) break;
      if (opt_echo && *result) {
        SafeWriteFile(result);
        SafeWriteFile("\r\n");
      }
    }
    console_printf("[%d:%s]\r\n", status, vexaStatusName(interp, status));
  }
  free_and_null(&line);
  script_running = 0;
  opt_escape = entry_escape;
  return number;
}

// cli; load ?file ?-quiet? ?variable?? | -clear; run ?file arg ...?; prompt
// template | -reset; result ?-code?; util -source | -scriptname | -test;
// logo ?fg? ?bg? ?column? ?row? ?-shade colour?
static int vexaCommandCli(vexaInterp *interp, int32_t, char **, void *) {
  return vexaRunShell(interp) ? VEXA_ERROR : VEXA_OK;
}

static int vexaCommandPrompt(vexaInterp *, int32_t argc, char **argv, void *) {
  for (int32_t k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "-reset") == 0) {
      strcpy_n(prompt_template, default_template, 256);
      return VEXA_OK;
    }
  }
  if (argc > 1) strcpy_n(prompt_template, argv[1], 256);
  return VEXA_OK;
}

int vexaCommandResult(vexaInterp *interp, int32_t argc, char **argv, void *) {
  static const char *const code_names[] = {"ok",   "error", "return", "break",  "continue",
                                           "exit", "stop",  "goto",   "defined"};
  int32_t code = interp->last_code;
  if (argc < 2) {
    if (code < 0 || code > 8) {
      vexaReportErrorAt(interp, "%s: Unknown error code %li", argv[0], (long)code);
      vexaSetResult(interp, "", 0);
      return VEXA_ERROR;
    }
    vexaSetResult(interp, code_names[code], 0);
    return VEXA_OK;
  }
  if (strcmp(argv[1], "-code") == 0) {
    char number[16];
    snprintf(number, sizeof number, "%" PRId32, code);
    vexaSetResult(interp, number, 0);
    return VEXA_OK;
  }
  return vexaReportErrorAt(interp, "%s: Unknown option '%s'", argv[0], argv[1]);
}

int64_t vexaRunShell(vexaInterp *interp) { return vexaInteractiveShell(interp, shell_host_text, prompt_template); }

void vexaShellResetForTests() {
  free_and_null(&loaded_program);
  program_loaded = 0;
  script_running = 0;
  script_path[0] = '\0';
  strcpy_n(prompt_template, default_template, 256);
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"cli", vexaCommandCli},
    {"prompt", vexaCommandPrompt},
    {"result", vexaCommandResult},
};

}  // namespace

const vexaBuiltinTable vexaShellCommands = vexaTableOf(builtins);
