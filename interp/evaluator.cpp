// The token evaluator: assembles tokens into argument words, substitutes
// variables and bracketed commands, expands "{*}", finds each command and calls
// its handler; a script seen again runs by its plan instead (plans.cpp). Also
// the interpreter record, its result, word joining and the wrong-args report.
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
#include "interp/evaluation.h"
#include "interp/evaluator.h"
#include "interp/hooks.h"
#include "interp/lifecycle.h"
#include "interp/list_cache.h"
#include "interp/nesting_limits.h"
#include "interp/options.h"
#include "interp/plans.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/process.h"

vexaInterp *_pglobal_interp = nullptr;
int32_t _call_depth = 0;

using namespace evaluation;

namespace evaluation {

ArenaPool arena_pool;
// The words of the command whose handler runs now (null outside handlers).
const Words *running_words = nullptr;

}  // namespace evaluation

namespace evaluation {


const char *const status_names[] = {"ok", "error", "return", "break", "continue", "exit", "stop", "goto", "defined"};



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
      // Held: an element's member read may run out of memory and throw.
      std::unique_ptr<char, void (*)(void *)> name(vexaCopyText(text + dollars - 1, len - (dollars - 1)), free);
      char *value = nullptr;
      int failed = evalResolveArray(interp, &parser, name.get(), &value);
      name.reset();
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
  if (parser.is_subscript) {
    vexaShortText<64> name;  // held, as above
    name.append(text, len);
    if (vexaReadElement(interp, &parser, name.text(), out, view))
      return report_missing_reference(interp, name.text(), kNoElementReference);
    if (!*out && !(view && *view)) *out = vexaCopyText("");
    return VEXA_OK;
  }
  char *name = vexaCopyText(text, len);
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

}  // namespace evaluation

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

namespace evaluation {

// Kept apart from call_command, whose frame every nested evaluation stacks.
__attribute__((noinline)) bool answer_plain_operation(vexaInterp *interp, const vexaCmd *cmd, char **argv) {
  return vexaAnswerPlainOperation(interp, cmd, argv);
}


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
  int status;
  if (argc == 3 && !words.lender && vexaCmdOperation(cmd) >= 0 && answer_plain_operation(interp, cmd, argv)) {
    status = VEXA_OK;
  } else {
    const Words *outer = running_words;
    running_words = &words;
    status = vexaCallHandler(interp, handler, argc, argv, privdata);
    running_words = outer;
  }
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

}  // namespace evaluation

vexaCmd *vexaFindCommandWord(vexaInterp *interp, const char *name) {
  return find_command(interp, name, command_hash(name));
}

namespace evaluation {

// The command of a word; a known head keeps what it found while no command
// table changes.
vexaCmd *find_head_again(vexaInterp *interp, const char *word, const CommandHead &head) {
  vexaCmd *cmd = find_command(interp, word, command_hash(word));
  if (!head.known) return cmd;
  if (cmd && vexaCachesEnabled()) {
    head.found_in = interp;
    head.found_under = vexaCommandTableChanges;
    head.found = cmd;
  }
  return cmd;
}


// Runs one complete command; sets *done when the evaluation must end. head
// describes the command word when the caller knows it already.
int run_command(vexaInterp *interp, Words &words, int32_t value_tag, bool &done, const CommandHead &head) {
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

}  // namespace evaluation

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

namespace evaluation {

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

}  // namespace evaluation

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

int vexaEvalHeld(vexaInterp *interp, vexaHeldScript &script, vexaIntAnswer *answer) {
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
    if (script.plan) return run_plan(interp, *static_cast<const Plan *>(script.plan.get()), answer);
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

namespace evaluation {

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
  vexaBracketScope brackets(&parser);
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
    vexaVar *shown = nullptr;  // the variable whose own value view shows
    bool from_command = false;
    switch (type) {
      case PT_VAR: {
        // Word 1 made of one variable's long value may be lent instead of copied.
        bool may_lend = words.n == 1 && (prev == PT_SEP || prev == PT_EOL) && !expand && !subst_only;
        if (parser.is_subscript || (len > 0 && (parser.start[0] == '$' || parser.start[0] == '{'))) words.settle_lent();
        status = substitute_variable(interp, parser, parser.start, len, keep_vars, &text, &view, &shown);
        if (status != VEXA_OK) return status;
        if (shown && (text || view != shown->val)) shown = nullptr;
        if (vexaVar *owner = may_lend && shown ? vexaLendableOwner(shown, view) : nullptr) {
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
      if (shown) words.mark_value_of(shown);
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

}  // namespace evaluation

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
