// The option switches with their defaults and save slots, the settings keys that
// reset them, and the commands option, autoexec, debug, escape and unescape.
#include "commands/system/option_commands.h"

#include <cstdlib>
#include <cstring>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/ini_reader.h"
#include "incw/subcommands.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/vexa.h"

namespace {

// The options, in the order of their rows below.
enum OptionId { AUTOEXEC, ECHO, ESCAPE, EXPRESSION, PREPROCESSOR, STACKTRACE, BREAKPOINT, OPTION_COUNT };

// The switches come in two widths, so a row points at its variable through one of two pointers and
// values travel as int32_t. The accessors test short_value first and otherwise dereference
// long_value unchecked, so a row must never leave both null.
struct OptionRow {
  int16_t *short_value;  // one of the two is set
  int32_t *long_value;
  const char *settings_key;  // null: no key
};

// Rows are found by indexing with an OptionId, so a new id needs its row at the same position. A
// null settings_key must never reach reset_from_settings, which is why apply_requests handles
// BREAKPOINT separately.
const OptionRow option_rows[OPTION_COUNT] = {
    {&opt_autoexec, nullptr, "AutoExec"},
    {nullptr, &opt_echo, "ConsoleEcho"},
    {&opt_escape, nullptr, "BackslashEscapes"},
    {&opt_flow_eval, nullptr, "FlowControlUsesExpression"},
    {&opt_preprocessor, nullptr, "EnablePreprocessor"},
    {nullptr, &opt_stacktrace, "StackTrace"},
    {nullptr, &opt_breakpoint, nullptr},
};

// The option command's subcommand words in the order it tests them; each row
// gives the option it sets in place of a handler.
const vexaSubcommand<OptionId> option_words[] = {
    {"autoexec", AUTOEXEC, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"echo", ECHO, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"escape", ESCAPE, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"expression", EXPRESSION, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"preprocessor", PREPROCESSOR, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"stacktrace", STACKTRACE, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"breakpoint", BREAKPOINT, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

// One save slot per option, filled on the first option call of the process.
int32_t option_slots[OPTION_COUNT];
// Set back to false only by the test reset. Until a push overwrites a slot, pop restores the value
// the option had at the first option call.
bool option_slots_filled = false;

int32_t option_value(OptionId id) {
  const OptionRow &row = option_rows[id];
  return row.short_value ? *row.short_value : *row.long_value;
}

void set_option_value(OptionId id, int32_t value) {
  const OptionRow &row = option_rows[id];
  if (row.short_value)
    *row.short_value = static_cast<int16_t>(value);
  else
    *row.long_value = value;
}

// Reads a true/false key of section "Config" from the settings file into *value;
// false when the read fails, and then *value is untouched. Every read fails
// while settings_path is empty (nothing sets it).
bool read_setting(const char *key, int32_t *value) {
  // Reading into a local keeps *value untouched when the read fails, whatever the reader did to
  // its output.
  int32_t flag = 0;
  if (!ini_get_bool(settings_path, "Config", key, &flag)) return false;
  *value = flag;
  return true;
}

struct Requests {
  bool on = false;
  bool off = false;
  bool push = false;
  bool pop = false;
  bool reset = false;
};

// Starts at word 2, after the command and subcommand. Matching ignores case, unknown words are
// skipped, and order and repeats do not matter: "option echo off on" sets both flags, and
// apply_on_off then settles on "on".
Requests read_requests(int32_t argc, char **argv) {
  Requests r;
  for (int32_t k = 2; k < argc; ++k) {
    const char *word = argv[k];
    if (str_icmp(word, "on") == 0) r.on = true;
    if (str_icmp(word, "off") == 0) r.off = true;
    if (str_icmp(word, "push") == 0) r.push = true;
    if (str_icmp(word, "pop") == 0) r.pop = true;
    if (str_icmp(word, "reset") == 0) r.reset = true;
  }
  return r;
}

// On beats off. "echo" switches the verbose option with it, "expression" is
// stored inverted, and escape on turns autoexec off.
void apply_on_off(OptionId id, const Requests &r) {
  // With neither word there is nothing to set, so a bare query, push or pop keeps its value.
  if (!r.on && !r.off) return;
  int32_t value = r.on ? 1 : 0;
  // For example, "option expression on" stores 0 in opt_flow_eval, which selects [expr]; "off"
  // stores 1 and selects [eval].
  if (id == EXPRESSION) value = !value;
  set_option_value(id, value);
  if (id == ECHO) opt_verbose = static_cast<int16_t>(value);
  if (id == ESCAPE && r.on) opt_autoexec = 0;
}

// A key that cannot be read leaves its switch as it was, so a reset does not fall back to a
// built-in default.
void reset_from_settings(OptionId id) {
  int32_t value = 0;
  if (read_setting(option_rows[id].settings_key, &value)) set_option_value(id, id == EXPRESSION ? !value : value);
  if (id == ECHO && read_setting("Verbose", &value)) opt_verbose = static_cast<int16_t>(value);
  // Tests the switch itself, not the read: if escape was already on and its key could not be read,
  // autoexec is still turned off.
  if (id == ESCAPE && opt_escape) opt_autoexec = 0;
}

// Reset ends the call for every option but breakpoint. Otherwise push or pop runs before on/off,
// so "push off" saves the old value and then turns the option off. Push wins when both push and
// pop are given.
void apply_requests(OptionId id, const Requests &r) {
  if (r.reset && id != BREAKPOINT) {
    reset_from_settings(id);
    // Only the preprocessor lets on or off override the value just reset; for the other options
    // with a key, those words are ignored beside reset.
    if (id == PREPROCESSOR) apply_on_off(id, r);
    return;
  }
  // Falls through to the steps below, so "reset push" saves 1 and "reset off" ends with breakpoint
  // off.
  if (r.reset) opt_breakpoint = 1;  // breakpoint has no key: reset means on
  if (r.push)
    option_slots[id] = option_value(id);
  else if (r.pop)
    set_option_value(id, option_slots[id]);
  apply_on_off(id, r);
}

// Echo counts as on only while both of its switches are set, and expression is on when
// opt_flow_eval is 0.
bool option_is_on(OptionId id) {
  if (id == ECHO) return opt_echo && opt_verbose;
  if (id == EXPRESSION) return opt_flow_eval == 0;
  return option_value(id) != 0;
}

const char *on_off(int32_t value) { return value ? "on" : "off"; }

void print_option_table() {
  console_printf("Option Settings:\r\n\r\n");
  console_printf("%-14sArg  Comment\r\n", "Subcommand");
  console_printf("%s\n", "---------------------------------------------------------------------------");
  console_printf("%-14s%3s: Autoexec unknown (disables CLI C-like escapes if ON)\r\n", "autoexec",
                 on_off(opt_autoexec));
  console_printf("%-14s%3s: Echo command and error results\r\n", "echo", on_off(opt_echo));
  console_printf("%-14s%3s: C-like escapes. (Disabled in CLI by autoexec ON)\r\n", "escape", on_off(opt_escape));
  console_printf("%-14s%3s: Flow control uses %s\r\n", "expression", on_off(opt_flow_eval == 0),
                 opt_flow_eval == 0 ? "[expr]" : "[eval]");
  console_printf("%-14s%3s: Macro preprocessor\r\n", "preprocessor", on_off(opt_preprocessor));
  console_printf("%-14s%3s: Debug stack trace\r\n", "stacktrace", on_off(opt_stacktrace));
  console_printf("%-14s%3s: Debugging Breakpoints\r\n", "breakpoint", on_off(opt_breakpoint));
}

int report_unknown_option(vexaInterp *interp, const char *command, const char *name) {
  char *text = nullptr;
  append_dynamic(&text, command, 0);
  append_dynamic(&text, ": Unknown option '", 0);
  append_dynamic(&text, name, 0);
  append_dynamic(&text, "'\r\n", 0);
  // The text goes in as an argument, so a percent sign in the typed name is not taken as a format.
  int status = vexaReportError(interp, "%s", text ? text : "");
  vexaSetResult(interp, text ? text : "", 0);
  free(text);
  return status;
}

}  // namespace

int vexaCommandOption(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Must run before any change, so the slots hold the values from before the first call.
  if (!option_slots_filled) {
    for (int id = 0; id < OPTION_COUNT; ++id) option_slots[id] = option_value(static_cast<OptionId>(id));
    option_slots_filled = true;
  }
  console_open(0);
  if (argc < 2) {
    print_option_table();
    return VEXA_OK;
  }
  vexaSubcommandLookup lookup;
  const vexaSubcommand<OptionId> *row = vexaFindSubcommand(option_words, argv[1], argc, &lookup);
  if (!row) return report_unknown_option(interp, argv[0], argv[1]);
  OptionId option = row->handler;
  apply_requests(option, read_requests(argc, argv));
  // Runs after the requests and also on a bare query while breakpoint is on. Turning breakpoint
  // off leaves echo and stack trace as they are.
  if (option == BREAKPOINT && opt_breakpoint) {
    opt_echo = 1;
    opt_stacktrace = 1;
  }
  // Only a query without further words sets the ON/OFF result.
  if (argc == 2) vexaSetResult(interp, option_is_on(option) ? "ON" : "OFF", 0);
  return VEXA_OK;
}

// Any single word other than "on", in any case, turns autoexec off and rereads the escape setting;
// any other word count just prints the state.
int vexaCommandAutoexec(vexaInterp *, int32_t argc, char **argv, void *) {
  if (argc != 2) {
    console_printf("Autoexec is %s", opt_autoexec ? "ON\r\n" : "OFF\r\n");
    return VEXA_OK;
  }
  if (str_icmp(argv[1], "ON") == 0) {
    opt_autoexec = 1;
    return VEXA_OK;
  }
  opt_autoexec = 0;
  int32_t value = 0;
  if (read_setting("BackslashEscapes", &value)) opt_escape = static_cast<int16_t>(value);
  return VEXA_OK;
}

// Words match in exact case here, so "on" is ignored; with both ON and OFF the last one wins.
int vexaCommandDebug(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool quiet = false;
  for (int32_t k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "-quiet") == 0) quiet = true;
    if (strcmp(argv[k], "ON") == 0) {
      debug_flag = 1;
      quiet = true;
    }
    if (strcmp(argv[k], "OFF") == 0) {
      debug_flag = 0;
      quiet = true;
    }
  }
  if (argc > 1 && strcmp(argv[1], "print") == 0) {
    // opt_ndebug silences "debug print" before the text is unescaped.
    if (opt_ndebug) return VEXA_OK;
    if (argc > 2 && opt_escape) vexaUnescape(argv[2]);
    console_printf("%s\r\n", argc > 2 ? argv[2] : "");
    return VEXA_OK;
  }
  // The result is set even when quiet; quiet only drops the printed line.
  vexaSetResult(interp, debug_flag ? "1" : "0", 0);
  if (!quiet) console_printf("Debug is %s", debug_flag ? "ON\r\n" : "OFF\r\n");
  return VEXA_OK;
}

int vexaCommandEscape(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  char *escaped = vexaEscapeString(argv[1]);
  vexaSetResult(interp, escaped ? escaped : "", 0);
  // The escaped string is released here; free accepts the null that the line above allows for.
  free(escaped);
  return VEXA_OK;
}

int vexaCommandUnescape(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // Rewrites the argument in place, so the result is taken from argv[1] afterwards.
  vexaUnescape(argv[1]);
  vexaSetResult(interp, argv[1], 0);
  return VEXA_OK;
}

void vexaOptionsResetForTests() {
  vexaOptionSwitchesReset();
  // Makes the next option call refill the slots from the reset switches.
  option_slots_filled = false;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"autoexec", vexaCommandAutoexec},
    {"debug", vexaCommandDebug},
    {"escape", vexaCommandEscape},
    {"option", vexaCommandOption},
    {"unescape", vexaCommandUnescape},
};

}  // namespace

// A const at namespace scope is local to its file by default; the extern declaration in the header
// makes this table visible to others.
const vexaBuiltinTable vexaOptionCommands = vexaTableOf(builtins);
