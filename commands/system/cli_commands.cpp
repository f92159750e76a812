// The shell's program commands: load and run keep one program text in memory and
// run it with fresh arguments; util shows it; logo prints the banner.
#include "commands/system/cli_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "commands/language/variable_commands.h"
#include "commands/system/option_commands.h"
#include "commands/system/shell.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/preprocessor.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// Buffers filled under this limit are declared a little larger, to leave room for the terminator
// and an added extension.
constexpr int32_t path_limit = 260;
// The preprocessor's code for an "#exit" directive and for a text with nothing in it.
constexpr int32_t mpp_exit_directive = -12;
// Unlike the exit code above, which load accepts as success, this one fails the load with its own
// message.
constexpr int32_t mpp_no_text = -8;

// The banner of logo, unescaped before printing.
const char *const logo_rows[4] = {
    " #   #  #####  #   #   ###  ",
    " #   #  #       # #   #   # ",
    "  # #   ####     #    ##### ",
    "   #    #####  #   #  #   #   Tcl 1.27\\t(14th May 2023)",
};

// True when the last part of the path has no "." in it.
bool lacks_extension(const char *path) {
  // Both slash styles count as separators, so a dot in a directory is ignored: "lib.d/main" lacks
  // an extension, "lib.d/main.tcl" does not.
  const char *name = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return strchr(name, '.') == nullptr;
}

// Also strips trailing spaces and tabs, in place. A text of nothing but white space becomes empty,
// which run then treats as no script. The text must not be null.
void trim_line_ends(char *text) {
  size_t length = strlen(text);
  while (length && strchr("\r\n\t ", text[length - 1])) text[--length] = '\0';
}

// Gives each run a fresh error state, so a script does not see values left by an earlier one.
void reset_error_variables(vexaInterp *interp) {
  set_var(interp, "::errorCode", "0", nullptr);
  set_var(interp, "::errorInfo", "", nullptr);
  set_var(interp, "::errorLine", "0", nullptr);
  set_var(interp, "::errorMsg", "", nullptr);
}

// Calls a registered command with the words given, as the evaluator would; 0
// when the command does not exist.
int call_command(vexaInterp *interp, std::initializer_list<const char *> words) {
  // The list must hold at least the command name, since its first word is read unchecked, and at
  // most the eight words argv has room for.
  vexaCmd *command = vexaGetCommand(interp, *words.begin());
  if (!command) return VEXA_OK;
  char *argv[8] = {};
  int32_t argc = 0;
  for (const char *word : words) argv[argc++] = const_cast<char *>(word);
  return command->handler(interp, argc, argv, command->privdata);
}

// load's work after the script-running check: argv[1] is the file name.
int load_program(vexaInterp *interp, int32_t argc, char **argv) {
  // Cleared before anything can fail, so a failed read leaves no script name behind.
  script_path[0] = '\0';
  if (strcmp(argv[1], "-clear") == 0) {
    free_and_null(&loaded_program);
    return VEXA_OK;
  }
  bool quiet = false;
  const char *variable = nullptr;
  // The first word without a leading dash names the target variable and ends the scan, so -quiet
  // only counts before it. Other dash words are skipped, including a -clear that is not the first
  // argument.
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-quiet") == 0) quiet = true;
    if (argv[k][0] == '-') continue;
    variable = argv[k];
    break;
  }
  // Room for 260 characters, the four of ".tcl" and the terminator.
  char path[path_limit + 5];
  strcpy_n(path, argv[1], path_limit);
  if (lacks_extension(path)) strcat(path, ".tcl");
  // The old program is dropped before the read, so a failed load leaves nothing loaded rather than
  // the previous text.
  free_and_null(&loaded_program);
  if (read_file_data(path, &loaded_program, 0, "rb", 0) <= 0) free_and_null(&loaded_program);
  if (!loaded_program) return vexaReportErrorAt(interp, "%s: Error reading source file '%s'", argv[0], argv[1]);

  strcpy_n(script_path, path, path_limit);
  // Escapes are forced on while the text is prepared. Every return from here on must put the saved
  // value back; opt_ndebug, in contrast, stays at 0.
  int16_t entry_escape = opt_escape;
  opt_escape = 1;
  opt_ndebug = 0;
  if (opt_preprocessor) {
    int32_t answer = mppRun(&loaded_program, "load", 1, 1);
    // An "#exit" directive yields a negative code too, yet the text is kept: -12 passes, -8
    // reports an empty file, and another negative value such as -3 reports a preprocessing error.
    if (answer < 0 && answer != mpp_exit_directive) {
      free_and_null(&loaded_program);
      console_set_attr(CONSOLE_PLAIN);
      opt_escape = entry_escape;
      if (answer == mpp_no_text)
        return vexaReportErrorAt(interp, "%s: %s File '%s' is empty", argv[0], "Error", argv[1]);
      return vexaReportErrorAt(interp, "%s: %s preprocessing file '%s'", argv[0], "Error", argv[1]);
    }
    vexaConvertRadixLiterals(&loaded_program);
  }
  // Preprocessing may leave a null pointer, and the trimming and the length below need a real
  // string.
  if (!loaded_program) append_dynamic(&loaded_program, "", 0);
  trim_line_ends(loaded_program);
  if (!quiet)
    console_printf("Loaded %s OK %s byte(s)\r\n", script_path,
                   format_int_digit_groups((int64_t)strlen(loaded_program), 0, ',', 3));
  opt_escape = entry_escape;
  // With a variable named, the text goes there and does not stay as the loaded program, so
  // program_loaded and the console title are left alone.
  if (variable) {
    int status = set_var(interp, variable, loaded_program, nullptr);
    free_and_null(&loaded_program);
    return status;
  }
  program_loaded = 1;
  set_console_title(script_path);
  return VEXA_OK;
}

// argv, argv0 and argc for a run: the file name as given and the escaped
// further arguments, or none.
void set_run_arguments(vexaInterp *interp, int32_t argc, char **argv) {
  // Starts from the no-argument state: no argv, an empty argv0 and argc "0". For "run a.tcl x y"
  // the elements become argv(0)=a.tcl, argv(1)=x and argv(2)=y, argv0 is a.tcl and argc is 3, so
  // the file name is counted.
  vexaRemoveVar(interp, "argv");
  vexaCreateConst(interp, "argv0", "", 1, 1);
  vexaCreateConst(interp, "argc", "0", 1, 1);
  if (argc < 2) return;
  vexaArraySet(interp, "argv", "0", argv[1], 0, 1, 1);
  vexaCreateConst(interp, "argv0", argv[1], 1, 1);
  for (int32_t k = 2; k < argc; ++k) {
    char *escaped = vexaEscapeString(argv[k]);
    vexaArraySet(interp, "argv", std::to_string(k - 1).c_str(), escaped ? escaped : "", 0, 1, 1);
    free(escaped);
  }
  vexaSetConstFlag(interp, "argv");
  vexaCreateConst(interp, "argc", std::to_string(argc - 1).c_str(), 1, 1);
}

// Evaluates a copy of the loaded program with autoexec off and escapes on;
// script_path and the two switches are as before afterwards.
int evaluate_program(vexaInterp *interp) {
  int16_t entry_autoexec = opt_autoexec, entry_escape = opt_escape;
  opt_autoexec = 0;
  opt_escape = 1;
  reset_error_variables(interp);
  char *copy = nullptr;
  // Evaluation gets its own copy, so loaded_program stays intact for a later run without arguments
  // and for util -source.
  append_dynamic(&copy, loaded_program, 0);
  char saved_path[261];
  strcpy_n(saved_path, script_path, path_limit);
  int status = vexaEval(interp, copy ? copy : "", 0, 0, nullptr);
  free_and_null(&copy);
  strcpy_n(script_path, saved_path, path_limit);
  opt_autoexec = entry_autoexec;
  opt_escape = entry_escape;
  return status;
}

}  // namespace

static int vexaCommandLoad(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (script_running) return vexaReportErrorAt(interp, "%s: Command is only available from the CLI", argv[0]);
  if (argc < 2) {
    // Without arguments load only reports what is held and changes nothing.
    if (loaded_program)
      console_printf("%s - %s byte(s)\r\n", script_path,
                     format_int_digit_groups((int64_t)strlen(loaded_program), 0, ',', 3));
    else
      console_printf("No script loaded\r\n");
    return VEXA_OK;
  }
  return load_program(interp, argc, argv);
}

static int vexaCommandRun(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (script_running)
    return vexaReportError(interp, "%s: A script is running. [run] is blocked. [run] is a CLI command\r\n",
                           argv[0]);
  // A file name replaces the loaded program first; a bare run reuses the one in memory. Further
  // words are for the script and are not passed to the loader.
  if (argc > 1) {
    free_and_null(&loaded_program);
    char *load_words[4] = {argv[0], argv[1], const_cast<char *>("-quiet"), const_cast<char *>("-clear")};
    // The status alone is not enough: "run -clear" makes load_program return VEXA_OK with no
    // program left.
    if (load_program(interp, 4, load_words) != VEXA_OK || !loaded_program) {
      vexaSetResult(interp, "run: load program failed", 0);
      script_running = 0;
      return VEXA_ERROR;
    }
  }
  // Blocks nested load and run calls while the script executes. Each return below must reset it,
  // or the shell would refuse both commands from then on.
  script_running = 1;
  if (!program_loaded || !loaded_program || !*loaded_program) {
    console_printf("No script loaded\r\n");
    script_running = 0;
    return VEXA_ERROR;
  }
  // The status is ignored, so a missing store command does not stop the run.
  call_command(interp, {"store", "clear"});
  set_run_arguments(interp, argc, argv);
  char *clear_words[1] = {const_cast<char *>("clear")};
  if (nemboCommandClear(interp, 1, clear_words, nullptr) != VEXA_OK) {
    script_running = 0;
    return vexaReportError(interp, "%s: Failed to clear variable(s)\r\n", argv[0]);
  }
  int status = evaluate_program(interp);
  // VEXA_EXIT is a normal way for a script to end. Other failures are printed here, and run itself
  // still returns VEXA_OK.
  if (status != VEXA_OK && status != VEXA_EXIT) {
    SafeWriteFile(vexaResultText(interp));
    SafeWriteFile("\r\n");
  }
  script_running = 0;
  return VEXA_OK;
}

static int vexaCommandUtil(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, "", 0);
  // The first recognised option decides the outcome and unknown words before it are passed over.
  // The message after the loop appears only when none matched, and names the first word.
  for (int32_t k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "-source") == 0) {
      vexaSetResult(interp, loaded_program ? loaded_program : "", 0);
      return VEXA_OK;
    }
    if (strcmp(argv[k], "-scriptname") == 0) {
      vexaSetResult(interp, script_path, 0);
      return VEXA_OK;
    }
    if (strcmp(argv[k], "-test") == 0) {
      console_printf("%s: About to run tests.tcl\r\n", argv[0]);
      pause_prompt("Press a key...");
      // Goes through run's own handler, so its loading, argument setup and running-script check
      // apply here as well.
      char *run_words[2] = {const_cast<char *>("run"), const_cast<char *>("tests.tcl")};
      return vexaCommandRun(interp, 2, run_words, nullptr);
    }
  }
  console_printf("%s: Unknown test command '%s'\r\n", argv[0], argv[1]);
  pause_prompt("Press a key...");
  return VEXA_OK;
}

static int vexaCommandLogo(vexaInterp *, int32_t argc, char **argv, void *) {
  // The banner is drawn at the current cursor position unless a column or row is given.
  int32_t column = console_cursor_x(), row = console_cursor_y();
  int32_t foreground = CONSOLE_YELLOW, shade = CONSOLE_RED;
  bool shading = false;
  int32_t position = 0;
  for (int32_t k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "-shade") == 0 && k + 1 < argc) {
      shading = true;
      shade = console_colour_index(argv[++k]);
      continue;
    }
    // The position advances even for "-", which keeps the default for that slot. -shade and its
    // value take no slot: "logo -shade red - - 5 3" keeps the foreground and sets column 5 and row
    // 3.
    int32_t index = position++;
    if (strcmp(argv[k], "-") == 0) continue;
    // Only column and row are read as numbers; values below 1 become 1.
    int64_t number = index >= 2 ? read_int64(argv[k]) : 0;
    if (number < 1) number = 1;
    if (number > INT32_MAX - 4) number = INT32_MAX - 4;  // room for the banner's rows
    if (index == 0) foreground = console_colour_index(argv[k]);
    if (index == 1) console_colour_index(argv[k]);  // read as a colour; the banner keeps its background
    if (index == 2) column = (int32_t)number;
    if (index == 3) row = (int32_t)number;
  }
  console_set_attr(foreground);
  for (int32_t r = 0; r < 4; ++r) {
    char *text = nullptr;
    // Unescaping changes the text in place, so it needs a writable copy of the constant row. It
    // turns the backslash and t in the last row into a tab.
    append_dynamic(&text, logo_rows[r], 0);
    if (text) vexaUnescape(text);
    console_gotoxy(column, row + r);
    // The shade colour applies to the last row only, the one with the version text.
    if (r == 3 && shading) console_set_attr(shade);
    console_printf("%s\r\n", text ? text : "");
    free_and_null(&text);
  }
  console_set_attr(CONSOLE_PLAIN);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"load", vexaCommandLoad},
    {"logo", vexaCommandLogo},
    {"run", vexaCommandRun},
    {"util", vexaCommandUtil},
};

}  // namespace

const vexaBuiltinTable vexaCliCommands = vexaTableOf(builtins);
