// What the token evaluator (evaluator.cpp) and the plans (plans.cpp) share:
// the words of the command being collected, the guards of an evaluation, what
// is known of a command word, and the ways into the token evaluator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "interp/errors.h"
#include "interp/list_cache.h"
#include "interp/nesting_limits.h"
#include "interp/options.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"

struct vexaPlan;

namespace evaluation {

using Plan = vexaPlan;
struct PlanPart;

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
extern ArenaPool arena_pool;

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
  // Where words 1 to 7 came from, for the forms kept of their texts (see
  // list_cache.h): a whole literal of a plan, by the part it is (all of the
  // plan literal_from, set by whoever runs it; a form found through it is
  // checked against the word's text), or the whole value of a variable under
  // the value stamp it had. given: that word's text then, so that a word its
  // handler replaced has no stamp.
  static constexpr int32_t kLiteralWords = 8;
  const PlanPart *literal[kLiteralWords];
  uint64_t stamp[kLiteralWords];
  const char *given[kLiteralWords];
  const Plan *literal_from = nullptr;
  uint32_t literal_mask = 0;
  uint32_t stamp_mask = 0;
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
    stamp_mask = 0;
  }
  // The word just pushed is the whole text of part, a literal of literal_from
  // (one that stays whole has a script slot, see PlanPart).
  void mark_literal(const PlanPart *part) {
    int32_t k = n - 1;
    if (k <= 0 || k >= kLiteralWords) return;
    literal[k] = part;
    literal_mask |= 1u << k;
  }
  // The word just pushed is the whole text of a value under value_stamp (none: 0).
  void mark_stamp(uint64_t value_stamp) {
    int32_t k = n - 1;
    if (k <= 0 || k >= kLiteralWords || !value_stamp) return;
    stamp[k] = value_stamp;
    given[k] = v[k];
    stamp_mask |= 1u << k;
  }
  // The word just pushed is the whole value of var (or of a link's target) as
  // just read: it keeps the value's stamp when the value is long enough to have
  // forms.
  void mark_value_of(vexaVar *var) { mark_stamp(vexaListStampOf(var)); }
  // Word 1 shows the value of var (a plain variable) until settle_lent copies it.
  void lend(const char *value, vexaVar *var) {
    push(const_cast<char *>(value));
    lender = var;
    mark_value_of(var);
  }
  // Word 1 becomes a copy of the lent value: anything that may run a script or
  // change the variable comes after this. The copy keeps the value's stamp.
  void settle_lent() {
    if (!lender) return;
    all_in_arena = false;
    // Nothing ran since the lending: a stamped lender still knows the length.
    bool measured = lender->value_stamp && !lender->parent;
    size_t len = measured ? lender->val_len : strlen(v[1]);
    if (measured && vexaCheckThisHit()) VEXA_ASSERT(len == strlen(v[1]));
    v[1] = vexaCopyText(v[1], len);  // may throw: the word stays lent until copied
    given[1] = v[1];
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
    if (n - 1 < kLiteralWords) {
      literal_mask &= ~(1u << (n - 1));
      stamp_mask &= ~(1u << (n - 1));
    }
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

// Reports a missing variable (with the script around token when printed): VEXA_ERROR.
int report_missing_variable(vexaInterp *interp, const vexaParser &parser, const char *token, const char *name,
                            long number);
int report_missing_reference(vexaInterp *interp, const char *name, long number);
// Turns a variable token into its word text in *out; VEXA_OK or VEXA_ERROR.
// A plain variable's value may come back as a view instead; with source given,
// *source gets the variable whose own value the view shows.
int substitute_variable(vexaInterp *interp, vexaParser &parser, const char *text, size_t len, int16_t keep_vars,
                        char **out, const char **view, vexaVar **source);

// Whether hooks watch every command as it runs (a trace, the stack trace,
// single steps): the plan's shortcuts then stand aside.
inline bool commands_watched(const vexaInterp *interp) { return interp->trace_on || opt_stacktrace || single_step; }

// The words of the command whose handler runs now (null outside handlers).
extern const Words *running_words;

// The list form kept with part, a whole literal of plan, for word, a handler's
// word noted as that literal: null while caches are off, for a short literal,
// or when word no longer shows the literal's text.
const vexaListFormHold &literal_list_form(const Plan &plan, const PlanPart &part, const char *word);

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

CommandHead head_of(const char *word);
// The command of a word found anew, kept in head when it is known.
vexaCmd *find_head_again(vexaInterp *interp, const char *word, const CommandHead &head);

// Whether head's record is still the command of its word.
inline bool head_holds(const vexaInterp *interp, const CommandHead &head) {
  return head.found_under == vexaCommandTableChanges && head.found_in == interp;
}

inline vexaCmd *find_head(vexaInterp *interp, const char *word, const CommandHead &head) {
  if (!head_holds(interp, head)) return find_head_again(interp, word, head);
  if (vexaCheckThisHit()) VEXA_ASSERT(head.found == vexaGetCommand(interp, word));
  return head.found;
}

bool is_number_word(const char *word);

// Runs one complete command; sets *done when the evaluation must end. head
// describes the command word when the caller knows it already.
int run_command(vexaInterp *interp, Words &words, int32_t value_tag, bool &done, const CommandHead &head = {});

// Evaluates len characters of a script with the parser.
int parse_and_eval(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars);
// Evaluates len characters of a script in place: by its plan when it has one.
int eval_text(vexaInterp *interp, const char *script, int32_t len, int16_t subst_only, int16_t keep_vars);

// vexaSetResult(interp, "", 0), done in place in the frequent case.
inline void clear_result(vexaInterp *interp) {
  if (interp->result && interp->result_cap <= 4096 && vexaMirrorShownBy != interp) {
    interp->result[0] = 0;
    interp->result_len = 0;
    return;
  }
  vexaSetResult(interp, "", 0);
}

}  // namespace evaluation
