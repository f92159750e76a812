// Conditionals (if, ?, switch, on), loops (while, for, do, foreach, loop, floop)
// and loop control (break, continue). A condition runs as a command and its result
// text decides, by a truth rule of each command's own; with the option
// "expression" on it goes to the expression engine instead.
#include "commands/language/control_flow.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands/system/option_commands.h"
#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/wildcard.h"
#include "interp/errors.h"
#include "interp/evaluator.h"
#include "interp/expression.h"
#include "interp/list_cache.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

bool expression_mode() { return opt_flow_eval == 0; }

// A heap text released when it goes out of scope (null: none).
struct OwnedText {
  char *text = nullptr;
  OwnedText() = default;
  OwnedText(const OwnedText &) = delete;
  OwnedText &operator=(const OwnedText &) = delete;
  ~OwnedText() { free(text); }
};


int run(vexaInterp *interp, const char *script) { return vexaEval(interp, script, 0, 0, nullptr); }
int run(vexaInterp *interp, vexaHeldScript &script) { return vexaEvalHeld(interp, script); }

// Runs a condition as a command. An empty condition leaves an empty result, not
// the result of whatever ran before it.
int run_condition(vexaInterp *interp, const char *cond) {
  vexaSetResult(interp, "", 0);
  return run(interp, cond);
}
int run_condition(vexaInterp *interp, vexaHeldScript &cond, vexaIntAnswer *answer = nullptr) {
  if (!cond.plan) vexaSetResult(interp, "", 0);  // a plan's run clears it first
  return vexaEvalHeld(interp, cond, answer);
}

// The expression engine on a condition: its status, and its value as a new text
// in *value (null when it gave none). The engine also leaves its status in
// last_code.
int run_engine(vexaInterp *interp, const char *text, char **value) {
  *value = nullptr;
  return vexaExprEvaluate(interp, text, value);
}

// The truth rules: the text read as a real number (if, ?) or as an integer (for,
// do, while in expression mode) is not 0; a missing text is false.
bool real_is_true(const char *text) { return text && real_text_is_true(text); }
bool int_is_true(const char *text) { return text && read_int64(text) != 0; }

// while's rule in eval mode: false for "" and for texts made only of "+", "-",
// "." and "0"; any other text, letters included, is true.
bool is_zero_string(const char *text) {
  if (!text) return true;
  for (; *text; ++text)
    if (!strchr("+-.0", *text)) return false;
  return true;
}

// A loop body's status: 0 and 4 go on to the next pass (true); 3 ends the loop
// with 0; anything else ends it with that status.
bool body_goes_on(int status, int *loop_status) {
  if (status == VEXA_OK || status == VEXA_CONTINUE) return true;
  *loop_status = status == VEXA_BREAK ? VEXA_OK : status;
  return false;
}

// ---- if ----

// Expression mode's first condition is edited in place: blanks, tabs and line ends
// around it go, and every line end inside it is deleted.
void trim_condition(char *text) {
  const char *p = text;
  while (*p && strchr(" \t\r\n", *p)) ++p;
  char *w = text;
  for (; *p; ++p)
    if (*p != '\r' && *p != '\n') *w++ = *p;
  *w = 0;
  while (w > text && (w[-1] == ' ' || w[-1] == '\t')) *--w = 0;
}

int if_first_condition(vexaInterp *interp, char *cond, bool *truth) {
  *truth = false;
  if (!expression_mode()) {
    int status = run_condition(interp, cond);
    *truth = real_is_true(vexaResultText(interp));
    return status;
  }
  trim_condition(cond);
  if (!*cond) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  int status = vexaEval(interp, cond, 1, 0, nullptr);
  if (status != VEXA_OK || !*vexaResultText(interp)) return status;  // empty text: false, no engine
  OwnedText substituted, value;
  substituted.text = vexaCopyText(vexaResultText(interp));
  status = run_engine(interp, substituted.text, &value.text);
  *truth = real_is_true(value.text);
  return status;
}

int if_elseif_condition(vexaInterp *interp, const char *cond, bool *truth) {
  if (!expression_mode()) {
    int status = run_condition(interp, cond);
    *truth = real_is_true(vexaResultText(interp));
    return status;
  }
  OwnedText value;
  int status = run_engine(interp, cond, &value.text);
  *truth = real_is_true(value.text);
  return status;
}

// ---- switch ----

struct SwitchMode {
  bool glob = false;
  bool nocase = false;
  bool eval = false;
};

// The tests of a pair against the value: numbers by value first (reals when
// either side is real text, else 64-bit integers when both are integer texts),
// then a wildcard, a case-blind or an exact compare.
// The value's kinds of text are read once for all its pairs.
struct SwitchValue {
  const char *text;
  bool real;
  bool integer;
  explicit SwitchValue(const char *value)
      : text(value), real(is_float_text(value)), integer(is_integer_text(value)) {}
};

bool switch_matches(const char *cmp, const SwitchValue &switched, const SwitchMode &mode) {
  const char *value = switched.text;
  if (switched.real || is_float_text(cmp)) return read_decimal(cmp) == read_decimal(value);
  if (switched.integer && is_integer_text(cmp)) return read_int64(cmp) == read_int64(value);
  if (mode.glob) return wildcard_match(value, cmp, mode.nocase ? 1 : 0) != 0;
  if (mode.nocase) return str_icmp(cmp, value) == 0;
  return strcmp(cmp, value) == 0;
}

// After a chosen body: a non-zero last_code puts the value in place of the body's
// result; return (2) stays inside the switch.
int finish_switch_body(vexaInterp *interp, const char *value, int status) {
  if (interp->last_code != 0 && *value) vexaSetResult(interp, value, 0);
  return status == VEXA_RETURN ? VEXA_OK : status;
}

// Runs body, pair word k; with the block's kept form, the form's held script.
int run_switch_body(vexaInterp *interp, vexaListForm *form, int32_t k, const char *body) {
  vexaHeldScript *held = form ? vexaSplitItemScript(*form, k) : nullptr;
  return held ? run(interp, *held) : run(interp, body);
}

// The n pattern and body words of a switch (a null word is empty).
struct SwitchPairs {
  char *const *words;
  int32_t n;
  vexaListForm *form;  // the kept form they are the elements of, if any
  const char *at(int32_t k) const { return words[k] ? words[k] : ""; }
};

bool is_default_word(const char *word) { return (word[0] | 0x20) == 'd' && str_icmp(word, "default") == 0; }

int run_switch_pairs(vexaInterp *interp, const SwitchMode &mode, const char *value, const SwitchPairs &pairs) {
  const int32_t n = pairs.n;
  vexaListForm *form = pairs.form;
  const SwitchValue switched(value);
  bool pending = false;        // a matched "-" body falls through to the next pair
  int32_t replaced_at = -1;    // pair whose pattern an exact fall-through replaced by the value
  for (int32_t k = 0; k < n; k += 2) {
    const char *pattern = k == replaced_at ? value : pairs.at(k);
    const char *body = pairs.at(k + 1);
    if (is_default_word(pattern)) {
      if (k + 2 < n) {
        vexaSetResult(interp, "", 0);
        return vexaReportError(interp, "switch: default statement must appear last at level %i in %s\n",
                               vexaCurrentLevel(interp), vexaProcName(interp));
      }
      if (!*body || strcmp(body, "{}") == 0) {
        vexaSetResult(interp, "", 0);
        return VEXA_OK;
      }
      return finish_switch_body(interp, value, run_switch_body(interp, form, k + 1, body));
    }
    OwnedText engine_value;
    const char *cmp = pattern;  // glob mode compares with the pattern itself
    if (!mode.glob) {
      if (pattern[0] == '$' && pattern[1]) {
        vexaVar *var = vexaGetVar(interp, pattern + 1, -1);
        cmp = var ? var->val : nullptr;
      } else if (strcmp(body, "-") == 0) {
        if (strcmp(pattern, value) == 0 && k + 2 < n) replaced_at = k + 2;
        continue;
      } else if (mode.eval) {
        if (run_engine(interp, pattern, &engine_value.text) == VEXA_ERROR) return VEXA_ERROR;
        cmp = engine_value.text;
      }
    }
    if (!cmp || !*cmp || interp->last_code != 0) continue;
    if (!pending && !switch_matches(cmp, switched, mode)) continue;
    if (strcmp(body, "-") == 0) {
      pending = true;
      continue;
    }
    int status = strcmp(body, "{}") == 0 ? VEXA_OK : run_switch_body(interp, form, k + 1, body);
    return finish_switch_body(interp, value, status);
  }
  vexaSetResult(interp, "", 0);
  return vexaReportErrorAt(interp, "switch: No matching case for '%s'", value);
}


// Index of the character closing the group that opens at text[0], or the
// length of the text when it never closes.
size_t group_end(const char *text, char open, char close) {
  int32_t depth = 0;
  size_t k = 0;
  for (; text[k]; ++k) {
    if (text[k] == open) ++depth;
    if (text[k] == close && --depth == 0) return k;
  }
  return k;
}

// ---- foreach ----

struct ForeachPair {
  OwnedWords vars;
  std::unique_ptr<vexaVarHint[]> hints;  // where each variable was last found
  OwnedWords split;       // the values split here, when their word has no kept form
  vexaListFormHold kept;  // else that form, kept while the body runs
  char **values = nullptr;
  int32_t value_count = 0;
  const char *value(int64_t k) const { return k < value_count && values[k] ? values[k] : ""; }
};

// set_var(interp, name, value), a plain variable found from hint as it was
// found before.
int set_loop_var(vexaInterp *interp, const char *name, vexaVarHint &hint, const char *value) {
  vexaVar *var = vexaFindVarHinted(interp, name, hint);
  if (var && !var->parent && var->type == VAR_AUTO) return vexaStoreValue(var, value);
  return set_var(interp, name, value, nullptr);
}

// ---- loop and floop ----

int report_zero_increment(vexaInterp *interp, const char *word) {
  return vexaReportErrorAt(interp, "%s: Invalid zero increment", word);
}

int set_int_var(vexaInterp *interp, const char *name, int64_t value) {
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, value);
  return set_var(interp, name, text, nullptr);
}

// loop count ?step? body: a counter from 0 toward count, no variable.
int count_loop(vexaInterp *interp, int32_t argc, char **argv) {
  const int64_t count = read_int64(argv[1]);
  const int64_t step = argc == 4 ? read_int64(argv[2]) : 1;
  vexaHeldScript body(argv[argc - 1]);
  int status = VEXA_OK;
  if (step == 0) return VEXA_OK;
  for (int64_t counter = 0; step > 0 ? counter < count : counter > count;) {
    if (!body_goes_on(run(interp, body), &status)) return status;
    // A step past the 64-bit range would pass the count anyway.
    if (step > 0 ? counter > INT64_MAX - step : counter < INT64_MIN - step) return VEXA_OK;
    counter += step;
  }
  return VEXA_OK;
}

// loop var from to ?step? body: the bound is exclusive and the variable holds the
// end value afterwards; the body may move the loop through the variable.
int variable_loop(vexaInterp *interp, int32_t argc, char **argv) {
  const char *name = argv[1];
  vexaHeldScript body(argv[argc - 1]);
  const int64_t from = read_int64(argv[2]);
  const int64_t to = read_int64(argv[3]);
  const bool step_given = argc >= 6;
  int64_t step = step_given ? read_int64(argv[4]) : 1;
  if (step == 0) return report_zero_increment(interp, argv[0]);
  bool up = true;
  if (from <= to) {
    up = step > 0;
  } else if (step < 0) {
    up = false;
  } else if (step_given) {
    return vexaReportErrorAt(interp, "%s: Invalid decrement %" PRId64, argv[0], step);
  } else {
    step = -1;
    up = false;
  }
  int64_t value = from;
  int status = VEXA_OK;
  for (;;) {
    // A variable that cannot be assigned would never move: end with the failure.
    if (set_int_var(interp, name, value) != 0) return VEXA_ERROR;
    if (up ? value >= to : value <= to) return VEXA_OK;
    int body_status = run(interp, body);
    vexaVar *var = vexaGetVar(interp, name, -1);
    if (var && var->val) value = read_int64(var->val);
    if (!body_goes_on(body_status, &status)) return status;
    // Stepping past the 64-bit range, either way, ends the loop.
    if (up ? value > INT64_MAX - step : value < INT64_MIN - step) return VEXA_OK;
    value += step;
  }
}

}  // namespace

int32_t vexaSplitArgs(const char *text, char ***slot) {
  int32_t count = 0;
  if (!text || !slot) return 0;
  const char *p = text;
  for (;;) {
    while (*p && vexaIsWhite(*p)) ++p;
    if (!*p) break;
    std::string word;
    if (*p == '{') {
      size_t close = group_end(p, '{', '}');
      word.assign(p + 1, close > 0 ? close - 1 : 0);
      p += p[close] ? close + 1 : close;  // what follows the brace starts a new word
    } else if (*p == '"') {
      const char *q = p + 1;
      while (*q && !(*q == '"' && q[-1] != '\\')) ++q;
      word.assign(p + 1, (size_t)(q - p - 1));
      p = *q ? q + 1 : q;
      for (; *p && !vexaIsWhite(*p); ++p) {
        if (*p == '"' && (p[1] == 0 || p[1] == ' ' || p[1] == '\t')) continue;
        word += *p;
      }
    } else if (*p == '[') {
      size_t close = group_end(p, '[', ']');
      size_t length = p[close] ? close + 1 : close;
      word.assign(p, length);
      for (p += length; *p && !vexaIsWhite(*p); ++p) word += *p;
    } else {
      for (; *p && !vexaIsWhite(*p); ++p) word += *p;
    }
    if (word.empty()) word = "{}";  // only a braced or quoted word can be empty here
    const char *item = word.c_str();
    int32_t grown = append_string_array(slot, count, &item, 1, 0);
    if (grown == count) throw std::bad_alloc();
    count = grown;
  }
  return count;
}

// if cond body ?elseif cond body ...? ?else body?
int vexaCommandIf(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3 || argc == 4 || argc == 7) return vexaWrongArgs(interp, argc, argv);
  bool truth = false;
  int status = if_first_condition(interp, argv[1], &truth);
  if (status != VEXA_OK) return status;
  if (truth) return run(interp, argv[2]);
  // With three words the second-last word is the condition, never an else.
  const bool has_else = argc >= 5 && str_icmp(argv[argc - 2], "else") == 0;
  const int32_t end = has_else ? argc - 2 : argc;
  for (int32_t k = 3; k < end; k += 3) {
    if (str_icmp(argv[k], "elseif") != 0) {
      console_printf("%s: expected 'elseif' / 'else': found '%s' as arg %i...\r\n", argv[0], argv[k], (int)k);
      return VEXA_ERROR;
    }
    if (k + 1 >= end) break;  // no condition: nothing is true
    status = if_elseif_condition(interp, argv[k + 1], &truth);
    if (status != VEXA_OK) return status;
    if (truth) return k + 2 < end ? run(interp, argv[k + 2]) : VEXA_OK;
  }
  if (has_else) return run(interp, argv[argc - 1]);
  return VEXA_OK;
}

// ? cond then-script else-script, or ? cond then-script : else-script
static int vexaCommandTernary(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  interp->last_code = 0;
  OwnedText value;
  const char *text = nullptr;
  int status = VEXA_OK;
  if (!expression_mode()) {
    if (*argv[1]) {
      status = run_condition(interp, argv[1]);
      text = vexaResultText(interp);
    }
  } else {
    status = run_engine(interp, argv[1], &value.text);
    text = value.text;
    if (status != VEXA_OK) vexaSetResult(interp, text ? text : "", 0);
  }
  if (status != VEXA_OK) return status;
  if (!text) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  if (real_is_true(text)) return run(interp, argv[2]);
  const bool colon_form = argc > 4 && strcmp(argv[3], ":") == 0;
  return run(interp, colon_form ? argv[4] : argv[3]);
}

// switch ?-exact? ?-glob? ?-nocase? ?-eval? ?--? value {pattern body ...}
// or switch value pattern body ?pattern body ...?
static int vexaCommandSwitch(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  SwitchMode mode;
  const char *value = nullptr;
  const char *body_word = nullptr;
  int32_t body_at = 0;  // the word number of body_word
  int32_t plain_words = 0;
  for (int32_t k = 1; k < argc; ++k) {
    const char *word = argv[k];
    const bool dash = word[0] == '-';  // options and "--" begin with one: other words skip the compares
    if (dash && strcmp(word, "--") == 0) continue;
    if (dash && strcmp(word, "-glob") == 0) {
      mode.glob = true;
      mode.eval = false;
    } else if (dash && strcmp(word, "-nocase") == 0) {
      mode.nocase = true;
    } else if (dash && strcmp(word, "-exact") == 0) {
      mode.glob = false;
      mode.eval = false;
    } else if (dash && strcmp(word, "-eval") == 0) {
      mode.eval = true;
      mode.glob = false;
    } else {
      if (plain_words == 0) value = word;
      if (plain_words == 1) {
        body_word = word;
        body_at = k;
      }
      ++plain_words;
    }
  }
  OwnedWords split;
  vexaListFormHold kept;  // the block's kept form, kept while a body runs
  std::vector<char *> list;  // the pair words given as words of their own
  SwitchPairs pairs{nullptr, 0, nullptr};
  if (plain_words < 3) {
    if (!body_word) {
      vexaSetResult(interp, "", 0);
      return vexaReportErrorAt(interp, "switch: Invalid argument count");
    }
    char **items = nullptr;
    int32_t count = 0;
    if (!vexaSplitItemsOfWord(argc, argv, body_at, vexaSplitArgs, &kept, &items, &count)) {
      kept.reset();
      split.count = vexaSplitArgs(body_word, &split.items);
      items = split.items;
      count = split.count;
    }
    pairs = SwitchPairs{items, count, kept.get()};
  } else {
    if (plain_words % 2 == 0) return vexaWrongArgs(interp, argc, argv);
    // The pairs start after the first word that is not "--", options included.
    int32_t first = 1;
    while (first < argc && strcmp(argv[first], "--") == 0) ++first;
    for (int32_t k = first + 1; k < argc; ++k)
      if (strcmp(argv[k], "--") != 0) list.push_back(argv[k]);
    pairs = SwitchPairs{list.data(), (int32_t)list.size(), nullptr};
  }
  set_var(interp, "this", value, nullptr);
  if (pairs.n % 2 != 0)
    return vexaReportErrorAt(interp, "%s: Error: Odd number of switch argument pairs (%li)", argv[0],
                             (long)pairs.n);
  return run_switch_pairs(interp, mode, value, pairs);
}

// on n script ?script ...? ?-default script?
static int vexaCommandOn(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int64_t n = read_int64(argv[1]);
  if (n <= 0) n = 1;
  if (n > INT32_MAX) n = INT32_MAX;
  const char *script = nullptr;
  if (n + 1 < argc) {
    if (strcmp(argv[n + 1], "-default") != 0)
      script = argv[n + 1];
    else if (n + 3 < argc)
      script = argv[n + 3];
    else if (n + 2 < argc)
      script = argv[n + 2];
  } else {
    for (int32_t k = argc - 2; k >= 3 && !script; --k)
      if (strcmp(argv[k], "-default") == 0) script = argv[k + 1];
    if (!script)
      return vexaReportErrorAt(interp, "%s: Jump %s out of range (%i case) and no default case was found)", argv[0],
                               argv[1], (int)(argc - 2));
  }
  set_var(interp, "this", argv[1], nullptr);
  if (!script || !*script) return VEXA_OK;
  return run(interp, script);
}

// while cond body
static int vexaCommandWhile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  int status = VEXA_OK;
  vexaHeldScript cond(argv[1]), body(argv[2]);
  for (;;) {
    bool truth;
    if (!expression_mode()) {
      vexaIntAnswer answer;  // an integer's text is zero exactly when the integer is
      status = run_condition(interp, cond, &answer);
      if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) return status;
      truth = answer.known ? answer.value != 0 : !is_zero_string(vexaResultText(interp));
    } else {
      OwnedText value;
      status = run_engine(interp, argv[1], &value.text);
      // exit and stop inside the condition end the loop as they do in eval mode
      if (status == VEXA_EXIT || status == VEXA_STOP) return status;
      if (interp->last_code == VEXA_ERROR) return VEXA_OK;  // the engine has reported it
      truth = !value.text || int_is_true(value.text);
    }
    if (!truth) return VEXA_OK;
    if (!body_goes_on(run(interp, body), &status)) return status;
  }
}

// for init test next body (the body runs once before the first test)
static int vexaCommandFor(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 5) return vexaWrongArgs(interp, argc, argv);
  if (run(interp, argv[1]) != VEXA_OK) return vexaReportErrorAt(interp, "for: Failed to initialise for {%s}", argv[1]);
  int status = VEXA_OK;
  vexaHeldScript body(argv[4]), next(argv[3]), cond(*argv[2] ? argv[2] : "1");
  for (;;) {
    // The body comes before the first test.
    if (!body_goes_on(run(interp, body), &status)) return status;
    if (run(interp, next) != VEXA_OK) return vexaReportErrorAt(interp, "for: Error processing arg 3 (%s)", argv[3]);
    bool truth;
    if (!expression_mode()) {
      status = run_condition(interp, cond);
      if (status != VEXA_OK) return status;
      truth = int_is_true(vexaResultText(interp));
    } else {
      OwnedText value;
      status = run_engine(interp, argv[2], &value.text);
      if (status != VEXA_OK) return status;
      truth = int_is_true(vexaResultText(interp)) && (!value.text || int_is_true(value.text));
    }
    if (!truth) return VEXA_OK;
  }
}

// do body cond; do body while|until cond; do while|until cond body
static int vexaCommandDo(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *body = argv[1];
  const char *cond = argv[2];
  bool until = false;
  if (argc == 4) {
    if (str_icmp(argv[1], "while") == 0 || str_icmp(argv[1], "until") == 0) {
      until = str_icmp(argv[1], "until") == 0;
      cond = argv[2];
      body = argv[3];
    } else {
      cond = argv[3];
      until = strcmp(argv[2], "until") == 0;
    }
  }
  for (;;) {
    int status = run(interp, body);
    if (status == VEXA_BREAK || status == VEXA_GOTO) return VEXA_OK;
    if (status == VEXA_ERROR || status == VEXA_RETURN || status == VEXA_EXIT || status == VEXA_STOP) return status;
    OwnedText value;
    bool truth;
    if (!expression_mode()) {
      status = run_condition(interp, cond);
      truth = int_is_true(vexaResultText(interp));
    } else {
      status = run_engine(interp, cond, &value.text);
      truth = int_is_true(value.text);
    }
    if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) {
      vexaSetResult(interp, "0", 0);
      return status;
    }
    if (truth == until) {
      vexaSetResult(interp, "1", 0);
      return VEXA_OK;
    }
    if (status == VEXA_RETURN || status == VEXA_BREAK || status == VEXA_GOTO) {
      if (expression_mode()) vexaSetResult(interp, value.text ? value.text : "", 0);
      return VEXA_OK;
    }
  }
}

// foreach varlist list ?varlist list ...? body
static int vexaCommandForeach(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  // A trailing "-tail" is an option word: the body is the word before it.
  const bool tail = strcmp(argv[argc - 1], "-tail") == 0;
  const int32_t pair_words = argc - 2 - (tail ? 1 : 0);
  vexaHeldScript body(argv[argc - 1 - (tail ? 1 : 0)]);
  if (pair_words % 2 != 0) {
    console_printf("%s requires matching pairs of lvalue and rvalue (%i found)\r\n", argv[0], (int)pair_words);
    return VEXA_ERROR;
  }
  const int32_t pair_count = pair_words / 2;
  auto pairs = std::make_unique<ForeachPair[]>((size_t)pair_count);
  // Enough passes for the longest pair; a pair with no variables takes no values.
  int64_t passes = 0;
  for (int32_t p = 0; p < pair_count; ++p) {
    ForeachPair &pair = pairs[p];
    pair.vars.count = vexaTokeniseList(argv[1 + 2 * p], &pair.vars.items, nullptr, 0, 1);
    pair.hints = std::make_unique<vexaVarHint[]>((size_t)pair.vars.count);
    pair.kept = vexaHoldListFormOfWord(argc, argv, 2 + 2 * p);
    if (pair.kept) {
      pair.values = pair.kept->items;
      pair.value_count = pair.kept->count;
    } else {
      pair.split.count = vexaTokeniseList(argv[2 + 2 * p], &pair.split.items, nullptr, 0, 1);
      pair.values = pair.split.items;
      pair.value_count = pair.split.count;
    }
    if (pair.vars.count > 0) {
      int64_t needed = ((int64_t)pair.value_count + pair.vars.count - 1) / pair.vars.count;
      if (needed > passes) passes = needed;
    }
  }
  int status = VEXA_OK;
  for (int64_t pass = 0; pass < passes; ++pass) {
    for (int32_t p = 0; p < pair_count; ++p) {
      const ForeachPair &pair = pairs[p];
      for (int32_t v = 0; v < pair.vars.count; ++v) {
        // An exhausted pair's variables become empty.
        const char *text = pair.value(pass * pair.vars.count + v);
        if (set_loop_var(interp, pair.vars.at(v), pair.hints[v], text) != 0) return VEXA_ERROR;
      }
    }
    if (!body_goes_on(run(interp, body), &status)) return status;
  }
  return VEXA_OK;
}

// loop count ?step? body, or loop var from to ?step? body
static int vexaCommandLoop(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  return argc <= 4 ? count_loop(interp, argc, argv) : variable_loop(interp, argc, argv);
}

// floop var from to ?step? body
static int vexaCommandFLoop(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 5) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[1];
  vexaHeldScript body(argv[argc - 1]);
  const double from = read_decimal(argv[2]);
  const double to = read_decimal(argv[3]);
  const bool step_given = argc >= 6;
  double step = step_given ? read_decimal(argv[4]) : 1.0;
  if (step == 0) return report_zero_increment(interp, argv[0]);
  if (from > to && !step_given) step = -1.0;
  const bool up = step > 0;
  double value = from;
  int status = VEXA_OK;
  for (;;) {
    char text[kDouble15TextSize];
    format_double15(value, text, sizeof text);
    if (set_var(interp, name, text, nullptr) != 0) return VEXA_ERROR;
    if (up ? value >= to : value <= to) return VEXA_OK;
    int body_status = run(interp, body);
    vexaVar *var = vexaGetVar(interp, name, -1);
    if (var && var->val) value = read_decimal(var->val);
    if (!body_goes_on(body_status, &status)) return status;
    // A step too small for the value would loop for ever.
    double next = value + step;
    if (next == value || std::isnan(next)) {
      format_double15(value, text, sizeof text);
      return vexaReportErrorAt(interp, "%s: Increment no longer changes the value %s", argv[0], text);
    }
    value = next;
  }
}

// "break" gives 3, "continue" 4.
static int vexaCommandBreak(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 1) return vexaWrongArgs(interp, argc, argv);
  return strcmp(argv[0], "continue") == 0 ? VEXA_CONTINUE : VEXA_BREAK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"?", vexaCommandTernary},
    {"break", vexaCommandBreak},
    {"continue", vexaCommandBreak},
    {"do", vexaCommandDo},
    {"floop", vexaCommandFLoop},
    {"for", vexaCommandFor},
    {"foreach", vexaCommandForeach, VEXA_CMD_LIST_WORDS},
    {"if", vexaCommandIf, VEXA_CMD_IF},
    {"loop", vexaCommandLoop},
    {"on", vexaCommandOn},
    {"switch", vexaCommandSwitch, VEXA_CMD_LIST_WORDS},
    {"while", vexaCommandWhile},
};

}  // namespace

const vexaBuiltinTable vexaControlFlowCommands = vexaTableOf(builtins);
