// The host's start-up: the command-line check, the interpreter with its built-ins
// and start-up variables, and the preparation and run of the script, on a thread
// whose stack is large enough that the interpreter's limits stop runaway scripts.
#include "interp/host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/calendar.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "incw/pager.h"
#include "incw/random.h"
#include "interp/arrays.h"
#include "interp/hooks.h"
#include "interp/lifecycle.h"
#include "interp/nesting_limits.h"
#include "interp/preprocessor.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/console.h"
#include "platform/process.h"

const char vexaLanguageVersion[] = "1.27";

namespace {

constexpr size_t kInterpreterStack = size_t(256) << 20;
constexpr const char *kBuildDate = "May 14 2023";
constexpr const char *kBuildTime = "21:31:01";

const char *const usage_lines[] = {
    " Driftglow screensaver 1.27, with the Vexa Tcl script language",
    "",
    " Panewander. A demonstration Vexa Tcl Graphics screensaver",
    "",
    " Screensaver Release",
    " -------------------",
    " This screensaver version will exit on pressing ESC/SPACE or mouse move",
    " To install as a screensaver, copy *.scr and vexa_win.dll to your",
    " C:\\Windows folder (not to C:\\Windows\\System32)",
    "",
    " The simulation embeds a runtime version of the Vexa Tcl script language",
    "",
    " Syntax:  driftglow.scr </switches>",
    "",
    " Command line switches",
    " ---------------------",
    " /ECHO                  Extract and echo the internal Tcl code to the console",
    "",
    " This program will be supplied UPX compressed. Do NOT recompress!",
    "",
    " Tested on Windows NT4/SP6a to Windows 10",
    " Not recommended for ReactOS",
    "",
    " Free to use and to pass on unchanged; no warranty of any kind.",
    "",
    "",
    " https://driftglow.example.org/",
    "",
};

const char *const type_names[] = {"auto",    "const",      "array", "struct",  "field", "pointer",
                                  "variant", "dictionary", "stack", "unknown", "list"};

// Pages the usage text, line 0 as the title line. The pager pauses only on a
// terminal: output to a file or pipe gets the whole text without prompts.
[[noreturn]] void show_usage_and_exit(const char *const *lines, int32_t count, int32_t title_colour,
                                      bool paging) {
  page_lines(lines, count, title_colour, 0, 0, 0, paging ? 1 : 0, 1, nullptr, 0);
  console_reset_title();
  fflush(stdout);
  exit(0);
}

void define_constant(vexaInterp *interp, const char *name, const char *value) {
  vexaCreateConst(interp, name, value, 1, 0);
}

void define_escaped_constant(vexaInterp *interp, const char *name, const char *value) {
  char *escaped = vexaEscapeString(value);
  vexaCreateConst(interp, name, escaped, 1, 0);
  free(escaped);
}

// Fills a constant array from "name=value" words; values escaped, names not.
void define_environment(vexaInterp *interp) {
  for (char **entry = platform_environment(); entry && *entry; ++entry) {
    const char *eq = strchr(*entry, '=');
    if (!**entry || !eq) continue;
    char *name = strndup(*entry, (size_t)(eq - *entry));
    char *value = vexaEscapeString(eq + 1);
    vexaArraySet(interp, "env", name, value, 0, 1, 1);
    free(name);
    free(value);
  }
  vexaSetConstFlag(interp, "env");
}

// "May 14 2023" -> "2023/May/14".
void define_build_date(vexaInterp *interp) {
  char *text = build_date_text(kBuildDate);
  append_char_dynamic(&text, '@');
  append_dynamic(&text, kBuildTime, 0);
  define_constant(interp, "tcl_date", text ? text : "");
  free_and_null(&text);
}

// The settings folder "driftglow" under the local application-data folder, made
// when missing (mode 0700). Nothing else uses it; the settings-file path stays empty.
void make_settings_folder() {
  char *base = shell_folder_path(28);
  if (!base) return;
  std::string folder = base;
  free(base);
  if (folder.empty()) return;
  if (folder.back() != '/') folder += '/';
  folder += "driftglow/";
  if (!dir_exists(folder.c_str())) make_dirs(folder.c_str());
}

struct HostRun {
  const char *script;
  int argc;
  char **argv;
  bool echo;
  bool report_result;
  const vexaScriptRun *file;  // vexa_script's run; null for the embedded script
  int exit_code;
};

std::string exit_value;  // what the last exit or die gave
bool exit_value_given = false;

// A whole number's value modulo 256, as shells take an exit code; 0 for any
// other text.
int exit_code_of(const char *text) {
  const char *p = text;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!isdigit(static_cast<unsigned char>(*p))) return 0;
  int code = 0;
  for (; *p; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) return 0;
    code = (code * 10 + (*p - '0')) % 256;
  }
  return negative ? (256 - code) % 256 : code;
}

// One line on standard error: the script's name and what ended it (::errorMsg,
// else the result, else the status's name), up to its first line end.
void report_failure(vexaInterp *interp, const char *name, int status) {
  vexaVar *message = vexaGetVar(interp, "::errorMsg", -1);
  std::string text = message && message->val ? message->val : "";
  if (text.empty()) text = vexaResultText(interp);
  if (text.empty()) text = vexaStatusName(interp, status);
  text.resize(strcspn(text.c_str(), "\r\n"));
  fflush(stdout);
  fprintf(stderr, "vexa_script: %s: %s\n", name, text.c_str());
  fflush(stderr);
}

// The exit code of a script that ended with status.
int script_exit_code(vexaInterp *interp, const char *name, int status) {
  if (status == VEXA_OK || status == VEXA_RETURN) return 0;
  if (status == VEXA_EXIT) return exit_value_given ? exit_code_of(exit_value.c_str()) : 0;
  report_failure(interp, name, status);
  return 1;
}

// Prepares the script in place. 1 when it is ready to run, 0 for an empty text
// that may be empty (vexa_script's), -1 after the preprocessor refused it.
int prepare_script(char **script, bool may_be_empty) {
  if (may_be_empty && (!*script || !**script)) return 0;
  if (mppRun(script, "", 1, 1) <= 0) return -1;
  vexaConvertRadixLiterals(script);
  return 1;
}

int run_host(void *p) {
  HostRun &run = *static_cast<HostRun *>(p);
  vexaHostFitLimitsToStack(platform_stack_obtained());
  console_open(0);
  seed_c_rand(0);
  c_srand((uint32_t)mt_random_range(0, 32767));
  char **words = nullptr;
  int32_t count = 0;
  char *first = const_cast<char *>("driftglow.exe");
  count = append_string_array(&words, count, &first, 1, 0);
  for (int k = 0; k < run.argc; ++k) count = append_string_array(&words, count, &run.argv[k], 1, 0);
  static vexaInterp interp;  // lives until the process ends
  vexaCreateProgramInterp(&interp, count, words);
  make_settings_folder();

  char *script = nullptr;
  int status = VEXA_OK;
  int64_t shell_number = 0;
  bool shell = run.file && !run.script;
  if (shell) {
    if (vexa_hooks.run_shell) shell_number = vexa_hooks.run_shell(&interp);
    status = shell_number ? VEXA_ERROR : VEXA_OK;
  } else {
    append_dynamic(&script, run.script, 0);
    // The preprocessor has printed its report when it fails; nothing runs then.
    int prepared = prepare_script(&script, run.file != nullptr);
    if (prepared < 0) {
      free_and_null(&script);
      free_string_array(&words, count);
      fflush(stdout);
      run.exit_code = 1;
      return 1;
    }
    exit_value_given = false;
    if (run.echo) {
      console_printf("%s\n", script ? script : "");
    } else if (prepared > 0) {
      status = vexaEval(&interp, script, 0, 0, nullptr);
    }
  }
  vexaCheckConsistency(&interp);  // checked builds: frames and links as the script left them
  if (run.report_result) {
    fflush(stdout);
    printf("%d ", status);
    fwrite(vexaResultText(&interp), 1, interp.result ? (size_t)interp.result_len : 0, stdout);
    printf("\n");
    fflush(stdout);
  } else if (shell) {
    run.exit_code = static_cast<int>(((shell_number % 256) + 256) % 256);
  } else if (run.file) {
    run.exit_code = script_exit_code(&interp, run.file->name, status);
  }
  free_string_array(&words, count);
  free(script);
  fflush(stdout);
  return run.exit_code;
}

}  // namespace

bool vexaHostCheckArguments(int argc, char **argv) {
  bool echo = false;
  for (int k = 1; k < argc; ++k)
    if (str_icmp(argv[k], "/echo") == 0) echo = true;
  int positional = 0;
  for (int k = 1; k < argc; ++k) {
    const char *word = argv[k];
    if (strchr(word, '"')) {
      printf("Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n");
      fflush(stdout);
      exit(4);
    }
    if (word[0] != '/') {
      if (positional == 10) {
        printf("Too many parameters");
        printf(": use Driftglow /? for help\n");
        fflush(stdout);
        exit(1);
      }
      positional++;
    }
    if (strcmp(word, "/?") == 0)
      show_usage_and_exit(usage_lines, sizeof usage_lines / sizeof usage_lines[0], 16, term_is_terminal());
  }
  return echo;
}

int vexaHostRunScript(const char *script, int argc, char **argv, bool echo, bool report_result) {
  HostRun run{script, argc, argv, echo, report_result, nullptr, 0};
  return platform_run_with_stack(run_host, &run, kInterpreterStack);
}

int vexaHostRunScriptFile(const vexaScriptRun &file) {
  HostRun run{file.text, file.argc, file.argv, file.echo, file.report_result, &file, 0};
  return platform_run_with_stack(run_host, &run, kInterpreterStack);
}

void vexaNoteExitValue(const char *value) {
  exit_value_given = value != nullptr;
  exit_value = value ? value : "";
}

int32_t vexaNulByteLine(const char *text, size_t length) {
  const char *nul = static_cast<const char *>(memchr(text, 0, length));
  if (!nul) return 0;
  return static_cast<int32_t>(std::count(text, nul, '\n')) + 1;
}

std::string vexaNulByteMessage(const char *name, int32_t line) {
  char text[64];
  snprintf(text, sizeof text, "' holds a NUL byte on line %ld", static_cast<long>(line));
  return std::string("File '") + name + text;
}

void vexaHostFitLimitsToStack(size_t obtained_bytes) {
  vexaFitNestingLimits(obtained_bytes, kInterpreterStack);
  if (obtained_bytes >= kInterpreterStack) return;
  console_warn("driftglow: a %zu MiB interpreter stack could not be had; running on a %zu KiB stack with lower "
               "nesting limits (%li nested evaluations)",
               kInterpreterStack >> 20, obtained_bytes >> 10, static_cast<long>(vexaLimits.eval_depth));
}

void vexaSetStartupVariables(vexaInterp *interp, int32_t count, char **words) {
  const char *module = platform_module_path();
  if (module && *module) define_escaped_constant(interp, "exe_name", module);
  if (words && count > 1) {
    define_constant(interp, "argv0", words[1]);
    char number[16];
    snprintf(number, sizeof number, "%ld", (long)(count - 1));
    define_constant(interp, "argc", number);
    for (int32_t k = 1; k < count; ++k) {
      char subscript[16];
      snprintf(subscript, sizeof subscript, "%ld", (long)(k - 1));
      char *value = vexaEscapeString(words[k]);
      vexaArraySet(interp, "argv", subscript, value, 0, 1, 1);
      free(value);
    }
    vexaSetConstFlag(interp, "argv");
  } else {
    define_constant(interp, "argc", "0");
    define_constant(interp, "argv0", "");
  }
  define_environment(interp);
  define_constant(interp, "tcl_precision", "2");
  define_constant(interp, "tcl_version", vexaLanguageVersion);
  define_constant(interp, "tcl_threaded", "0");
  vexaCreateConst(interp, "tcl_cli", "0", 1, 1);
  define_build_date(interp);
  define_constant(interp, "win64", "False");
  define_constant(interp, "NAN", "-1.#IND00000000000");
  define_constant(interp, "pi", "3.14159265358979323");
  define_constant(interp, "qbf", "The quick brown fox jumps over the lazy dog");
  define_constant(interp, "eof", "-1");
  define_constant(interp, "true", "1");
  define_constant(interp, "false", "0");
  set_var(interp, "autoexec_ran", "0", nullptr);
  set_var(interp, "tcl_cgi", "0", nullptr);
}

const char *var_type_name(int32_t type) { return type < 0 || type > 10 ? "error" : type_names[type]; }
