// The evaluator: assembles tokens into argument words, substitutes variables and
// bracketed commands, expands "{*}", finds each command and calls its handler.
// Also the interpreter record, its result, word joining and the wrong-args report.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "commands/language/dictionaries.h"
#include "commands/language/structs.h"
#include "commands/system/help_viewer.h"
#include "commands/system/options.h"
#include "commands/system/processes.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"

vexaInterp *_pglobal_interp = nullptr;
int32_t _call_depth = 0;

namespace {

int eval_text(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars);

const char *const status_names[] = {"ok", "error", "return", "break", "continue", "exit", "stop", "goto", "defined"};

// Diagnostic numbers of the "No variable" reports.
constexpr long kNoVariable = 11738;
constexpr long kNoElement = 11355;
constexpr long kNoDerefValue = 11397;
constexpr long kNoReference = 11443;
constexpr long kNoElementReference = 11627;

// The argument words of the command being collected; owned by one evaluation.
struct Words {
  static constexpr int32_t kInline = 16;  // most commands fit without a heap vector
  char *inline_words[kInline];
  char **v = inline_words;
  int32_t n = 0;
  int32_t cap = kInline;

  Words() = default;
  Words(const Words &) = delete;
  Words &operator=(const Words &) = delete;
  ~Words() {
    clear();
    if (v != inline_words) free(v);
  }
  void clear() {
    for (int32_t k = 0; k < n; ++k) free(v[k]);
    n = 0;
  }
  void push(char *word) {
    if (n + 2 > cap) grow(word);
    v[n++] = word;
    v[n] = nullptr;
  }
  void grow(char *pending) {
    int32_t grown = cap * 2;
    char **nv = static_cast<char **>(malloc(sizeof(char *) * grown));
    if (!nv) {
      free(pending);
      throw std::bad_alloc();
    }
    memcpy(nv, v, sizeof(char *) * n);
    if (v != inline_words) free(v);
    v = nv;
    cap = grown;
  }
  void append_to_last(const char *text, size_t len) {
    size_t old = strlen(v[n - 1]);
    if (old + len >= (size_t)INT32_MAX) throw std::bad_alloc();
    char *grown = static_cast<char *>(realloc(v[n - 1], old + len + 1));
    if (!grown) throw std::bad_alloc();
    memcpy(grown + old, text, len);
    grown[old + len] = 0;
    v[n - 1] = grown;
  }
};

char *copy_text(const char *text, size_t len) {
  char *copy = static_cast<char *>(malloc(len + 1));
  if (!copy) throw std::bad_alloc();
  memcpy(copy, text, len);
  copy[len] = 0;
  return copy;
}

inline char *copy_text(const char *text) { return copy_text(text ? text : "", text ? strlen(text) : 0); }

inline long frame_level(vexaInterp *interp) { return interp->callframe ? (long)interp->callframe->level : 0L; }

// Keeps the nesting of evaluations bounded and restores it on every way out.
struct DepthGuard {
  vexaInterp *interp;
  explicit DepthGuard(vexaInterp *i) : interp(i) { ++interp->eval_depth; }
  ~DepthGuard() { --interp->eval_depth; }
};

// Restores the frame that a "::" command word switched away from.
struct FrameGuard {
  vexaInterp *interp;
  vexaCallFrame *saved = nullptr;
  bool active = false;
  explicit FrameGuard(vexaInterp *i) : interp(i) {}
  void to_global() {
    saved = interp->callframe;
    active = true;
    interp->callframe = vexaFrameAtLevel(interp, 0);
  }
  ~FrameGuard() {
    if (active) interp->callframe = saved;
  }
};

struct CallDepthGuard {
  CallDepthGuard() { ++_call_depth; }
  ~CallDepthGuard() { --_call_depth; }
};

// Prints the script around a failing token after a printed "No variable" report:
// up to 30 characters before it (white space runs shown as one blank), then the
// token and what follows up to 31 characters in colour 224.
void print_near_term(const vexaParser &parser, const char *token) {
  const char *from = token - (token - parser.text < 30 ? token - parser.text : 30);
  char before[64];
  size_t n = 0;
  for (const char *q = from; q < token && n < sizeof before - 1; ++q) {
    bool space = *q == ' ' || *q == '\t' || *q == '\r' || *q == '\n';
    if (space && n > 0 && before[n - 1] == ' ') continue;
    before[n++] = space ? ' ' : *q;
  }
  before[n] = 0;
  char after[40];
  size_t m = 0;
  const char *stop = parser.p + parser.len;
  for (const char *q = token; q < stop && *q && m < 31; ++q) {
    if (q > token && (*q == ' ' || *q == '\t' || *q == '"')) break;
    after[m++] = *q;
  }
  after[m] = 0;
  console_printf("%s", before);
  console_set_attr(224);
  console_printf("%s", after);
  console_set_attr(7);
  console_printf("'\r\n");
}

int report_missing_variable(vexaInterp *interp, const vexaParser &parser, const char *token, const char *name,
                            long number) {
  vexaReportError(interp, "(%li) eval: No variable '%s' at level %li in %s near term:\r\n'", number, name,
                  frame_level(interp), vexaProcName(interp));
  if (vexaLastReportPrinted()) print_near_term(parser, token);
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

int report_missing_reference(vexaInterp *interp, const char *name, long number) {
  vexaReportError(interp, "(%li) eval: No variable reference to '%s' at level %li in %s\r\n", number, name,
                  frame_level(interp), vexaProcName(interp));
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

// A struct member reads as the text of its field, through "-> item name".
// Takes the name; VEXA_OK with the text in *out, or the item command's status.
int read_struct_member(vexaInterp *interp, char *name, char **out) {
  char item[] = "item";
  char *words[] = {item, name, nullptr};
  int status = vexaCommandStructItem(interp, 2, words, nullptr);
  free(name);
  if (status != VEXA_OK) return status;
  *out = copy_text(vexaResultText(interp));
  return VEXA_OK;
}

// Turns a variable token into its word text in *out; VEXA_OK or VEXA_ERROR.
int substitute_variable(vexaInterp *interp, vexaParser &parser, const char *text, size_t len, int16_t keep_vars,
                        char **out) {
  if (text[0] == '$' || text[0] == '{') {
    if (parser.is_subscript) {
      size_t dollars = 1;
      while (dollars - 1 < len && text[dollars - 1] == '$') ++dollars;
      char *name = copy_text(text + dollars - 1, len - (dollars - 1));
      char *value = nullptr;
      int failed = evalResolveArray(interp, &parser, name, &value);
      free(name);
      if (failed) return VEXA_ERROR;
      for (size_t k = 1; k < dollars; ++k) {
        const char *next = vexaResolveValue(interp, value);
        if (!next) {
          vexaReportError(interp, "(%li) eval: No variable reference to '%s' at level %li\r\n", kNoDerefValue, value,
                          frame_level(interp));
          free(value);
          vexaSetResult(interp, "", 0);
          return VEXA_ERROR;
        }
        char *copy = copy_text(next);
        free(value);
        value = copy;
      }
      *out = value;
      return VEXA_OK;
    }
    char *ref = copy_text(text, len);
    char *value = vexaSubstDeref(interp, ref);
    if (!value) {
      int status = report_missing_reference(interp, ref, kNoReference);
      free(ref);
      return status;
    }
    free(ref);
    *out = value;
    return VEXA_OK;
  }
  if (keep_vars) {
    char *kept = copy_text("$", 1);
    kept = static_cast<char *>(realloc(kept, len + 2));
    if (!kept) throw std::bad_alloc();
    memcpy(kept + 1, text, len);
    kept[len + 1] = 0;
    *out = kept;
    return VEXA_OK;
  }
  char *name = copy_text(text, len);
  if (parser.is_subscript) {
    char *value = nullptr;
    int failed = evalResolveArray(interp, &parser, name, &value);
    if (failed) {
      free(value);
      int status = report_missing_reference(interp, name, kNoElementReference);
      free(name);
      return status;
    }
    free(name);
    *out = value ? value : copy_text("");
    return VEXA_OK;
  }
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) {
    int status = report_missing_variable(interp, parser, text - 1, name, kNoVariable);
    free(name);
    return status;
  }
  if (var->type == VAR_FIELD) return read_struct_member(interp, name, out);
  if (var->type == VAR_DICTIONARY) {
    free(name);
    char *list = vexaDictToList(interp, var);
    *out = list ? list : copy_text("");
    return VEXA_OK;
  }
  free(name);
  *out = copy_text(var->val);
  return VEXA_OK;
}

// Splits an expanded word into separate argument words; an empty element becomes "{}".
void expand_word(vexaInterp *interp, Words &words, const char *text) {
  vexaSetResult(interp, text, 0);
  interp->last_code = 0;
  char **items = nullptr;
  int32_t count = TclTokenised3(text, &items, 0, nullptr);
  for (int32_t k = 0; k < count; ++k) {
    char *item = items[k];
    items[k] = nullptr;
    if (!item || !*item) {
      free(item);
      item = copy_text("{}", 2);
    }
    words.push(item);
  }
  free_string_array(&items, count);
}

// Runs a command word that is not in the table: while autoexec is on as a
// command of the command interpreter (exec), else through "unknown" when one
// exists, else the "was not found" report.
int run_missing_command(vexaInterp *interp, Words &words) {
  if (opt_autoexec) {
    interp->exec_count++;
    return vexaCommandExec(interp, words.n, words.v, nullptr);
  }
  vexaCmd *unknown = vexaGetCommand(interp, "unknown");
  if (!unknown) {
    return vexaReportError(interp,
                           "eval: Command, proc or sub '%.50s' was not found at level %i in %s (autoexec is OFF)\r\n",
                           words.v[0], (int)frame_level(interp), vexaProcName(interp));
  }
  vexaCmdFunc handler = unknown->handler;
  void *privdata = unknown->privdata;
  Words call;
  call.push(copy_text("unknown", 7));
  for (int32_t k = 0; k < words.n; ++k) {
    call.push(words.v[k]);
    words.v[k] = nullptr;
  }
  words.n = 0;
  interp->exec_count++;
  interp->callframe->argc = call.n;
  interp->callframe->argv = call.v;
  CallDepthGuard depth;
  return handler(interp, call.n, call.v, privdata);
}

int fault_status(vexaInterp *interp, const char *message) {
  report_exception("vexaEval", message);
  vexaSetResult(interp, message, 0);
  return VEXA_ERROR;
}

// Calls a found command with the evaluator's hooks around it.
int call_command(vexaInterp *interp, vexaCmd *cmd, Words &words, int32_t value_tag) {
  vexaCmdFunc handler = cmd->handler;  // the record may move while the handler runs
  void *privdata = cmd->privdata;
  int32_t argc = words.n;
  char **argv = words.v;
  bool traced = interp->trace_on && vexaIsTraced(interp, argv[0]);
  if (traced) vexaTraceExec(interp, argc, argv);
  interp->exec_count++;
  interp->callframe->argc = argc;
  interp->callframe->argv = argv;
  bool pushed = opt_stacktrace && vexaTracePush(argc, argv);
  if (single_step && vexaSingleStep(interp, argc, argv) == VEXA_STOP) {
    if (pushed) vexaTracePop();
    return VEXA_STOP;
  }
  interp->result_type = strcmp(argv[0], "set") == 0 ? value_tag : 0;
  int status;
  try {
    CallDepthGuard depth;
    status = handler(interp, argc, argv, privdata);
  } catch (const VexaFault &fault) {
    status = fault_status(interp, fault.message);
  } catch (const std::bad_alloc &) {
    status = fault_status(interp, "Memory allocation");
  }
  if (pushed) vexaTracePop();
  if (traced && !trace_to_log) vexaTraceReturn(interp, argc, argv);
  return status;
}

bool is_number_word(const char *word) {
  char c = word[0];
  return ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') && is_numeric_text(word);
}

// Runs one complete command; sets *done when the evaluation must end.
int run_command(vexaInterp *interp, Words &words, int32_t value_tag, bool &done) {
  FrameGuard frame(interp);
  const char *word = words.v[0];
  if (word[0] == ':' && word[1] == ':') frame.to_global();
  if (is_number_word(word)) {
    vexaSetResult(interp, word, 0);
    return VEXA_OK;
  }
  vexaCmd *cmd = vexaGetCommand(interp, word);
  if (!cmd) {
    int status = run_missing_command(interp, words);
    done = status != VEXA_OK;
    return status;
  }
  int16_t is_proc = cmd->is_proc;
  int status = call_command(interp, cmd, words, value_tag);
  if (status == VEXA_OK) return status;
  if (status == VEXA_RETURN) {
    if (is_proc) {
      vexaCallFrame *current = frame.active ? frame.saved : interp->callframe;
      return current && current->level > 0 ? VEXA_RETURN : VEXA_OK;
    }
    done = true;
    return _call_depth > 0 ? VEXA_RETURN : VEXA_OK;
  }
  done = true;
  return status;
}

int report_parse_error(vexaInterp *interp, const vexaParser &parser) {
  const char *at = parser.p ? parser.p : parser.text;
  const char *from = at - (at - parser.text < 30 ? at - parser.text : 30);
  int shown = (int)(parser.p + parser.len - from);
  char message[256];
  snprintf(message, sizeof message, "eval: Parse error in %s near term:\r\n'%-.*s'...", vexaProcName(interp),
           shown < 30 ? shown : 30, from);
  vexaSetError(interp, 1, message);
  return VEXA_ERROR;
}

}  // namespace

void vexaInterpInit(vexaInterp *interp) {
  interp->level = 0;
  vexaCallFrame *frame = static_cast<vexaCallFrame *>(calloc(1, sizeof(vexaCallFrame)));
  if (!frame) fatal_exit("FATAL: Malloc failed in vexaInterpInit()\n", 0);
  interp->callframe = frame;
  interp->cmd_table = nullptr;
  interp->cmd_count = 0;
  interp->cmd_sorted = 0;
  interp->exec_count = 0;
  interp->trace_line = nullptr;
  interp->trace_names = nullptr;
  interp->trace_count = 0;
  interp->trace_on = 0;
  interp->eval_depth = 0;
  interp->result = nullptr;
  vexaSetResult(interp, "", 0);
  _pglobal_interp = interp;
}

int vexaSetResult(vexaInterp *interp, const char *text, int32_t len) {
  if (!text) {
    free(interp->result);
    interp->result = nullptr;
    interp->result_cap = 0;
    interp->result_len = 0;
    return 0;
  }
  size_t length = len < 1 ? strlen(text) : (size_t)len;
  if (length >= (size_t)INT32_MAX) throw std::bad_alloc();  // a result text is counted in 32 bits
  int32_t stored = (int32_t)length;
  bool fits = stored < interp->result_cap && (interp->result_cap <= 4096 || stored >= interp->result_cap / 4);
  if (interp->result && fits) {
    // The block is reused; the new text may lie inside the old result.
    memmove(interp->result, text, (size_t)stored);
    interp->result[stored] = 0;
    interp->result_len = stored;
    return 0;
  }
  int32_t cap = stored < 32 ? 32 : stored + 1;
  char *copy = static_cast<char *>(malloc((size_t)cap));
  if (copy) {
    memcpy(copy, text, (size_t)stored);
    copy[stored] = 0;
  } else {
    cap = stored = 0;
  }
  free(interp->result);
  interp->result = copy;
  interp->result_cap = cap;
  interp->result_len = stored;
  return 0;
}

const char *vexaProcName(vexaInterp *interp) {
  if (interp && interp->callframe && interp->callframe->proc_name) return interp->callframe->proc_name;
  return "root";
}

const char *vexaStatusName(vexaInterp *interp, int code) {
  if (code < 0 || code > 8) return "Unhandled error";
  char number[16];
  snprintf(number, sizeof number, "%d", code);
  set_var(interp, "::errorCode", number, nullptr);
  return status_names[code];
}

int vexaEval(vexaInterp *interp, const char *script, int16_t subst_only, int16_t keep_vars, void *) {
  assert(interp != nullptr && "i != NULL");
  if (!script || !*script) return VEXA_OK;
  size_t length = strlen(script);
  try {
    if (length >= (size_t)INT32_MAX) throw std::bad_alloc();
    return eval_text(interp, script, (int32_t)length, subst_only, keep_vars);
  } catch (const std::bad_alloc &) {
    vexaSetError(interp, 5, "eval");  // "Memory allocation"
    return VEXA_ERROR;
  }
}

namespace {

// Evaluates len characters of a script in place (bracketed commands are not copied).
int eval_text(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars) {
  vexaSetResult(interp, "", 0);
  DepthGuard nesting(interp);
  if (interp->eval_depth > VEXA_MAX_EVAL_DEPTH) {
    vexaSetError(interp, 3, "eval: Too many nested evaluations");
    return VEXA_ERROR;
  }
  vexaParser parser;
  vexaParserInit(&parser, nullptr);
  parser.text = parser.p = script;
  parser.len = len;
  Words words;
  int status = VEXA_OK;
  bool expand = false;
  int32_t value_tag = 0;  // dictionary tag of word 2 when one bracketed command made it whole
  for (;;) {
    int prev = parser.type;
    if (vexaGetToken(&parser)) return report_parse_error(interp, parser);
    int type = parser.type;
    if (type == PT_EXPAND) {
      if (parser.len > 0 && *parser.p == '"') {
        words.push(copy_text("", 0));  // an empty word that the quoted text joins
        continue;
      }
      expand = true;
      parser.type = PT_SEP;
      continue;
    }
    if (type == PT_EOF) return status;
    size_t len = parser.end >= parser.start ? (size_t)(parser.end - parser.start + 1) : 0;
    char *text = nullptr;
    bool from_command = false;
    switch (type) {
      case PT_VAR:
        status = substitute_variable(interp, parser, parser.start, len, keep_vars, &text);
        if (status != VEXA_OK) return status;
        break;
      case PT_CMD:
        if (len > 0 && parser.start[0] >= '0' && parser.start[0] <= '9') {
          text = copy_text(parser.start, len);
          vexaSetResult(interp, text, 0);
          status = VEXA_OK;
        } else {
          status = len > 0 ? eval_text(interp, parser.start, (int32_t)len, 0, 0) : VEXA_OK;
          if (status != VEXA_OK && status != VEXA_RETURN && status != VEXA_BREAK) return status;
          interp->last_code = status;
          text = copy_text(vexaResultText(interp));
          from_command = true;
        }
        break;
      case PT_SEP:
        continue;
      case PT_EOL:
        break;
      default:
        text = copy_text(parser.start, len);
        break;
    }
    if (type == PT_EOL) {
      if (subst_only) {
        for (int32_t k = 1; k < words.n; ++k) vexaUnescape(words.v[k]);
        char *joined = nullptr;
        vexaJoinArgv(&joined, words.n, words.v);
        vexaSetResult(interp, joined, 0);
        free(joined);
        return VEXA_OK;
      }
      if (words.n == 0) continue;
      bool done = false;
      status = run_command(interp, words, value_tag, done);
      words.clear();
      value_tag = 0;
      expand = false;
      if (done) return status;
      continue;
    }
    if (prev == PT_SEP || prev == PT_EOL) {
      if (expand && type != PT_ESC) {
        expand = false;
        expand_word(interp, words, text);
        free(text);
        continue;
      }
      expand = false;
      words.push(text);
      if (words.n == 3) value_tag = from_command ? interp->result_type : 0;
    } else {
      if (words.n == 0) {
        words.push(text);
      } else {
        words.append_to_last(text, strlen(text));
        free(text);
      }
      if (words.n == 3) value_tag = 0;
    }
  }
}

}  // namespace

char *vexaJoinArgv(char **slot, int32_t argc, char **argv) {
  if (!slot || *slot || argc <= 0 || !argv) return nullptr;
  if (argc == 1) return append_dynamic(slot, argv[0] ? argv[0] : "", 0);
  size_t total = 0;
  for (int32_t k = 0; k < argc; ++k) total += (argv[k] ? strlen(argv[k]) : 0) + 3;
  char *out = static_cast<char *>(malloc(total + 1));
  if (!out) return nullptr;
  char *w = out;
  for (int32_t k = 0; k < argc; ++k) {
    if (k) *w++ = ' ';
    const char *word = argv[k];
    if (!word || !*word) {
      memcpy(w, "{}", 2);
      w += 2;
    } else if (strchr(word, ' ')) {
      size_t n = strlen(word);
      *w++ = '{';
      memcpy(w, word, n);
      w += n;
      *w++ = '}';
    } else {
      size_t n = strlen(word);
      memcpy(w, word, n);
      w += n;
    }
  }
  *w = 0;
  *slot = out;
  return out;
}

int vexaWrongArgs(vexaInterp *interp, int32_t argc, char **argv) {
  console_set_attr(7);
  if (argc >= 2 && argv[argc - 1] && (strcmp(argv[argc - 1], "/?") == 0 || str_icmp(argv[argc - 1], "--help") == 0)) {
    char help_word[] = "help";
    char *help_words[] = {help_word, argv[0], nullptr};
    return vexaCommandHelp(interp, 2, help_words, nullptr);
  }
  if (argc < 1) return VEXA_ERROR;
  console_printf("Wrong number of args (%i) for '%.50s' in %s\r\n\r\n", (int)argc, argv[0], vexaProcName(interp));
  console_printf("Arg\tValue\r\n");
  for (int32_t k = 0; k < argc; ++k) {
    const char *word = argv[k] ? argv[k] : "";
    if (strlen(word) >= 30)
      console_printf("%li:\t%-.50s...\r\n", (long)k, word);
    else
      console_printf("%li:\t%-.50s\r\n", (long)k, word);
  }
  console_printf("\r\nArguments may need enclosing [] {} or \"\". Try: help %s\r\n", argv[0]);
  set_var(interp, "::errorCode", "6", nullptr);
  set_var(interp, "::errorMsg", "Wrong number of arguments", nullptr);
  return VEXA_STOP;
}
