// The evaluator: assembles tokens into argument words, substitutes variables and
// bracketed commands, expands "{*}", finds each command and calls its handler.
// Also the interpreter record, its result, word joining and the wrong-args report.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "incw/checks.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/short_text.h"
#include "interp/arrays.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/evaluator.h"
#include "interp/hooks.h"
#include "interp/lifecycle.h"
#include "interp/list_cache.h"
#include "interp/nesting_limits.h"
#include "interp/options.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/process.h"

vexaInterp *_pglobal_interp = nullptr;
int32_t _call_depth = 0;

namespace {

int eval_text(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars);
int parse_and_eval(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars);
using Plan = vexaPlan;
int eval_plan(vexaInterp *interp, const Plan &plan);
struct Answer;
int run_plan(vexaInterp *interp, const Plan &plan, Answer *answer = nullptr);
const std::shared_ptr<const Plan> *literal_plan(const char *script, int32_t len);
std::shared_ptr<const Plan> take_plan(const char *script, int32_t len, bool seen_before = false);

const char *const status_names[] = {"ok", "error", "return", "break", "continue", "exit", "stop", "goto", "defined"};

// Diagnostic numbers of the "No variable" reports.
constexpr long kNoVariable = 11738;
constexpr long kNoDerefValue = 11397;
constexpr long kNoReference = 11443;
constexpr long kNoElementReference = 11627;

constexpr size_t kArena = 512;  // bytes of one evaluation's word arena

// Word arenas not in use. Each evaluation borrows one and gives it back, so
// that deeply nested evaluations do not hold them on the stack.
struct ArenaPool {
  static constexpr size_t kKept = 64;
  std::vector<char *> spare;
  ArenaPool() = default;
  ArenaPool(const ArenaPool &) = delete;
  ArenaPool &operator=(const ArenaPool &) = delete;
  ~ArenaPool() {
    for (char *block : spare) free(block);
  }
  char *take() {
    if (spare.empty()) {
      char *block = static_cast<char *>(malloc(kArena));
      if (!block) throw std::bad_alloc();
      return block;
    }
    char *block = spare.back();
    spare.pop_back();
    return block;
  }
  void give(char *block) {
    if (spare.size() >= kKept) {
      free(block);
      return;
    }
    try {
      spare.push_back(block);
    } catch (const std::bad_alloc &) {
      free(block);
    }
  }
};
ArenaPool arena_pool;

struct PlanPart;

// The argument words of the command being collected; owned by one evaluation.
// Short word texts are kept in a borrowed arena instead of a heap block each;
// a word is either in the arena or a heap block of its own.
struct Words {
  static constexpr int32_t kInline = 16;  // most commands fit without a heap vector
  char *inline_words[kInline];
  char **v = inline_words;
  int32_t n = 0;
  int32_t cap = kInline;
  size_t used = 0;          // arena bytes taken by the current command's words
  char *arena = nullptr;    // borrowed on the first word
  vexaVar *lender = nullptr;  // word 1 is this variable's value itself, not a copy
  // Words 1 to 7 that are whole literals of a plan, by the part each came from
  // (all of the plan literal_from, set by whoever runs it): a handler that runs
  // one as a script finds its plan there.
  static constexpr int32_t kLiteralWords = 8;
  const PlanPart *literal[kLiteralWords];
  const Plan *literal_from = nullptr;
  uint32_t literal_mask = 0;
  bool all_in_arena = true;  // no word is a heap block (clear then frees nothing)

  Words() = default;
  Words(const Words &) = delete;
  Words &operator=(const Words &) = delete;
  ~Words() {
    clear();
    if (v != inline_words) free(v);
    if (arena) arena_pool.give(arena);
  }
  bool in_arena(const char *word) const {
    if (!arena) return false;
    uintptr_t at = reinterpret_cast<uintptr_t>(word), from = reinterpret_cast<uintptr_t>(arena);
    return at >= from && at < from + kArena;
  }
  void release(char *word) {
    if (!in_arena(word)) free(word);
  }
  void clear() {
    VEXA_ASSERT(!lender || n >= 2);  // a lent value is word 1
    if (!all_in_arena) {
      for (int32_t k = 0; k < n; ++k)
        if (k != 1 || !lender) release(v[k]);
      all_in_arena = true;
    }
    n = 0;
    used = 0;
    lender = nullptr;
    literal_mask = 0;
  }
  // The word just pushed is the whole text of part, a literal of literal_from
  // (one that stays whole has a script slot, see PlanPart).
  void mark_literal(const PlanPart *part) {
    int32_t k = n - 1;
    if (k <= 0 || k >= kLiteralWords) return;
    literal[k] = part;
    literal_mask |= 1u << k;
  }
  // Word 1 shows the value of var (a plain variable) until settle_lent copies it.
  void lend(const char *value, vexaVar *var) {
    push(const_cast<char *>(value));
    lender = var;
  }
  // Word 1 becomes a copy of the lent value: anything that may run a script or
  // change the variable comes after this.
  void settle_lent() {
    if (!lender) return;
    all_in_arena = false;
    v[1] = vexaCopyText(v[1], strlen(v[1]));  // may throw: the word stays lent until copied
    lender = nullptr;
  }
  // Takes a word text made by malloc (or one of this arena).
  void push(char *word) {
    all_in_arena = false;
    place(word);
  }
  void place(char *word) {
    if (n + 2 > cap) grow(word);
    v[n++] = word;
    v[n] = nullptr;
  }
  // Adds a copy of len characters of text as a new word.
  void push_copy(const char *text, size_t len) {
    if (!arena) arena = arena_pool.take();
    if (len < kArena - used) {
      char *word = arena + used;
      memcpy(word, text, len);
      word[len] = 0;
      used += len + 1;
      VEXA_ASSERT(used <= kArena);
      place(word);
      return;
    }
    push(vexaCopyText(text, len));
  }
  void grow(char *pending) {
    int32_t grown = cap * 2;
    char **nv = static_cast<char **>(malloc(sizeof(char *) * grown));
    if (!nv) {
      release(pending);
      throw std::bad_alloc();
    }
    memcpy(nv, v, sizeof(char *) * n);
    if (v != inline_words) free(v);
    v = nv;
    cap = grown;
  }
  void append_to_last(const char *text, size_t len) {
    VEXA_ASSERT(n > 0);
    if (n - 1 < kLiteralWords) literal_mask &= ~(1u << (n - 1));
    all_in_arena = false;
    if (n == 2) settle_lent();
    char *last = v[n - 1];
    size_t old = strlen(last);
    if (old + len >= (size_t)INT32_MAX) throw std::bad_alloc();
    if (in_arena(last)) {
      if (last + old + 1 == arena + used && len < kArena - used) {
        // The last arena word: it grows in place.
        memcpy(last + old, text, len);
        last[old + len] = 0;
        used += len;
        return;
      }
      char *grown = static_cast<char *>(malloc(old + len + 1));
      if (!grown) throw std::bad_alloc();
      memcpy(grown, last, old);
      memcpy(grown + old, text, len);
      grown[old + len] = 0;
      v[n - 1] = grown;
      return;
    }
    char *grown = static_cast<char *>(realloc(last, old + len + 1));
    if (!grown) throw std::bad_alloc();
    memcpy(grown + old, text, len);
    grown[old + len] = 0;
    v[n - 1] = grown;
  }
};

// Keeps the nesting of evaluations bounded and restores it on every way out.
struct DepthGuard {
  vexaInterp *interp;
  explicit DepthGuard(vexaInterp *i) : interp(i) { ++interp->eval_depth; }
  ~DepthGuard() { --interp->eval_depth; }
  // True, with the nesting error set, when this evaluation goes past the limit.
  bool too_deep() const {
    if (interp->eval_depth <= vexaLimits.eval_depth) return false;
    vexaSetError(interp, VEXA_ERR_STACK_OVERFLOW, "eval: Too many nested evaluations");
    return true;
  }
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
  console_set_attr(console_attr_of(CONSOLE_BLACK, CONSOLE_YELLOW));
  console_printf("%s", after);
  console_set_attr(CONSOLE_PLAIN);
  console_printf("'\r\n");
}

int report_missing_variable(vexaInterp *interp, const vexaParser &parser, const char *token, const char *name,
                            long number) {
  vexaReportError(interp, "(%li) eval: No variable '%s' at level %li in %s near term:\r\n'", number, name,
                  (long)vexaCurrentLevel(interp), vexaProcName(interp));
  if (vexaLastReportPrinted()) print_near_term(parser, token);
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

int report_missing_reference(vexaInterp *interp, const char *name, long number) {
  vexaReportError(interp, "(%li) eval: No variable reference to '%s' at level %li in %s\r\n", number, name,
                  (long)vexaCurrentLevel(interp), vexaProcName(interp));
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

// Reads a variable without subscript (name: its text) into a new word text in *out.
// With view given, a plain value is not copied: *view shows it and *out stays null.
int read_variable(vexaInterp *interp, const vexaParser &parser, const char *token, const char *name, char **out,
                  const char **view = nullptr, vexaVar **source = nullptr) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return report_missing_variable(interp, parser, token, name, kNoVariable);
  if (view) *view = nullptr;
  int status = vexaReadVarText(interp, var, name, out, view);
  // A value shown in place names the variable it lives in.
  if (source && view && *view) *source = var;
  return status;
}

// Turns a variable token into its word text in *out; VEXA_OK or VEXA_ERROR.
// A plain variable's value may come back as a view instead (see read_variable).
int substitute_variable(vexaInterp *interp, vexaParser &parser, const char *text, size_t len, int16_t keep_vars,
                        char **out, const char **view, vexaVar **source) {
  if (text[0] == '$' || text[0] == '{') {
    if (parser.is_subscript) {
      size_t dollars = 1;
      while (dollars - 1 < len && text[dollars - 1] == '$') ++dollars;
      char *name = vexaCopyText(text + dollars - 1, len - (dollars - 1));
      char *value = nullptr;
      int failed = evalResolveArray(interp, &parser, name, &value);
      free(name);
      if (failed) return VEXA_ERROR;
      for (size_t k = 1; k < dollars; ++k) {
        const char *next = vexaResolveValue(interp, value);
        if (!next) {
          vexaReportError(interp, "(%li) eval: No variable reference to '%s' at level %li\r\n", kNoDerefValue, value,
                          (long)vexaCurrentLevel(interp));
          free(value);
          vexaSetResult(interp, "", 0);
          return VEXA_ERROR;
        }
        char *copy = vexaCopyText(next);
        free(value);
        value = copy;
      }
      *out = value;
      return VEXA_OK;
    }
    char *ref = vexaCopyText(text, len);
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
    char *kept = vexaCopyText("$", 1);
    kept = static_cast<char *>(realloc(kept, len + 2));
    if (!kept) throw std::bad_alloc();
    memcpy(kept + 1, text, len);
    kept[len + 1] = 0;
    *out = kept;
    return VEXA_OK;
  }
  char short_name[64];  // most names: no heap copy just to look them up
  if (!parser.is_subscript && len < sizeof short_name) {
    memcpy(short_name, text, len);
    short_name[len] = 0;
    return read_variable(interp, parser, text - 1, short_name, out, view, source);
  }
  char *name = vexaCopyText(text, len);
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
    *out = value ? value : vexaCopyText("");
    return VEXA_OK;
  }
  int status = read_variable(interp, parser, text - 1, name, out);
  free(name);
  return status;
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
      item = vexaCopyText("{}", 2);
    }
    words.push(item);
  }
  free_string_array(&items, count);
}

// Runs a command word that is not in the table: while autoexec is on as a
// command of the command interpreter (exec), else through "unknown" when one
// exists, else the "was not found" report.
int run_missing_command(vexaInterp *interp, Words &words) {
  if (opt_autoexec && vexa_hooks.run_missing_command) {
    interp->exec_count++;
    return vexa_hooks.run_missing_command(interp, words.n, words.v, nullptr);
  }
  vexaCmd *unknown = vexaGetCommand(interp, "unknown");
  if (!unknown) {
    return vexaReportError(interp,
                           "eval: Command, proc or sub '%.50s' was not found at level %i in %s (autoexec is OFF)\r\n",
                           words.v[0], vexaCurrentLevel(interp), vexaProcName(interp));
  }
  vexaCmdFunc handler = unknown->handler;
  void *privdata = unknown->privdata;
  Words call;
  call.push(vexaCopyText("unknown", 7));
  for (int32_t k = 0; k < words.n; ++k) call.push_copy(words.v[k], strlen(words.v[k]));
  words.clear();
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

}  // namespace

int vexaCallHandler(vexaInterp *interp, vexaCmdFunc handler, int32_t argc, char **argv, void *privdata) {
  try {
    CallDepthGuard depth;
    return handler(interp, argc, argv, privdata);
  } catch (const VexaFault &fault) {
    return fault_status(interp, fault.message);
  } catch (const std::bad_alloc &) {
    return fault_status(interp, "Memory allocation");
  }
}

namespace {

// Kept apart from call_command, whose frame every nested evaluation stacks.
__attribute__((noinline)) bool answer_plain_operation(vexaInterp *interp, const vexaCmd *cmd, char **argv) {
  return vexaAnswerPlainOperation(interp, cmd, argv);
}

// Whether hooks watch every command as it runs (a trace, the stack trace,
// single steps): the plan's shortcuts then stand aside.
inline bool commands_watched(const vexaInterp *interp) { return interp->trace_on || opt_stacktrace || single_step; }

// The words of the command whose handler runs now (null outside handlers).
const Words *running_words = nullptr;

// Calls a found command with the evaluator's hooks around it.
int call_command(vexaInterp *interp, vexaCmd *cmd, Words &words, int32_t value_tag, bool is_set) {
  vexaCmdFunc handler = cmd->handler;  // the record may move while the handler runs
  void *privdata = cmd->privdata;
  // A lent value reaches only the list readers, and only without hooks that may run scripts.
  if (words.lender && (!(cmd->traits & VEXA_CMD_LIST_READER) || commands_watched(interp)))
    words.settle_lent();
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
  interp->result_type = is_set ? value_tag : 0;
  if (words.lender) vexaLendValue(argv[1], words.lender);
  int status;
  if (argc == 3 && !words.lender && vexaCmdOperation(cmd) >= 0 && answer_plain_operation(interp, cmd, argv)) {
    status = VEXA_OK;
  } else {
    const Words *outer = running_words;
    running_words = &words;
    status = vexaCallHandler(interp, handler, argc, argv, privdata);
    running_words = outer;
  }
  if (words.lender) vexaLendValue(nullptr, nullptr);
  if (pushed) vexaTracePop();
  if (traced && !trace_to_log) vexaTraceReturn(interp, argc, argv);
  return status;
}

bool is_number_word(const char *word) {
  char c = word[0];
  return ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') && is_numeric_text(word);
}

// Where recent command words were found in the table, by a hash of the name.
// A hint is only used while the record at that place still bears the name;
// names in the table are unique, so a stale hint just falls back to the search.
using CommandHint = vexaCommandHint;

uint32_t command_hash(const char *word) {
  const char *name = word[0] == ':' && word[1] == ':' ? word + 2 : word;
  uint32_t hash = 2166136261u;
  for (const char *c = name; *c; ++c) hash = (hash ^ (unsigned char)*c) * 16777619u;
  return hash;
}

// What a command word written as plain text tells before the command runs,
// and the record it was last found as.
struct CommandHead {
  mutable const vexaInterp *found_in = nullptr;
  mutable uint64_t found_under = 0;  // vexaCommandTableChanges then
  mutable vexaCmd *found = nullptr;
  bool known = false;  // the word is the same text on every run
  bool number = false;
  bool is_set = false;
};

CommandHead head_of(const char *word) {
  CommandHead head;
  head.known = true;
  head.number = is_number_word(word);
  head.is_set = strcmp(word, "set") == 0;
  return head;
}

vexaCmd *find_command(vexaInterp *interp, const char *word, uint32_t hash) {
  const char *name = word[0] == ':' && word[1] == ':' ? word + 2 : word;
  CommandHint &hint = vexa_core_caches.plans.command_hints[hash & 255];
  if (hint.hash == hash && interp->cmd_sorted && hint.index < interp->cmd_count) {
    vexaCmd *cmd = &interp->cmd_table[hint.index];
    if (strcmp(cmd->name, name) == 0) return cmd;
  }
  vexaCmd *cmd = vexaGetCommand(interp, word);
  if (cmd) hint = CommandHint{hash, (int32_t)(cmd - interp->cmd_table)};
  return cmd;
}

}  // namespace

vexaCmd *vexaFindCommandWord(vexaInterp *interp, const char *name) {
  return find_command(interp, name, command_hash(name));
}

namespace {

// The command of a word; a known head keeps what it found while no command
// table changes.
__attribute__((noinline)) vexaCmd *find_head_again(vexaInterp *interp, const char *word, const CommandHead &head) {
  vexaCmd *cmd = find_command(interp, word, command_hash(word));
  if (!head.known) return cmd;
  if (cmd && vexaCachesEnabled()) {
    head.found_in = interp;
    head.found_under = vexaCommandTableChanges;
    head.found = cmd;
  }
  return cmd;
}

// Whether head's record is still the command of its word.
inline bool head_holds(const vexaInterp *interp, const CommandHead &head) {
  return head.found_under == vexaCommandTableChanges && head.found_in == interp;
}

inline vexaCmd *find_head(vexaInterp *interp, const char *word, const CommandHead &head) {
  if (!head_holds(interp, head)) return find_head_again(interp, word, head);
  if (vexaCheckThisHit()) VEXA_ASSERT(head.found == vexaGetCommand(interp, word));
  return head.found;
}

// Runs one complete command; sets *done when the evaluation must end. head
// describes the command word when the caller knows it already.
int run_command(vexaInterp *interp, Words &words, int32_t value_tag, bool &done, const CommandHead &head = {}) {
  FrameGuard frame(interp);
  const char *word = words.v[0];
  if (word[0] == ':' && word[1] == ':') frame.to_global();
  if (head.known ? head.number : is_number_word(word)) {
    vexaSetResult(interp, word, 0);
    return VEXA_OK;
  }
  vexaCmd *cmd = find_head(interp, word, head);
  if (!cmd) {
    words.settle_lent();
    int status = run_missing_command(interp, words);
    done = status != VEXA_OK;
    return status;
  }
  int16_t is_proc = cmd->is_proc;
  int status = call_command(interp, cmd, words, value_tag, head.known ? head.is_set : strcmp(word, "set") == 0);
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
  vexaSetError(interp, VEXA_ERR_SYNTAX, message);
  return VEXA_ERROR;
}

}  // namespace

void vexaInterpInit(vexaInterp *interp) {
  // Every field starts from its zero, whatever the caller handed in.
  *interp = vexaInterp{};
  vexaCallFrame *frame = static_cast<vexaCallFrame *>(calloc(1, sizeof(vexaCallFrame)));
  if (!frame) fatal_exit("FATAL: Malloc failed in vexaInterpInit()\n", 0);
  interp->callframe = frame;
  vexaSetResult(interp, "", 0);
  _pglobal_interp = interp;
  // The tables all interpreters share go when the process ends (not when a
  // forked child does: they are its parent's).
  static const bool release_at_exit = platform_at_exit(vexaReleaseProcessTables);
  (void)release_at_exit;
}

namespace {

// vexaSetResult's every other case: no text, a block too small or too large,
// no block yet, or lappend's block shown as the result.
__attribute__((noinline)) int set_result_slowly(vexaInterp *interp, const char *text, int32_t len) {
  vexaResultLeaving(interp);  // lappend's block goes back to it
  if (!text) {
    free(interp->result);
    interp->result = nullptr;
    interp->result_cap = 0;
    interp->result_len = 0;
    return 0;
  }
  if (!text[0] && len < 1 && interp->result && interp->result_cap > 0 && interp->result_cap <= 4096) {
    interp->result[0] = 0;  // the frequent clearing: the block is kept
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

}  // namespace

int vexaSetResult(vexaInterp *interp, const char *text, int32_t len) {
  // The frequent case, kept small: a short text into the block already there.
  if (text && interp->result && interp->result_cap <= 4096 && vexaMirrorShownBy != interp) {
    size_t length = len < 1 ? (text[0] ? strlen(text) : 0) : (size_t)len;
    if (length < (size_t)interp->result_cap) {
      if (length) memmove(interp->result, text, length);  // the new text may lie inside the old result
      interp->result[length] = 0;
      interp->result_len = (int32_t)length;
      return 0;
    }
  }
  return set_result_slowly(interp, text, len);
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
    // eval_text inlined: one frame less on every nested evaluation's stack.
    if (!subst_only && !keep_vars) {
      if (const std::shared_ptr<const Plan> *held = literal_plan(script, (int32_t)length))
        return run_plan(interp, **held);
      std::shared_ptr<const Plan> plan = take_plan(script, (int32_t)length);
      if (plan) return run_plan(interp, *plan);
    }
    return parse_and_eval(interp, script, (int32_t)length, subst_only, keep_vars);
  } catch (const std::bad_alloc &) {
    return vexaMemoryError(interp, "eval");
  }
}

int vexaEvalHeld(vexaInterp *interp, vexaHeldScript &script) {
  assert(interp != nullptr && "i != NULL");
  if (!script.text || script.len == 0) return VEXA_OK;
  try {
    if (script.len >= (size_t)INT32_MAX) throw std::bad_alloc();
    // A text without a plan is asked for one on its first two runs. Its holder
    // runs it again, so the second run makes the plan whatever other scripts
    // passed through the cache between the two.
    if (!script.plan && script.lookups < 2) {
      ++script.lookups;
      const std::shared_ptr<const Plan> *held = literal_plan(script.text, (int32_t)script.len);
      script.plan = held ? *held : take_plan(script.text, (int32_t)script.len, script.lookups == 2);
    }
    if (script.plan) return run_plan(interp, *static_cast<const Plan *>(script.plan.get()));
    return parse_and_eval(interp, script.text, (int32_t)script.len, 0, 0);
  } catch (const std::bad_alloc &) {
    return vexaMemoryError(interp, "eval");
  }
}

int vexaEvalWords(vexaInterp *interp, int32_t count, const char *const *texts, const size_t *lengths) {
  assert(interp != nullptr && "i != NULL");
  try {
    vexaSetResult(interp, "", 0);
    DepthGuard nesting(interp);
    if (nesting.too_deep()) return VEXA_ERROR;
    Words words;
    for (int32_t k = 0; k < count; ++k) words.push_copy(texts[k], lengths[k]);
    if (words.n == 0) return VEXA_OK;
    bool done = false;
    return run_command(interp, words, 0, done);
  } catch (const std::bad_alloc &) {
    return vexaMemoryError(interp, "eval");
  }
}

namespace {

// ---- Plans of scripts evaluated again and again ----
// A script's commands and words depend on its text alone, so a script seen a
// second time is cut once into a plan: its commands, each command's words and
// each word's parts (literal text, a variable, a "$$" or "${" reference, a
// bracketed command with its own plan). Running the plan does what the token
// loop does with the same tokens, without scanning. The plan keeps its own copy
// of the text and is found by it, so a changed text finds no plan. Scripts with
// "{*}", a subscripted variable (a member after the subscript moves the parser
// by the element's value) or a syntax error get none.

constexpr int32_t kPlanSlots = 256;
constexpr int32_t kMaxPlannedScript = 16384;  // bounds what the cache holds
constexpr int kMaxPlanNesting = 64;  // deeper brackets run through the parser

enum class PartKind : uint8_t { Literal, Variable, Reference, DigitCommand, Command };

// A token of a plan's script. What its kind needs beside its text lies in the
// plan's side arrays, at index:
//   Literal: its script slot, when a handler may get it as word 1 to 7 (else -1)
//   Variable: its variable's hint and name
//   Reference: its first piece (-1: substituted as it runs)
//   Command: the bracketed text's plan, in bytes from this plan (-1: parsed as it runs)
struct PlanPart {
  PartKind kind;
  bool starts_word;  // begins a new argument word; otherwise joins the last one
  uint16_t at, len;  // the token's text within the plan's text
  int32_t index;
};
static_assert(sizeof(PlanPart) == 12 && kMaxPlannedScript <= UINT16_MAX, "a part's text is found in 16 bits");

// A piece of a "${...}" reference cut once: text copied as it stands, or the
// value of the variable named by the text (a "${name}" inside).
struct RefPiece {
  int32_t at, len;  // in the plan's names; a variable's name is NUL-ended there
  bool is_variable;
  bool name_chars;  // text: each character may stand in a whole reference name
  bool last;        // the reference's last piece
};

// What a planned command of three single-part words may do without the general
// call, once its words are substituted: an integer operation answered as the
// operator's handler would answer it, or "set" storing into a plain variable;
// and "if cond body ?else body?" of literal words, running their plans (made
// with the plan, in its block) as the handler would. Each falls back to the
// general call whenever its command or its words are not the ones it was made for.
enum class Shortcut : uint8_t { None, Operation, Set, If };

struct OperationShortcut {
  int32_t operands;  // the literal operands' integers: two in the plan's numbers
};

struct SetShortcut {
  int32_t variable;  // the name's hint and its NUL-ended name
  int32_t value;     // a literal value's NUL-ended copy in the plan's names (else -1)
};

struct IfShortcut {
  int32_t plans;  // the condition's and the bodies' plans, from there on in the plan's word plans
};

// How many plans an if of count words runs: its condition, its body and an else body.
constexpr int32_t if_plan_count(int32_t count) { return count == 5 ? 3 : 2; }

struct PlanCommand {
  int32_t head;  // its word's head among the block's (see BlockTables)
  Shortcut shortcut;
  uint8_t operand_known;  // Operation: bit k, literal operand k is a plain integer
  uint16_t count;         // its parts, which follow those of the command before
  union {
    OperationShortcut operation;
    SetShortcut set;
    IfShortcut ifs;
  };
};
static_assert(sizeof(PlanCommand) == 16, "four commands to a cache line");

// A literal word's own plan, once a handler ran the word as a script.
struct ScriptSlot {
  std::shared_ptr<const Plan> plan;
  bool taken = false;
};

// What reports, the cache and handlers' scripts read of a plan, apart from
// what its runs read.
struct PlanCold {
  int32_t text_len;
  int32_t script_count;
  // Where its arrays lie, in bytes from the plan's header.
  int32_t var_names_at, var_text_at, head_words_at, head_text_at, scripts_at;
};

// A script's plan: a header and its arrays in one block, the hot ones first,
// followed by its nested plans (of its bracketed commands and of the literal
// words its shortcuts run as scripts), which read their text in the outermost
// plan's and share its variables' hints and command words' heads. Made once,
// never resized, freed whole.
}  // namespace
struct alignas(8) vexaPlan {
  int32_t command_count;  // the commands follow the header, and their parts them
  // Where the other arrays lie, in bytes from the header.
  int32_t text_at, hints_at, heads_at, pieces_at, numbers_at, word_plans_at, names_at, cold_at;

  template <typename T>
  T *array(int32_t at) const {
    return reinterpret_cast<T *>(const_cast<char *>(reinterpret_cast<const char *>(this)) + at);
  }
  const PlanCommand *commands() const { return reinterpret_cast<const PlanCommand *>(this + 1); }
  const PlanPart *parts() const { return reinterpret_cast<const PlanPart *>(commands() + command_count); }
  const RefPiece *pieces() const { return array<const RefPiece>(pieces_at); }
  const int64_t *numbers() const { return array<const int64_t>(numbers_at); }
  const char *text() const { return array<const char>(text_at); }
  const char *names() const { return array<const char>(names_at); }
  const PlanCold &cold() const { return *array<const PlanCold>(cold_at); }
  int32_t text_len() const { return cold().text_len; }
  const char *var_name(int32_t k) const {
    return array<const char>(cold().var_text_at) + array<const int32_t>(cold().var_names_at)[k];
  }
  // A known command word (its text with a NUL), looked up when the table changed.
  const char *word(const PlanCommand &command) const {
    return array<const char>(cold().head_text_at) + array<const int32_t>(cold().head_words_at)[command.head];
  }
  // What is known of a command's word, and the record it was last found as.
  const CommandHead *heads() const { return array<const CommandHead>(heads_at); }
  const CommandHead &head(const PlanCommand &command) const { return heads()[command.head]; }
  const Plan &child(int32_t at) const { return *array<const Plan>(at); }
  const Plan &word_plan(int32_t k) const { return child(array<const int32_t>(word_plans_at)[k]); }
  // Hints (one per variable of the block, shared by its plans) and script
  // slots change as the plan runs.
  vexaVarHint &hint(int32_t k) const { return array<vexaVarHint>(hints_at)[k]; }
  ScriptSlot &script(int32_t k) const { return array<ScriptSlot>(cold().scripts_at)[k]; }
};
namespace {
static_assert(sizeof(Plan) % 8 == 0 && sizeof(PlanCommand) % 8 == 0,
              "the commands and parts follow the header aligned");
static_assert(std::is_trivially_copyable<PlanCommand>::value && std::is_trivially_copyable<PlanPart>::value &&
                  std::is_trivially_copyable<CommandHead>::value &&
                  std::is_trivially_destructible<vexaVarHint>::value,
              "copied into a plan's block and freed with it");
static_assert(kMaxPlannedScript < INT32_MAX / 64, "a plan's offsets fit 32 bits");

// The command of a shortcut's word, its text read only when the table changed.
inline vexaCmd *find_planned_head(vexaInterp *interp, const Plan &plan, const PlanCommand &command) {
  return find_head(interp, plan.word(command), plan.head(command));
}

// A block's variables and known command words, each once: the variables read
// apart from those set stores (the two look names up differently).
struct BlockTables {
  std::string var_text;        // NUL-ended names
  std::vector<int32_t> var_at;  // where each variable's name lies in var_text
  std::unordered_map<std::string_view, int32_t> read, stored;  // views of the script's text
  std::string head_text;
  std::vector<int32_t> head_at;
  std::vector<CommandHead> heads;
  std::unordered_map<std::string_view, int32_t> words;
  int32_t unknown = -1;  // the head of the words not known before they run (found anew, never kept)
};

// A plan as it is cut, before it is laid out in its block.
struct PlanDraft {
  BlockTables *tables;  // the block's
  const char *text;
  int32_t len;
  std::string names;  // the references' pieces and the literal values set stores
  std::vector<PlanPart> parts;  // a Command's index: its child draft (-1: none)
  std::vector<RefPiece> pieces;
  std::vector<PlanCommand> commands;
  std::vector<int64_t> numbers;
  int32_t scripts = 0;
  int32_t word_plans = 0;
  std::vector<std::unique_ptr<PlanDraft>> children;
  std::vector<int32_t> child_of;  // each child's Command part, or -1 - k: word plan k
};

std::unique_ptr<PlanDraft> plan_of(const char *script, int32_t len, int depth, BlockTables &tables);

bool is_plain_ref_text(char c) { return c != '{' && c != '}' && c != '$' && c != '\\'; }

// Cuts a reference "{...}" whose braces hold only plain text and "${name}"
// parts (a name without braces, "$" or a subscript) into pieces: substituting
// them does what substituting the reference's text does. Other references keep
// no pieces.
void cut_reference(PlanDraft &plan, PlanPart &part, const char *ref, int32_t len) {
  if (len < 2 || ref[0] != '{' || vexaMatchingCloser(ref, '{', '}') != ref + len - 1) return;
  std::vector<RefPiece> pieces;
  std::string names;
  for (int32_t k = 1; k < len - 1;) {
    int32_t from = k;
    if (ref[k] == '$' && ref[k + 1] == '{') {
      for (k += 2; k < len - 1 && ref[k] != '}'; ++k)
        if (ref[k] == '{' || ref[k] == '$' || ref[k] == '(') return;
      if (ref[k] != '}') return;
      pieces.push_back(RefPiece{(int32_t)(plan.names.size() + names.size()), k - from - 2, true, false, false});
      names.append(ref + from + 2, (size_t)(k - from - 2));
      names.push_back('\0');
      ++k;
      continue;
    }
    bool name_chars = true;
    for (; k < len - 1 && is_plain_ref_text(ref[k]); ++k) name_chars = name_chars && vexa_ref_name_chars.of[(uint8_t)ref[k]];
    if (k == from) return;
    pieces.push_back(RefPiece{(int32_t)(plan.names.size() + names.size()), k - from, false, name_chars, false});
    names.append(ref + from, (size_t)(k - from));
  }
  if (pieces.empty()) return;
  pieces.back().last = true;
  part.index = (int32_t)plan.pieces.size();
  plan.pieces.insert(plan.pieces.end(), pieces.begin(), pieces.end());
  plan.names += names;
}

// Adds part's text with a NUL to names; where it lies there.
int32_t add_name(const PlanDraft &plan, std::string &names, const PlanPart &part) {
  int32_t at = (int32_t)names.size();
  names.append(plan.text + part.at, (size_t)part.len);
  names.push_back('\0');
  return at;
}

// A variable of the plan named as part's text: its hint and name.
int32_t add_variable(PlanDraft &plan, const PlanPart &part, bool stored) {
  BlockTables &tables = *plan.tables;
  std::string_view name(plan.text + part.at, part.len);
  auto [found, added] = (stored ? tables.stored : tables.read).emplace(name, (int32_t)tables.var_at.size());
  if (added) tables.var_at.push_back(add_name(plan, tables.var_text, part));
  return found->second;
}

// Adds the token the parser stands on to the plan; false when the script gets no plan.
bool add_part(PlanDraft &plan, const vexaParser &parser, int prev, int depth) {
  int32_t len = parser.end >= parser.start ? (int32_t)(parser.end - parser.start + 1) : 0;
  bool starts_word = prev == PT_SEP || prev == PT_EOL;
  PlanPart part{PartKind::Literal, starts_word, (uint16_t)(parser.start - plan.text), (uint16_t)len, -1};
  if (parser.type == PT_VAR) {
    if (parser.is_subscript) return false;
    if (len > 0 && (parser.start[0] == '$' || parser.start[0] == '{')) {
      part.kind = PartKind::Reference;
      cut_reference(plan, part, parser.start, len);
    } else {
      part.kind = PartKind::Variable;
      part.index = add_variable(plan, part, false);
    }
  } else if (parser.type == PT_CMD) {
    if (len > 0 && parser.start[0] >= '0' && parser.start[0] <= '9') {
      part.kind = PartKind::DigitCommand;
    } else {
      part.kind = PartKind::Command;
      if (len > 0 && depth < kMaxPlanNesting) {
        std::unique_ptr<PlanDraft> child = plan_of(parser.start, len, depth + 1, *plan.tables);
        if (child) {
          part.index = (int32_t)plan.children.size();  // where it lies is known once laid out
          plan.child_of.push_back((int32_t)plan.parts.size());
          plan.children.push_back(std::move(child));
        }
      }
    }
  }
  plan.parts.push_back(part);
  return true;
}

// A command word made of one literal part is known before the command runs:
// its head among the block's.
int32_t plan_head(PlanDraft &plan, const PlanPart *parts, int32_t count) {
  BlockTables &tables = *plan.tables;
  if (parts[0].kind != PartKind::Literal || (count > 1 && !parts[1].starts_word)) {
    if (tables.unknown < 0) {
      tables.unknown = (int32_t)tables.heads.size();
      tables.heads.push_back(CommandHead{});
      tables.head_at.push_back(-1);  // read only for a known word
    }
    return tables.unknown;
  }
  std::string_view word(plan.text + parts[0].at, parts[0].len);
  auto [found, added] = tables.words.emplace(word, (int32_t)tables.heads.size());
  if (added) {
    tables.head_at.push_back(add_name(plan, tables.head_text, parts[0]));
    tables.heads.push_back(head_of(tables.head_text.c_str() + tables.head_at.back()));
  }
  return found->second;
}

// A name set writes as it stands: no element, escape or "::", and not the "-"
// that writes nothing.
bool is_plain_set_name(std::string_view name) {
  return !name.empty() && name != "-" && name.find_first_of("(\\") == std::string_view::npos &&
         name.substr(0, 2) != "::";
}

// A word written as an operator of two operands ("+", "<<", "==", ...; not an
// assignment such as "+="): its command may answer an integer operation (see
// vexaCmdOperation), which the plan then answers itself.
bool is_operator_word(std::string_view word) {
  if (word.empty() || word.size() > 2 || word.find_first_not_of("+-*/%<>=!&|^") != std::string_view::npos)
    return false;
  return word.size() == 1 || word[1] != '=' || strchr("=!<>", word[0]) != nullptr;
}

// "if cond body" or "if cond body else body", each word one literal part.
bool is_literal_if(const PlanDraft &plan, const PlanPart *parts, int32_t count) {
  if (count != 3 && count != 5) return false;
  for (int32_t k = 1; k < count; ++k)
    if (parts[k].kind != PartKind::Literal || !parts[k].starts_word) return false;
  if (count == 3) return true;
  std::string word(plan.text + parts[3].at, (size_t)parts[3].len);
  return str_icmp(word.c_str(), "else") == 0;
}

// Gives the whole literal words 1 to 7 of a command their script slots.
void add_script_slots(PlanDraft &plan, PlanPart *parts, int32_t count) {
  int32_t word = -1;
  for (int32_t k = 0; k < count; ++k) {
    if (parts[k].starts_word) ++word;
    bool whole = parts[k].starts_word && (k + 1 == count || parts[k + 1].starts_word);
    if (parts[k].kind == PartKind::Literal && whole && word >= 1 && word < Words::kLiteralWords)
      parts[k].index = plan.scripts++;
  }
}

// The plans of an if's condition and bodies, as word plans of the plan; false
// (none added) when one of them has no plan or no command.
bool add_if_plans(PlanDraft &plan, const PlanPart *parts, int32_t count, int depth, IfShortcut &ifs) {
  const int32_t words[] = {1, 2, 4};
  int32_t plans = if_plan_count(count);
  std::unique_ptr<PlanDraft> drafts[3];
  for (int32_t k = 0; k < plans; ++k) {
    const PlanPart &part = parts[words[k]];
    drafts[k] = depth < kMaxPlanNesting ? plan_of(plan.text + part.at, part.len, depth + 1, *plan.tables) : nullptr;
    if (!drafts[k] || drafts[k]->commands.empty()) return false;
  }
  ifs.plans = plan.word_plans;
  for (int32_t k = 0; k < plans; ++k) {
    plan.child_of.push_back(-1 - plan.word_plans++);
    plan.children.push_back(std::move(drafts[k]));
  }
  return true;
}

// A command with its head and, where one fits, its shortcut.
PlanCommand command_of(PlanDraft &plan, int32_t first, int32_t count, int depth) {
  PlanPart *parts = plan.parts.data() + first;
  add_script_slots(plan, parts, count);
  PlanCommand command{plan_head(plan, parts, count), Shortcut::None, 0, (uint16_t)count, {}};
  CommandHead head = plan.tables->heads[command.head];
  std::string_view word(plan.text + parts[0].at, (size_t)parts[0].len);
  if (head.known && !head.number && word == "if" && is_literal_if(plan, parts, count)) {
    if (!add_if_plans(plan, parts, count, depth, command.ifs)) return command;
    command.shortcut = Shortcut::If;
    return command;
  }
  if (!head.known || head.number || count != 3 || !parts[1].starts_word || !parts[2].starts_word) return command;
  if (word.substr(0, 2) == "::") return command;
  if (head.is_set) {
    std::string_view name(plan.text + parts[1].at, (size_t)parts[1].len);
    if (parts[1].kind != PartKind::Literal || !is_plain_set_name(name) || parts[2].kind == PartKind::DigitCommand)
      return command;
    command.shortcut = Shortcut::Set;
    command.set.variable = add_variable(plan, parts[1], true);
    command.set.value = parts[2].kind == PartKind::Literal ? add_name(plan, plan.names, parts[2]) : -1;
  } else if (is_operator_word(word)) {
    command.shortcut = Shortcut::Operation;
    command.operation.operands = (int32_t)plan.numbers.size();
    for (int k = 0; k < 2; ++k) {
      const PlanPart &operand = parts[1 + k];
      int64_t value = 0;
      if (operand.kind == PartKind::Literal) {
        std::string literal(plan.text + operand.at, (size_t)operand.len);
        if (read_plain_int64(literal.c_str(), &value)) command.operand_known |= (uint8_t)(1u << k);
      }
      plan.numbers.push_back(value);
    }
  }
  return command;
}

// Cuts a script into its draft; null when it cannot have a plan.
std::unique_ptr<PlanDraft> plan_of(const char *script, int32_t len, int depth, BlockTables &tables) {
  auto plan = std::make_unique<PlanDraft>();
  plan->tables = &tables;
  plan->text = script;
  plan->len = len;
  vexaParser parser;
  vexaParserInit(&parser, nullptr);
  parser.text = parser.p = script;
  parser.len = len;
  int32_t first = 0;
  for (;;) {
    int prev = parser.type;
    if (vexaGetToken(&parser) || parser.type == PT_EXPAND) return nullptr;
    switch (parser.type) {
      case PT_EOF:
        return plan;
      case PT_SEP:
        continue;
      case PT_EOL: {
        int32_t count = (int32_t)plan->parts.size() - first;
        if (count > 0) plan->commands.push_back(command_of(*plan, first, count, depth));
        first = (int32_t)plan->parts.size();
        continue;
      }
      default:
        if (!add_part(*plan, parser, prev, depth)) return nullptr;
    }
  }
}

size_t aligned(size_t bytes) { return (bytes + 7) & ~size_t{7}; }

template <typename T>
void copy_array(char *block, size_t at, const std::vector<T> &items) {
  if (!items.empty()) memcpy(block + at, items.data(), items.size() * sizeof(T));
}

// Where the parts of a block go while it is laid out: the arrays a plan's run
// reads (with the outermost plan's text) first, plan after plan; those read
// only by its reports and its handlers' scripts after all of them.
struct BlockCursor {
  size_t hot = 0, cold = 0;
  size_t text_at = 0;  // the outermost plan's text
  const char *source = nullptr;
  size_t hints = 0, var_names = 0, var_text = 0;  // the block's tables
  size_t heads = 0, head_words = 0, head_text = 0;
  size_t take(size_t &end, size_t bytes) {
    size_t from = end;
    end = aligned(end + bytes);
    return from;
  }
};

// Lays draft's plan out at cursor.hot in block, its children's after it; with
// block null, only measures.
void lay_out(const PlanDraft &draft, char *block, BlockCursor &cursor) {
  size_t at = cursor.hot;
  size_t parts = at + sizeof(Plan) + draft.commands.size() * sizeof(PlanCommand);
  cursor.hot = aligned(parts + draft.parts.size() * sizeof(PlanPart));
  size_t pieces = cursor.take(cursor.hot, draft.pieces.size() * sizeof(RefPiece));
  size_t numbers = cursor.take(cursor.hot, draft.numbers.size() * sizeof(int64_t));
  size_t word_plans = cursor.take(cursor.hot, (size_t)draft.word_plans * sizeof(int32_t));
  const BlockTables &tables = *draft.tables;
  if (at == 0) {
    cursor.text_at = cursor.take(cursor.hot, (size_t)draft.len);
    cursor.heads = cursor.take(cursor.hot, tables.heads.size() * sizeof(CommandHead));
    cursor.hints = cursor.take(cursor.hot, tables.var_at.size() * sizeof(vexaVarHint));
    cursor.var_names = cursor.take(cursor.cold, tables.var_at.size() * sizeof(int32_t));
    cursor.var_text = cursor.take(cursor.cold, tables.var_text.size());
    cursor.head_words = cursor.take(cursor.cold, tables.head_at.size() * sizeof(int32_t));
    cursor.head_text = cursor.take(cursor.cold, tables.head_text.size());
  }
  size_t names = cursor.take(cursor.hot, draft.names.size());
  size_t cold = cursor.take(cursor.cold, sizeof(PlanCold));
  size_t scripts = cursor.take(cursor.cold, (size_t)draft.scripts * sizeof(ScriptSlot));
  if (!block) {
    for (const std::unique_ptr<PlanDraft> &child : draft.children) lay_out(*child, nullptr, cursor);
    return;
  }
  auto from_header = [at](size_t where) { return (int32_t)(where - at); };
  Plan *plan = new (block + at) Plan{(int32_t)draft.commands.size(),
                                     from_header(cursor.text_at + (size_t)(draft.text - cursor.source)),
                                     from_header(cursor.hints),
                                     from_header(cursor.heads),
                                     from_header(pieces),
                                     from_header(numbers),
                                     from_header(word_plans),
                                     from_header(names),
                                     from_header(cold)};
  new (block + cold) PlanCold{draft.len,
                              draft.scripts,
                              from_header(cursor.var_names),
                              from_header(cursor.var_text),
                              from_header(cursor.head_words),
                              from_header(cursor.head_text),
                              from_header(scripts)};
  copy_array(block, at + sizeof(Plan), draft.commands);
  copy_array(block, parts, draft.parts);
  copy_array(block, pieces, draft.pieces);
  copy_array(block, numbers, draft.numbers);
  if (at == 0) {
    memcpy(block + cursor.text_at, draft.text, (size_t)draft.len);
    copy_array(block, cursor.heads, tables.heads);
    for (size_t k = 0; k < tables.var_at.size(); ++k) new (&plan->hint((int32_t)k)) vexaVarHint{};
    copy_array(block, cursor.var_names, tables.var_at);
    copy_array(block, cursor.head_words, tables.head_at);
    if (!tables.var_text.empty()) memcpy(block + cursor.var_text, tables.var_text.data(), tables.var_text.size());
    if (!tables.head_text.empty()) memcpy(block + cursor.head_text, tables.head_text.data(), tables.head_text.size());
  }
  if (!draft.names.empty()) memcpy(block + names, draft.names.data(), draft.names.size());
  for (int32_t k = 0; k < draft.scripts; ++k) new (&plan->script(k)) ScriptSlot{};
  // Each child's part or word plan learns where it lies.
  PlanPart *part = reinterpret_cast<PlanPart *>(block + parts);
  int32_t *word_plan = reinterpret_cast<int32_t *>(block + word_plans);
  for (size_t k = 0; k < draft.children.size(); ++k) {
    int32_t of = draft.child_of[k];
    (of >= 0 ? part[of].index : word_plan[-1 - of]) = from_header(cursor.hot);
    lay_out(*draft.children[k], block, cursor);
  }
}

// Ends the script slots of a plan and of its children.
void end_slots(const Plan &plan) {
  for (int32_t k = 0; k < plan.cold().script_count; ++k) plan.script(k).~ScriptSlot();
  const PlanPart *part = plan.parts();
  for (const PlanCommand *command = plan.commands(), *end = command + plan.command_count; command < end; ++command) {
    for (const PlanPart *stop = part + command->count; part < stop; ++part)
      if (part->kind == PartKind::Command && part->index >= 0) end_slots(plan.child(part->index));
    if (command->shortcut != Shortcut::If) continue;
    for (int32_t k = 0; k < if_plan_count(command->count); ++k) end_slots(plan.word_plan(command->ifs.plans + k));
  }
}

void free_plan(const Plan *plan) {
  end_slots(*plan);
  free(const_cast<Plan *>(plan));
}

// The plan of a draft in its own block.
std::shared_ptr<const Plan> plan_block(const PlanDraft &draft) {
  BlockCursor measure;
  measure.source = draft.text;
  lay_out(draft, nullptr, measure);
  char *block = static_cast<char *>(malloc(measure.hot + measure.cold));
  if (!block) throw std::bad_alloc();
  BlockCursor cursor;
  cursor.source = draft.text;
  cursor.cold = measure.hot;
  lay_out(draft, block, cursor);
  return std::shared_ptr<const Plan>(reinterpret_cast<Plan *>(block), free_plan);
}
// Two slots for each set of hashes, so that two scripts run in turn that fall
// in one set both keep their plans.
constexpr int32_t kPlanSets = vexaPlanCache::kSets;
vexaPlanCache &plan_cache = vexa_core_caches.plans;

uint64_t script_hash(const char *text, int32_t len) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ (uint64_t)len;
  int32_t k = 0;
  for (; k + 8 <= len; k += 8) {
    uint64_t chunk;
    memcpy(&chunk, text + k, 8);
    hash = (hash ^ chunk) * 0x100000001B3ull;
    hash ^= hash >> 29;
  }
  for (; k < len; ++k) hash = (hash ^ (unsigned char)text[k]) * 0x100000001B3ull;
  // Every bit of the text reaches the low bits that choose the set.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 33);
}

// Whether a draft and a laid-out plan hold the same commands and parts, their
// nested plans included.
bool same_cut(const PlanDraft &draft, const Plan &plan) {
  if ((int32_t)draft.commands.size() != plan.command_count) return false;
  for (int32_t k = 0; k < plan.command_count; ++k) {
    const PlanCommand &a = draft.commands[(size_t)k], &b = plan.commands()[k];
    if (a.count != b.count || a.shortcut != b.shortcut || a.operand_known != b.operand_known) return false;
  }
  size_t total = 0;
  for (const PlanCommand &command : draft.commands) total += command.count;
  const PlanPart *parts = plan.parts();
  for (size_t k = 0; k < total && k < draft.parts.size(); ++k) {
    const PlanPart &a = draft.parts[k], &b = parts[k];
    if (a.kind != b.kind || a.starts_word != b.starts_word || a.at != b.at || a.len != b.len) return false;
    if (a.kind != PartKind::Command) {
      if (a.index != b.index) return false;
    } else if ((a.index < 0) != (b.index < 0) ||
               (a.index >= 0 && !same_cut(*draft.children[(size_t)a.index], plan.child(b.index)))) {
      return false;
    }
  }
  return true;
}

// Checked builds: a plan found again is the one its text cuts into now.
void check_plan(const Plan &plan) {
  BlockTables tables;
  std::unique_ptr<PlanDraft> draft = plan_of(plan.text(), plan.text_len(), 0, tables);
  VEXA_ASSERT(draft ? same_cut(*draft, plan) : plan.command_count == 0);
}

bool holds(int32_t slot, uint64_t hash, const char *script, int32_t len) {
  const Plan *plan = plan_cache.slots[slot].get();
  return plan && plan_cache.hashes[slot] == hash && plan->text_len() == len && memcmp(plan->text(), script, (size_t)len) == 0;
}

// The plan of a script, or null when the script runs through the parser.
// seen_before: the caller knows the text ran already (its first sight may have
// been forgotten).
std::shared_ptr<const Plan> take_plan(const char *script, int32_t len, bool seen_before) {
  if (!vexaCachesEnabled() || len > kMaxPlannedScript) return nullptr;
  uint64_t hash = script_hash(script, len);
  int32_t set = (int32_t)(hash % kPlanSets);
  std::shared_ptr<const Plan> *ways = plan_cache.slots + 2 * set;
  for (int32_t way = 0; way < 2; ++way) {
    if (!holds(2 * set + way, hash, script, len)) continue;
    plan_cache.recent[set] = (uint8_t)way;
    if (vexaCheckThisHit()) check_plan(*ways[way]);
    return ways[way]->command_count == 0 ? nullptr : ways[way];  // empty: a script without a plan
  }
  uint64_t *seen = plan_cache.seen + 2 * set;
  if (seen[0] != hash && seen[1] != hash && !seen_before) {
    seen[1] = seen[0];  // first sight: parsed as it runs
    seen[0] = hash;
    return nullptr;
  }
  BlockTables tables;
  std::unique_ptr<PlanDraft> draft = plan_of(script, len, 0, tables);
  if (!draft) {
    // Remembered as having none, so that it is not cut again.
    tables = BlockTables{};
    draft = std::make_unique<PlanDraft>();
    draft->tables = &tables;
    draft->text = script;
    draft->len = len;
  }
  std::shared_ptr<const Plan> made = plan_block(*draft);
  int32_t way = plan_cache.recent[set] ^ 1;  // the slot used less lately
  plan_cache.recent[set] = (uint8_t)way;
  ways[way] = std::move(made);
  plan_cache.hashes[2 * set + way] = hash;
  return ways[way]->command_count == 0 ? nullptr : ways[way];
}

__attribute__((noinline)) void take_script_plan(const Plan &plan, const PlanPart &part, ScriptSlot &slot) {
  slot.plan = take_plan(plan.text() + part.at, part.len, true);
  slot.taken = true;
}

// The plan of a literal word's text run as a script, kept in the part's slot;
// null when it has none.
inline const std::shared_ptr<const Plan> &script_plan_of(const Plan &plan, const PlanPart &part) {
  ScriptSlot &slot = plan.script(part.index);
  if (!slot.taken) take_script_plan(plan, part, slot);
  return slot.plan;
}

// The plan of a script that a running handler got as one of its words, a whole
// literal of the plan that called it: kept by that literal's part, so that the
// script is neither hashed nor looked up again. Null for any other script, for
// a word its handler has changed, and for a script without a plan.
const std::shared_ptr<const Plan> *literal_plan(const char *script, int32_t len) {
  const Words *words = running_words;
  if (!words || !words->literal_mask) return nullptr;
  for (int32_t k = 1; k < Words::kLiteralWords; ++k) {
    if (!(words->literal_mask & (1u << k)) || words->v[k] != script) continue;
    const PlanPart *part = words->literal[k];
    const Plan &from = *words->literal_from;
    VEXA_ASSERT(part->index >= 0);  // a whole literal word 1 to 7 has its slot
    if (part->len != len || memcmp(from.text() + part->at, script, (size_t)len) != 0) return nullptr;
    const std::shared_ptr<const Plan> &plan = script_plan_of(from, *part);
    return plan ? &plan : nullptr;
  }
  return nullptr;
}

}  // namespace

namespace {

// A parser standing after a part's text (for reports, which show the text around it).
vexaParser parser_after(const Plan &plan, const PlanPart &part) {
  vexaParser parser;
  vexaParserInit(&parser, nullptr);
  parser.text = plan.text();
  parser.p = parser.text + part.at + part.len;
  parser.len = plan.text_len() - part.at - part.len;
  parser.start = parser.text + part.at;
  parser.end = parser.start + part.len - 1;
  parser.type = PT_VAR;
  return parser;
}

int eval_plan(vexaInterp *interp, const Plan &plan);

bool is_lone_shortcut(const Plan &plan) {
  return plan.command_count == 1 && plan.commands()[0].shortcut != Shortcut::None;
}

// The word text of one part: a heap block in text, or the len characters at
// view; with lent set, word 1 shows a variable's value instead.
struct PartText {
  const char *view = nullptr;
  char *text = nullptr;
  size_t len = 0;
  bool from_command = false;
  bool lent = false;
  vexaVar *source = nullptr;  // a variable (no link) whose own value view shows
  bool answered = false;      // a lone operation's bracket: its integer answer is known
  int64_t answer = 0;
};

// A lone operation's integer answer, when it gave one without a handler.
struct Answer {
  bool known = false;
  int64_t value = 0;
};

// A variable of a plan (see vexaGetVarHinted), its name read only when the
// hint does not tell where it is.
inline vexaVar *plan_variable(vexaInterp *interp, const Plan &plan, int32_t k) {
  vexaVarHint &hint = plan.hint(k);
  if (vexaVar *var = vexaHintedRead(interp, hint)) return var;
  return vexaGetVarHintedSlowly(interp, plan.var_name(k), hint);
}

// vexaReadVarText of a plan's variable, its name read only by the slow way.
inline int read_plan_variable(vexaInterp *interp, const Plan &plan, int32_t k, vexaVar *var, char **out,
                              const char **view) {
  if (!vexaReadsAsValue(var)) return vexaReadVarTextSlowly(interp, var, plan.var_name(k), out, view);
  *view = var->val ? var->val : "";
  return VEXA_OK;
}

// Substitutes a reference cut into pieces as vexaSubstDeref substitutes its
// text: the pieces give a name, and the reference shows that name's value.
// Kept out of run_part, whose registers every part would otherwise pay for.
__attribute__((noinline)) int run_reference(vexaInterp *interp, const Plan &plan, const PlanPart &part, PartText *out) {
  // The name is built in place while it is short, as it nearly always is; whole
  // tells whether the reference takes it whole as one variable name, checked
  // as the name is built.
  const bool *name_chars = vexa_ref_name_chars.of;
  vexaShortText<48> name;
  bool whole = true;
  const char *view = nullptr;
  bool found = true;
  const char *names = plan.names();
  for (const RefPiece *piece = plan.pieces() + part.index; found; ++piece) {
    const char *text = names + piece->at;
    if (!piece->is_variable) {
      whole = whole && piece->name_chars;
      name.append(text, (size_t)piece->len);
    } else if ((found = vexaReadRefName(interp, text, &view))) {
      for (const char *p = view; *p; ++p) {  // copied and checked in one pass
        whole = whole && name_chars[(uint8_t)*p];
        name.put(*p);
      }
    }
    if (piece->last) break;
  }
  char *built = name.text();
  if (found && whole && name.size() > 0 && built[0] != '{') {
    found = vexaReadRefName(interp, built, &out->view);
    if (found) out->len = strlen(out->view);
  } else if (found) {
    out->text = vexaDerefName(interp, built);
    found = out->text != nullptr;
  }
  if (found) return VEXA_OK;
  std::string ref(plan.text() + part.at, (size_t)part.len);
  return report_missing_reference(interp, ref.c_str(), kNoReference);
}

// Fills *out for one part; the status is that of the substitution (VEXA_OK when
// a bracketed command was accepted). words: those collected so far, or null
// when the part's word is never lent. Kept out of eval_plan, whose frame every
// nested evaluation stacks.
__attribute__((noinline)) int run_part(vexaInterp *interp, const Plan &plan, const PlanPart &part, Words *words,
                                       PartText *out) {
  const char **view = &out->view;
  char **text = &out->text;
  size_t *len = &out->len;
  const char *at = plan.text() + part.at;
  *len = (size_t)part.len;
  switch (part.kind) {
    case PartKind::Literal:
      *view = at;
      return VEXA_OK;
    case PartKind::Variable: {
      vexaVar *var = plan_variable(interp, plan, part.index);
      if (!var) {
        const char *name = plan.var_name(part.index);
        return report_missing_variable(interp, parser_after(plan, part), at - 1, name, kNoVariable);
      }
      int status = read_plan_variable(interp, plan, part.index, var, text, view);
      if (status != VEXA_OK || !*view) return status;
      if (words && part.starts_word && words->n == 1) {
        if (vexaVar *owner = vexaLendableOwner(var, *view)) {
          words->lend(owner->val, owner);
          out->lent = true;
          return VEXA_OK;
        }
      }
      bool measured = var->value_stamp && !var->parent;
      *len = measured ? var->val_len : strlen(*view);
      if (!var->parent) out->source = var;
      return VEXA_OK;
    }
    case PartKind::Reference: {
      if (words) words->settle_lent();
      // Nested references past the limit are refused by the substitution itself.
      if (part.index >= 0 && vexaLimits.ref_nesting >= 2) return run_reference(interp, plan, part, out);
      vexaParser parser = parser_after(plan, part);
      return substitute_variable(interp, parser, at, *len, 0, text, view, nullptr);
    }
    case PartKind::DigitCommand:
      if (words) words->settle_lent();
      vexaSetResult(interp, at, (int32_t)*len);
      *view = at;
      return VEXA_OK;
    case PartKind::Command: {
      if (words) words->settle_lent();
      int status = VEXA_OK;
      Answer answer;
      if (part.index >= 0)
        status = run_plan(interp, plan.child(part.index), &answer);
      else if (*len > 0)
        status = eval_text(interp, at, (int32_t)*len, 0, 0);
      if (status != VEXA_OK && status != VEXA_RETURN && status != VEXA_BREAK) return status;
      interp->last_code = status;
      *view = vexaResultText(interp);
      *len = strlen(*view);
      out->from_command = true;
      out->answered = answer.known;
      out->answer = answer.value;
      return VEXA_OK;
    }
  }
  return VEXA_OK;
}

// A word's text kept by a shortcut while the words after it are substituted.
struct HeldWord {
  enum class Number : uint8_t { Unknown, Plain, Not };  // the text as read_plain_int64 reads it
  char inline_text[32];
  char *heap = nullptr;
  const char *text = inline_text;  // NUL-ended unless it shows a literal of the plan
  size_t len = 0;
  Number number = Number::Unknown;
  int64_t int_value = 0;  // Plain: the integer
  HeldWord() = default;
  HeldWord(const HeldWord &) = delete;
  HeldWord &operator=(const HeldWord &) = delete;
  ~HeldWord() {
    if (heap) free(heap);
  }
  // Takes got's text: a heap block as it is; a view where it stands when
  // nothing runs before the word is used (in_place), else copied.
  void take(const PartText &got, bool in_place) {
    if (got.text) {
      text = heap = got.text;
      len = strlen(heap);
      return;
    }
    len = got.len;
    if (in_place) {
      text = got.view;
    } else if (len < sizeof inline_text) {
      memcpy(inline_text, got.view, len);
      inline_text[len] = 0;
    } else {
      text = heap = vexaCopyText(got.view, len);
    }
  }
  void push_to(Words &words) {
    if (!heap) return words.push_copy(text, len);
    words.push(heap);
    heap = nullptr;
  }
};

// Remembers value as var's text read as a plain integer, for the text's stamp.
void remember_int(vexaVar *var, int64_t value) {
  var->int_stamp = var->value_stamp;
  var->int_value = value;
}

// A variable's value read as a plain integer, remembered with its stamp (a
// value read for the first time is stamped).
bool plain_int_of(vexaVar *var, int64_t *value) {
  if (var->value_stamp && var->int_stamp == var->value_stamp) {
    *value = var->int_value;
    if (vexaCheckThisHit()) VEXA_ASSERT(read_plain_int64(var->val, value) && *value == var->int_value);
    return true;
  }
  if (!var->val || !read_plain_int64(var->val, value)) return false;
  vexaStampOf(var);
  remember_int(var, *value);
  return true;
}

// Substitutes operand k (0 or 1) of an operation as eval_plan would (never
// lent: an operator is no list reader), with its integer where that is known
// without reading the text again.
int hold_operand(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, int k,
                 HeldWord &held) {
  using Number = HeldWord::Number;
  const PlanPart &part = parts[1 + k];
  if (part.kind == PartKind::Literal) {  // the plan's text outlives the call
    held.text = plan.text() + part.at;
    held.len = (size_t)part.len;
    held.number = command.operand_known & (1u << k) ? Number::Plain : Number::Not;
    held.int_value = plan.numbers()[command.operation.operands + k];
    return VEXA_OK;
  }
  PartText got;
  int status = run_part(interp, plan, part, nullptr, &got);
  if (status != VEXA_OK) return status;
  // The first operand's text is kept where it stands only when the second
  // cannot change it: a literal, or a variable read after a plain variable.
  PartKind next = k == 0 ? parts[2].kind : PartKind::Literal;
  bool undisturbed = next == PartKind::Literal || (next == PartKind::Variable && got.source);
  held.take(got, undisturbed && part.kind != PartKind::DigitCommand);
  if (got.answered) {
    held.number = Number::Plain;
    held.int_value = got.answer;
  } else if (got.source) {
    held.number = plain_int_of(got.source, &held.int_value) ? Number::Plain : Number::Not;
  }
  return status;
}

bool int_of(const HeldWord &held, int64_t *value) {
  if (held.number == HeldWord::Number::Unknown) return read_plain_int64(held.text, value);
  *value = held.int_value;
  return held.number == HeldWord::Number::Plain;
}

// The general call of a shortcut's command with the words substituted so far.
int call_in_full(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts,
                 HeldWord &second, HeldWord &third, int32_t value_tag, bool &done) {
  Words words;
  words.push_copy(plan.text() + parts[0].at, (size_t)parts[0].len);
  second.push_to(words);
  third.push_to(words);
  return run_command(interp, words, value_tag, done, plan.head(command));
}

int run_operation(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts,
                  bool &done, Answer *answer) {
  HeldWord first, second;
  int status = hold_operand(interp, plan, command, parts, 0, first);
  if (status == VEXA_OK) status = hold_operand(interp, plan, command, parts, 1, second);
  if (status != VEXA_OK) {
    done = true;
    return status;
  }
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  int64_t a, b, value;
  if (!cmd || !int_of(first, &a) || !int_of(second, &b) || !vexaOperate(vexaCmdOperation(cmd), a, b, &value))
    return call_in_full(interp, plan, command, parts, first, second, 0, done);
  interp->exec_count++;
  interp->result_type = 0;
  vexaSetIntResult(interp, value);
  if (answer) *answer = Answer{true, value};
  return VEXA_OK;
}

// The variable set stores into (see vexaFindVarHinted), its name read only when
// the hint does not tell where it is.
inline vexaVar *stored_variable(vexaInterp *interp, const Plan &plan, int32_t k) {
  vexaVarHint &hint = plan.hint(k);
  return vexaHintHolds(interp->callframe, hint) ? hint.var : vexaFindVarHinted(interp, plan.var_name(k), hint);
}

int run_set(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done) {
  HeldWord name, value;
  int32_t value_tag = 0;
  Answer answer;
  if (command.set.value >= 0) {
    value.text = plan.names() + command.set.value;
    value.len = (size_t)parts[2].len;
  } else {
    // The value is stored from where it stands, without a copy of its own.
    PartText got;
    int status = run_part(interp, plan, parts[2], nullptr, &got);
    if (status != VEXA_OK) {
      done = true;
      return status;
    }
    value.heap = got.text;
    value.text = got.text ? got.text : got.view;
    value.len = got.text ? strlen(got.text) : got.len;
    if (got.from_command) value_tag = interp->result_type;
    answer = Answer{got.answered, got.answer};
  }
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  vexaVar *var = cmd && (cmd->traits & VEXA_CMD_SET) && value_tag != VAR_DICTIONARY
                     ? stored_variable(interp, plan, command.set.variable)
                     : nullptr;
  if (!var || !vexaIsTextVar(var)) {
    name.text = plan.text() + parts[1].at;  // the plan's text outlives the call
    name.len = (size_t)parts[1].len;
    return call_in_full(interp, plan, command, parts, name, value, value_tag, done);
  }
  interp->exec_count++;
  interp->result_type = value_tag;
  int status = vexaSetTextVar(interp, var, value.text);
  done = status != VEXA_OK;
  if (answer.known && var->value_stamp) remember_int(var, answer.value);  // its digits are the value now
  return status;
}

// Runs a literal word's plan as vexaEval runs the word's text.
int run_script_plan(vexaInterp *interp, const Plan &plan, Answer *answer = nullptr) {
  try {
    return run_plan(interp, plan, answer);
  } catch (const std::bad_alloc &) {
    return vexaMemoryError(interp, "eval");
  }
}

// What the handler of "if" does with a true or false condition, on the plans
// of its words (conditions as commands, their result read as a real number).
int run_if_plans(vexaInterp *interp, const Plan &cond, const Plan &body, const Plan *otherwise) {
  Answer answer;  // an operation's integer, the number its result shows
  int status = run_script_plan(interp, cond, &answer);  // clears the result first: an empty condition leaves it empty
  bool truth = answer.known ? answer.value != 0 : real_text_is_true(vexaResultText(interp));
  if (status != VEXA_OK) return status;
  if (truth) return run_script_plan(interp, body);
  return otherwise ? run_script_plan(interp, *otherwise) : VEXA_OK;
}

// Runs a command of literal words through its handler, as eval_plan would.
__attribute__((noinline)) int run_literal_command(vexaInterp *interp, const Plan &plan, const PlanPart *parts,
                                                  const PlanCommand &command, bool &done) {
  Words words;
  words.literal_from = &plan;
  for (int32_t k = 0; k < command.count; ++k) {
    words.push_copy(plan.text() + parts[k].at, (size_t)parts[k].len);
    words.mark_literal(&parts[k]);
  }
  return run_command(interp, words, 0, done, plan.head(command));
}

int run_if(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done) {
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  if (!cmd || !(cmd->traits & VEXA_CMD_IF) || !opt_flow_eval)
    return run_literal_command(interp, plan, parts, command, done);
  const Plan &cond = plan.word_plan(command.ifs.plans), &body = plan.word_plan(command.ifs.plans + 1);
  const Plan *otherwise = command.count == 5 ? &plan.word_plan(command.ifs.plans + 2) : nullptr;
  interp->exec_count++;
  interp->result_type = 0;
  int status;
  {
    CallDepthGuard depth;  // as while the handler runs
    status = run_if_plans(interp, cond, body, otherwise);
  }
  if (status == VEXA_OK) return status;
  done = true;
  return status == VEXA_RETURN ? (_call_depth > 0 ? VEXA_RETURN : VEXA_OK) : status;
}

__attribute__((noinline)) int run_shortcut(vexaInterp *interp, const Plan &plan, const PlanCommand &command,
                                           const PlanPart *parts, bool &done, Answer *answer = nullptr) {
  switch (command.shortcut) {
    case Shortcut::Set:
      return run_set(interp, plan, command, parts, done);
    case Shortcut::If:
      return run_if(interp, plan, command, parts, done);
    default:
      return run_operation(interp, plan, command, parts, done, answer);
  }
}

// vexaSetResult(interp, "", 0), done in place in the frequent case.
inline void clear_result(vexaInterp *interp) {
  if (interp->result && interp->result_cap <= 4096 && vexaMirrorShownBy != interp) {
    interp->result[0] = 0;
    interp->result_len = 0;
    return;
  }
  vexaSetResult(interp, "", 0);
}

// Runs a plan of one command with a shortcut as eval_plan would run it.
__attribute__((noinline)) int run_lone_shortcut(vexaInterp *interp, const Plan &plan, Answer *answer) {
  clear_result(interp);
  DepthGuard nesting(interp);
  if (nesting.too_deep()) return VEXA_ERROR;
  bool done = false;
  return run_shortcut(interp, plan, plan.commands()[0], plan.parts(), done, answer);
}

// Runs a plan; one lone command with a shortcut without the general loop (an
// operation's integer answer then goes to answer, when given).
__attribute__((always_inline)) inline int run_plan(vexaInterp *interp, const Plan &plan, Answer *answer) {
  return is_lone_shortcut(plan) && !commands_watched(interp) ? run_lone_shortcut(interp, plan, answer)
                                                             : eval_plan(interp, plan);
}

// A command of one word made by one substitution ("{$flag}", "{${${st}.on}}"):
// when the word is a number, which shows itself as run_command would show it,
// its result is set without collecting words. False (*status VEXA_OK) when the
// word must run as a command; *got then holds its text.
bool run_number_word(vexaInterp *interp, const Plan &plan, const PlanPart &part, PartText &got, int &status) {
  status = run_part(interp, plan, part, nullptr, &got);
  if (status != VEXA_OK) return true;
  const char *word = got.text ? got.text : got.view;
  size_t len = got.text ? strlen(got.text) : got.len;
  // The word may lie in the result itself: it is set from a copy, as from the words.
  char copy[32];
  if (len >= sizeof copy || !is_number_word(word)) return false;
  memcpy(copy, word, len + 1);
  vexaSetResult(interp, copy, 0);
  free(got.text);
  return true;
}

// A substituted part as a new word: its heap text taken over, or its view copied.
inline void push_word(Words &words, const PartText &got) {
  if (got.text)
    words.push(got.text);
  else
    words.push_copy(got.view, got.len);
}

// Whether a command is one word made by one substitution whose text ends with a NUL.
inline bool is_lone_substitution(const PlanPart *parts, const PlanCommand &command) {
  if (command.count != 1) return false;
  PartKind kind = parts[0].kind;
  return kind == PartKind::Variable || kind == PartKind::Reference || kind == PartKind::Command;
}

// Runs a plan as eval_text runs its text.
__attribute__((noinline)) int eval_plan(vexaInterp *interp, const Plan &plan) {
  clear_result(interp);
  DepthGuard nesting(interp);
  if (nesting.too_deep()) return VEXA_ERROR;
  Words words;
  words.literal_from = &plan;
  PartText got;
  int status = VEXA_OK;
  bool done = false;
  const char *text = plan.text();
  const CommandHead *heads = plan.heads();
  const PlanPart *next = plan.parts();
  for (const PlanCommand *command = plan.commands(), *end = command + plan.command_count; command < end; ++command) {
    const PlanPart *parts = next;
    next += command->count;
    if (command->shortcut != Shortcut::None && !commands_watched(interp)) {
      status = run_shortcut(interp, plan, *command, parts, done);
      if (done) return status;
      continue;
    }
    int32_t value_tag = 0;
    const PlanPart *part = parts, *stop = next;
    if (is_lone_substitution(parts, *command)) {
      got = PartText{};
      if (run_number_word(interp, plan, *part, got, status)) {
        if (status != VEXA_OK) return status;
        continue;
      }
      push_word(words, got);
      part = stop;  // its one word is collected
    }
    for (; part < stop; ++part) {
      if (part->kind == PartKind::Literal && part->starts_word) {  // most parts: a whole word as written
        words.push_copy(text + part->at, (size_t)part->len);
        words.mark_literal(part);
        if (words.n == 3) value_tag = 0;
        continue;
      }
      got = PartText{};
      status = run_part(interp, plan, *part, &words, &got);
      if (status != VEXA_OK) return status;
      if (got.lent) continue;
      if (part->starts_word) {
        push_word(words, got);
        if (words.n == 3) value_tag = got.from_command ? interp->result_type : 0;
      } else {
        if (got.text) {
          words.append_to_last(got.text, strlen(got.text));
          free(got.text);
        } else {
          words.append_to_last(got.view, got.len);
        }
        if (words.n == 3) value_tag = 0;
      }
    }
    status = run_command(interp, words, value_tag, done, heads[command->head]);
    words.clear();
    if (done) return status;
  }
  return status;
}

// Evaluates len characters of a script with the parser (bracketed commands are not copied).
__attribute__((noinline)) int parse_and_eval(vexaInterp *interp, const char *script, int32_t len,
                                             int16_t subst_only, int16_t keep_vars) {
  vexaSetResult(interp, "", 0);
  DepthGuard nesting(interp);
  if (nesting.too_deep()) return VEXA_ERROR;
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
        words.push_copy("", 0);  // an empty word that the quoted text joins
        continue;
      }
      expand = true;
      parser.type = PT_SEP;
      continue;
    }
    if (type == PT_EOF) return status;
    size_t len = parser.end >= parser.start ? (size_t)(parser.end - parser.start + 1) : 0;
    // The token's word text: a heap block in text, or else the len characters at
    // view, copied into the words at once (nothing runs between).
    char *text = nullptr;
    const char *view = nullptr;
    bool from_command = false;
    switch (type) {
      case PT_VAR: {
        // Word 1 made of one variable's long value may be lent instead of copied.
        vexaVar *source = nullptr;
        bool may_lend = words.n == 1 && (prev == PT_SEP || prev == PT_EOL) && !expand && !subst_only;
        if (parser.is_subscript || (len > 0 && (parser.start[0] == '$' || parser.start[0] == '{'))) words.settle_lent();
        status = substitute_variable(interp, parser, parser.start, len, keep_vars, &text, &view,
                                     may_lend ? &source : nullptr);
        if (status != VEXA_OK) return status;
        if (vexaVar *owner = source ? vexaLendableOwner(source, view) : nullptr) {
          words.lend(owner->val, owner);
          continue;
        }
        if (view) len = strlen(view);
        break;
      }
      case PT_CMD:
        words.settle_lent();
        if (len > 0 && parser.start[0] >= '0' && parser.start[0] <= '9') {
          vexaSetResult(interp, parser.start, (int32_t)len);
          view = parser.start;
          status = VEXA_OK;
        } else {
          status = len > 0 ? eval_text(interp, parser.start, (int32_t)len, 0, 0) : VEXA_OK;
          if (status != VEXA_OK && status != VEXA_RETURN && status != VEXA_BREAK) return status;
          interp->last_code = status;
          view = vexaResultText(interp);
          len = strlen(view);
          from_command = true;
        }
        break;
      case PT_SEP:
        continue;
      case PT_EOL:
        break;
      default:
        view = parser.start;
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
        if (!text) text = vexaCopyText(view, len);
        expand_word(interp, words, text);
        free(text);
        continue;
      }
      expand = false;
      if (text)
        words.push(text);
      else
        words.push_copy(view, len);
      if (words.n == 3) value_tag = from_command ? interp->result_type : 0;
    } else {
      if (words.n == 0) {
        if (text)
          words.push(text);
        else
          words.push_copy(view, len);
      } else if (text) {
        words.append_to_last(text, strlen(text));
        free(text);
      } else {
        words.append_to_last(view, len);
      }
      if (words.n == 3) value_tag = 0;
    }
  }
}

// Evaluates len characters of a script in place: by its plan when it has one.
// Neither way's frame stays on the stack while the other runs.
int eval_text(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars) {
  if (!subst_only && !keep_vars) {
    std::shared_ptr<const Plan> plan = take_plan(script, len);
    if (plan) return run_plan(interp, *plan);
  }
  return parse_and_eval(interp, script, len, subst_only, keep_vars);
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
  console_set_attr(CONSOLE_PLAIN);
  if (argc >= 2 && argv[argc - 1] && (strcmp(argv[argc - 1], "/?") == 0 || str_icmp(argv[argc - 1], "--help") == 0)) {
    char help_word[] = "help";
    char *help_words[] = {help_word, argv[0], nullptr};
    return vexa_hooks.show_help ? vexa_hooks.show_help(interp, 2, help_words, nullptr) : VEXA_OK;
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
