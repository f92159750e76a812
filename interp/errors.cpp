// The error reporter (quiet flag, on_error hook, call-stack listing), the numbered
// texts of vexaSetError, the fault report, the visible-character printer, and the
// evaluator's hooks: command trace, call-stack trace and the single-step prompt.
#include "interp/errors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/dynamic_strings.h"
#include "incw/stack.h"
#include "incw/string_search.h"
#include "interp/hooks.h"
#include "interp/options.h"
#include "interp/variables.h"

// Turns failures into three outputs: the script variables ::errorMsg and ::errorCode, a run of the
// script's on_error command, and coloured console text. A report passes through vexaReportError in
// a fixed order: store the message, consume the quiet flag, try on_error, then print. The
// file-level flags keep a report raised inside those steps from starting the cycle again. The
// trace functions work in pairs around a command: push with pop on _trace_stack, and Exec with
// Retn through a record kept by call depth. The single-step prompt shares the report printer, so
// its stack display obeys the same options.
int16_t suppress_next_error = 0;
int16_t single_step = 0;
int16_t trace_to_log = 0;

namespace {

Stack trace_stack_storage(100, 1);

// Set while the script's on_error command runs: every report then returns 0.
bool on_error_running = false;
// Set while a report stores ::errorMsg or ::errorCode: a report raised by that
// store is printed plainly and stores nothing, so it cannot recurse.
bool storing_error_vars = false;
// Answers vexaLastReportPrinted. It speaks of the message text alone, so a report that printed
// just a prefix or a stack listing leaves it false.
bool last_report_printed = false;

vexaKeyReader step_key_reader = nullptr;

// Indexed by the VEXA_ERR_ codes, so the order must match that enum. The last entry doubles as the
// text for codes outside the table.
const char *const error_texts[] = {
    "No error",           "Syntax error", "Expected integer", "Stack overflow", "Error calling Velement",
    "Memory allocation", "Can't unset a struct member", "Error",
};
constexpr int error_text_count = sizeof error_texts / sizeof error_texts[0];

// Puts back the value it found rather than false. When a store runs inside another store, the
// inner guard's end therefore leaves the flag set for the outer one.
struct FlagGuard {
  bool &flag;
  bool saved;
  explicit FlagGuard(bool &f) : flag(f), saved(f) { flag = true; }
  ~FlagGuard() { flag = saved; }
};

// Anything run during a report, such as the on_error handler, may move _source_line; the
// destructor restores it on whichever path the report leaves by.
struct SourceLineKeeper {
  int32_t saved = _source_line;
  ~SourceLineKeeper() { _source_line = saved; }
};

void store_error_var(vexaInterp *interp, const char *name, const char *value) {
  FlagGuard guard(storing_error_vars);
  set_var(interp, name, value, nullptr);
}

// The message with the reporter's line-end rule: one ending in a line feed loses
// its trailing CR/LF and gets exactly one "\r\n" after the blank; any other keeps
// the cursor after message and blank. The colour is reset before the line end.
void print_message(const char *message, bool reset_colour) {
  size_t len = strlen(message);
  bool line_end = len > 0 && message[len - 1] == '\n';
  while (line_end && len > 0 && (message[len - 1] == '\n' || message[len - 1] == '\r')) --len;
  // "stack:\r\n" has 8 characters, is cut to 6 and prints as "stack: " followed by one line end.
  // The length goes in as a precision because the message itself is left unmodified.
  console_printf("%.*s ", static_cast<int>(len), message);
  if (reset_colour) console_reset_attr();
  if (line_end) console_printf("\r\n");
}

// The call-stack listing, newest entry first.
void print_trace_listing() {
  console_printf("\r\n");
  for (int32_t k = _trace_stack->size() - 1; k >= 0; --k) {
    const char *entry = static_cast<const char *>(_trace_stack->peek(k));
    // An entry that peek answers with null still gets a line, so the listing shows as many levels
    // as the stack holds.
    std::string text = entry ? entry : "[???]";
    while (!text.empty() && strchr("\r\n\t ", text.back())) text.pop_back();
    bool newest = k == _trace_stack->size() - 1;
    console_set_attr(newest ? 14 : 6);
    console_printf("%s", newest ? "   At:" : "   In:");
    console_reset_attr();
    console_printf(" %s", text.c_str());
    console_clear_to_eol(0);
    console_printf("\r\n");
  }
}

// The printed part of a report: prefix, message (verbose only), call stack.
// True when the message itself was printed.
bool print_report(const char *message) {
  // Stepping wins over opt_stacktrace for the prefix, but the listing further down depends on
  // opt_stacktrace alone.
  if (single_step) {
    console_set_attr(console_attr_of(CONSOLE_BLACK, CONSOLE_YELLOW));
    console_printf("Breakpoint ");
  } else if (opt_stacktrace) {
    console_set_attr(console_attr_of(CONSOLE_WHITE, CONSOLE_DARK_RED));
    console_printf("Error: ");
  } else {
    console_reset_attr();
  }
  if (opt_verbose) print_message(message, true);
  if (opt_stacktrace) print_trace_listing();
  console_reset_attr();
  // With debug_flag set and opt_verbose clear, a prefix or listing may have appeared, yet the
  // answer is false because the message was left out.
  return opt_verbose != 0;
}

// The exec number each traced command printed, by call depth, so that its
// "Retn" line shows the same number after nested commands have counted on.
struct TracedCall {
  char **argv;
  int32_t exec_number;
};
// Indexed by _call_depth. The argv address tells whether a slot belongs to the command now
// returning; null marks a slot already used up.
std::vector<TracedCall> traced_calls;

const char *or_braces(const char *text) { return text && *text ? text : "{}"; }

void end_trace_line() {
  console_reset_attr();
  console_clear_to_eol(0);
  console_printf("\r\n");
}

// Appends a traced command line to the trace log "trace.log" as its one field.
void write_trace_log(const char *line) {
  if (vexa_hooks.write_log) vexa_hooks.write_log("trace.log", &line, 1);
}

// Lists the current frame's variables for the prompt's "v" key.
void show_frame_vars(vexaInterp *interp) {
  char word[] = "vars";
  char *words[] = {word, nullptr};
  if (vexa_hooks.list_vars) vexa_hooks.list_vars(interp, 1, words, nullptr);
}

// Needs argc of at least 1. The words set, x, 5 become "set {x} {5}"; long words are shortened so
// that one huge argument cannot flood the listing.
std::string trace_entry(int32_t argc, char **argv) {
  std::string entry(argv[0], strnlen(argv[0], 80));
  entry += ' ';
  for (int32_t k = 1; k < argc; ++k) {
    if (k > 1) entry += ' ';
    size_t len = strlen(argv[k]);
    entry += '{';
    entry.append(argv[k], len < 80 ? len : 80);
    if (len >= 80) entry += "...";
    entry += '}';
  }
  return entry;
}

void print_watches(vexaInterp *interp) {
  for (int32_t k = 0; k < interp->watch_count; ++k) {
    const char *name = interp->watch_names[k] ? interp->watch_names[k] : "";
    console_set_attr(console_attr_of(CONSOLE_BLACK, CONSOLE_YELLOW));
    console_printf("Watch:");
    console_printf(" ");
    // A watch is looked up by name at each prompt, so it follows the current frame: a local
    // variable turns "out of scope" inside another procedure and comes back on return.
    vexaVar *var = vexaGetVar(interp, name, -1);
    if (var && var->val) {
      console_set_attr(console_attr_of(CONSOLE_YELLOW, CONSOLE_DARK_CYAN));
      console_printf("'%-.30s'->", name);
      // A value of 38 characters prints whole; one of 39 prints its first 34 and then "...", which
      // keeps the line width bounded.
      if (strlen(var->val) <= 38)
        console_printf("'%-.38s'", var->val);
      else
        console_printf("'%-.34s'...", var->val);
    } else {
      console_set_attr(console_attr_of(CONSOLE_WHITE, CONSOLE_DARK_RED));
      console_printf("'%s' is out of scope ", name);
    }
    console_reset_attr();
    console_printf("\r\n");
  }
}

void print_step_prompt(vexaInterp *interp, const char *word) {
  if (interp->watch_on && interp->watch_count > 0) print_watches(interp);
  console_set_attr(console_attr_of(CONSOLE_BLACK, CONSOLE_YELLOW));
  // The cast through uint32_t keeps a count that has gone negative from being sign-extended into a
  // huge number where long has 64 bits.
  console_printf("(%lu): Next ", static_cast<unsigned long>(static_cast<uint32_t>(interp->exec_count)));
  console_set_attr(console_attr_of(CONSOLE_WHITE, CONSOLE_DARK_BLUE));
  console_printf("[%s]", word);
  console_set_attr(console_attr_of(CONSOLE_BLACK, CONSOLE_YELLOW));
  console_printf("  Info Next Trace Resume Vars Watch%s Quit ", interp->watch_on ? "(ON) " : "(OFF)");
  console_reset_attr();
}

int read_step_key() {
  int key = step_key_reader ? step_key_reader() : console_read_key();
  console_printf("\r");
  console_clear_to_eol(0);
  console_printf("\r");
  // A negative key, such as a failed read, becomes 27, which the prompt takes as quit; otherwise
  // its loop would ask forever at end of input. Letters are lowered, so the switch needs one case
  // per key.
  return key < 0 ? 27 : static_cast<unsigned char>(downcase_char(static_cast<char>(key)));
}

}  // namespace

Stack *_trace_stack = &trace_stack_storage;

int vexaReportError(vexaInterp *interp, const char *format, ...) {
  last_report_printed = false;
  // Tested before anything is stored, so ::errorMsg keeps the error that on_error is handling
  // while that handler causes further ones.
  if (on_error_running) return 0;
  SourceLineKeeper keep_source_line;
  // Raising the console window has no terminal counterpart: nothing to do here.
  if (!format || !*format) return 1;
  char message[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The quiet flag is read here but not cleared: it belongs to the outer report, which consumes it
  // after the store.
  if (storing_error_vars) {
    if (opt_verbose && !suppress_next_error) {
      print_message(message, false);
      last_report_printed = true;
    }
    return 1;
  }
  // Stored ahead of the quiet flag and on_error, so a suppressed error can still be read by the
  // script, and the handler, which gets no arguments, finds its message here.
  if (interp) store_error_var(interp, "::errorMsg", message);
  last_report_printed = false;  // a complaint raised by the store is not this report
  if (suppress_next_error) {
    suppress_next_error = 0;
    return 1;
  }
  // An existing on_error command replaces the printing altogether, whatever the handler itself
  // answers.
  if (vexaCallOnError(interp)) return 0;
  if (single_step || debug_flag || opt_verbose) last_report_printed = print_report(message);
  return 1;
}

int vexaReportErrorAtV(vexaInterp *interp, const char *format, va_list args) {
  // The report keeps at most 1023 bytes of text and location together, as one
  // vexaReportError call does.
  char message[1024];
  int used = vsnprintf(message, sizeof message, format, args);
  if (used < 0) used = 0;
  // vsnprintf answers the length it wanted, not what it wrote. For a text of 1100 characters, at
  // becomes 1023, leaving one byte, so the location is dropped and the terminator stays in bounds.
  size_t at = static_cast<size_t>(used) < sizeof message ? static_cast<size_t>(used) : sizeof message - 1;
  snprintf(message + at, sizeof message - at, " at level %i in %s\r\n", static_cast<int>(vexaCurrentLevel(interp)),
           vexaProcName(interp));
  // Passed through "%s" because the finished text may contain percent signs taken from the script.
  return vexaReportError(interp, "%s", message);
}

int vexaReportErrorAt(vexaInterp *interp, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int status = vexaReportErrorAtV(interp, format, args);
  va_end(args);
  return status;
}

bool vexaLastReportPrinted() { return last_report_printed; }

int vexaWriteFailed(vexaInterp *interp, const char *word, int error) {
  // A zero error number is read as EIO, so a failed write does not report the text for "no error".
  const char *reason = strerror(error ? error : EIO);
  vexaSetResult(interp, reason, 0);
  vexaReportErrorAt(interp, "%s: Write failed (%s)", word, reason);
  return VEXA_ERROR;
}

// Lighter than vexaReportError: it neither runs on_error nor touches the quiet flag. The caller's
// text goes to the console only, while ::errorMsg gets the table text. Code 42 stores "42" in
// ::errorCode and "Error" in ::errorMsg.
int vexaSetError(vexaInterp *interp, int code, const char *text) {
  const char *code_text = error_texts[code >= 0 && code < error_text_count ? code : error_text_count - 1];
  if ((opt_verbose || debug_flag) && text && *text) console_printf("%s: %s\r\n", text, code_text);
  if (!interp) return 0;
  char number[16];
  snprintf(number, sizeof number, "%d", code);
  FlagGuard guard(storing_error_vars);
  set_var(interp, "::errorCode", number, nullptr);
  return set_var(interp, "::errorMsg", code_text, nullptr);
}

int vexaMemoryError(vexaInterp *interp, const char *word) {
  vexaSetError(interp, VEXA_ERR_MEMORY, word);
  if (interp) vexaSetResult(interp, error_texts[VEXA_ERR_MEMORY], 0);
  return VEXA_ERROR;
}

int vexaRefuseBlock(vexaInterp *interp, const char *word) { return vexaMemoryError(interp, word); }

int vexaCallOnError(vexaInterp *interp) {
  if (!interp) return 0;
  vexaCmd *cmd = vexaGetCommand(interp, "on_error");
  if (!cmd) return 0;
  // Both fields are copied out first, because the handler runs script code that may redefine or
  // remove on_error while it is running.
  vexaCmdFunc handler = cmd->handler;
  void *privdata = cmd->privdata;
  char word[] = "on_error";
  char *argv[] = {word, nullptr};
  FlagGuard guard(on_error_running);
  try {
    // Called directly rather than through the evaluator. An exception is reported and still counts
    // as handled; one of another type passes through, with the guard resetting the flag.
    handler(interp, 1, argv, privdata);
  } catch (const VexaFault &fault) {
    report_exception("on_error", fault.message);
  } catch (const std::exception &e) {
    report_exception("on_error", e.what());
  }
  return 1;
}

void report_exception(const char *place, const char *detail) {
  if (!opt_verbose && !debug_flag) return;
  console_set_attr(CONSOLE_RED);
  if (place) console_printf("\r\nException in '%s' at line %li", place, static_cast<long>(_source_line));
  if (detail && *detail) console_printf(" (%s)", detail);
  console_reset_attr();
  console_printf("\r\n");
}

// Answers the length of the formatted text, at most 1023. With '.' as replacement, "ab\tcd" prints
// "ab", a red "." and "cd", and answers 5.
int print_visible(char replacement, const char *format, ...) {
  if (!format || !*format) return 0;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  size_t len = strlen(text);
  size_t run = 0;  // start of the pending run of plain characters
  for (size_t k = 0; k < len; ++k) {
    // A bell becomes a plain blank before the range test, so it neither sounds nor shows as a
    // replacement.
    if (text[k] == 7) text[k] = ' ';
    unsigned char c = static_cast<unsigned char>(text[k]);
    if (c >= 32 && c <= 127) continue;
    console_printf("%.*s", static_cast<int>(k - run), text + run);
    // The colour is read for each replaced character and put back, so the caller's own colour
    // carries on in the next run.
    int32_t attr = console_get_attr();
    console_set_attr(CONSOLE_RED);
    console_printf("%c", replacement);
    console_set_attr(attr);
    run = k + 1;
  }
  console_printf("%.*s", static_cast<int>(len - run), text + run);
  return static_cast<int>(len);
}

bool vexaIsTraced(vexaInterp *interp, const char *word) {
  if (!interp || !interp->trace_on || !word) return false;
  for (int32_t k = 0; k < interp->trace_count; ++k) {
    const char *name = interp->trace_names[k];
    if (name && (strcmp(name, "*") == 0 || strcmp(name, word) == 0)) return true;
  }
  return false;
}

void vexaTraceExec(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 1 || !vexaIsTraced(interp, argv[0])) return;
  size_t depth = _call_depth > 0 ? static_cast<size_t>(_call_depth) : 0;
  if (traced_calls.size() <= depth) traced_calls.resize(depth + 1);
  // Recorded before the log check, since nested commands will advance exec_count before this one
  // returns.
  traced_calls[depth] = {argv, interp->exec_count};
  free_and_null(&interp->trace_line);
  vexaJoinArgv(&interp->trace_line, argc, argv);
  if (trace_to_log) {
    if (interp->trace_line && *interp->trace_line) write_trace_log(interp->trace_line);
  } else {
    console_set_attr(CONSOLE_CYAN);
    console_printf("Exec %li (%d)> '%s'", static_cast<long>(interp->exec_count), static_cast<int>(interp->level),
                   or_braces(interp->trace_line));
    end_trace_line();
  }
  free_and_null(&interp->trace_line);
}

void vexaTraceReturn(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 1 || trace_to_log || !vexaIsTraced(interp, argv[0])) return;
  size_t depth = _call_depth > 0 ? static_cast<size_t>(_call_depth) : 0;
  // A command whose Exec line was not written (tracing began inside it) shows
  // the number it had when it started, as best known.
  int32_t number = interp->exec_count - 1;
  if (depth < traced_calls.size() && traced_calls[depth].argv == argv) {
    number = traced_calls[depth].exec_number;
    // Cleared once used, so a later command at this depth whose words lie at the same address
    // cannot pick up the old number.
    traced_calls[depth].argv = nullptr;
  }
  console_set_attr(CONSOLE_MAGENTA);
  console_printf("Retn %li (%d)> '%s' -> '%s'", static_cast<long>(number), static_cast<int>(interp->level), argv[0],
                 or_braces(interp->result));
  end_trace_line();
}

// The caller has to remember the answer: popping after false would remove the entry of an
// enclosing command.
bool vexaTracePush(int32_t argc, char **argv) {
  if (argc < 1 || _trace_stack->size() >= _trace_stack->capacity()) return false;
  int32_t before = _trace_stack->size();
  _trace_stack->pushstr(trace_entry(argc, argv).c_str());
  // Compares sizes instead of assuming success, so a push that added nothing also answers false.
  return _trace_stack->size() > before;
}

// popstr hands over the entry's block, which is freed here.
void vexaTracePop() { free(_trace_stack->popstr()); }

void vexaTraceRelease() {
  _trace_stack->clear();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<TracedCall>().swap(traced_calls);
}

int vexaSingleStep(vexaInterp *interp, int32_t argc, char **argv) {
  if (!single_step || !interp) return VEXA_OK;
  const char *word = argc > 0 ? argv[0] : "";
  int status = -1;
  // A negative status means "ask again". Info, Vars, Watch and unknown keys leave it so, and the
  // prompt is redrawn with the new watch state.
  while (status < 0) {
    print_step_prompt(interp, word);
    switch (read_step_key()) {
      case 'n':
      case ' ':
        status = VEXA_OK;
        break;
      case 'i':
        print_report("stack:\r\n");
        break;
      case 't':
        // Shows the same report as Info but then runs the command, with stepping still on for the
        // next one.
        print_report("stack:\r\n");
        status = VEXA_OK;
        break;
      case 'r':
        single_step = 0;
        status = VEXA_OK;
        break;
      case 'v':
        show_frame_vars(interp);
        break;
      case 'w':
        interp->watch_on = !interp->watch_on;
        break;
      case 'q':
      case 27:
      case 3:
        // Stepping is switched off as well, so commands run after the stopped evaluation do not
        // prompt again.
        single_step = 0;
        status = VEXA_STOP;
        break;
      default:
        break;
    }
  }
  console_reset_attr();
  return status;
}

// The reader stays in force until replaced; null goes back to console_read_key.
void vexaSetStepKeyReader(vexaKeyReader reader) { step_key_reader = reader; }
