// The expression evaluator. It computes nothing itself: every operator application
// becomes a command line ("+ 1 2") run through vexaEval, and every function call
// goes to the math functions, so redefining an operator command changes what
// expressions compute. Operators apply strictly from left to right; priorities come
// from the precedence pass that expr runs first, and from parentheses.
#include "interp/expression.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "incw/buffer.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/stack.h"
#include "incw/string_search.h"
#include "interp/calc.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/evaluator.h"
#include "interp/math_functions.h"
#include "interp/nesting_limits.h"
#include "interp/options.h"
#include "interp/variables.h"

namespace {

constexpr int32_t kStackCapacity = 1000;
constexpr int32_t kPreparedBlock = 1000;

int32_t level_of(vexaInterp *interp) { return vexaCurrentLevel(interp); }

char *copy_text(const char *text) {
  char *copy = strdup(text ? text : "");
  if (!copy) throw std::bad_alloc();
  return copy;
}

// Nesting of stack evaluations (parentheses, function arguments, and expressions
// reached again through operator commands), bounded by vexaLimits.expr_nesting.
// Once the bound is hit, every level fails on the way out, until the outermost
// evaluation ends.
int32_t infix_depth = 0;
bool nesting_failed = false;

struct NestingGuard {
  NestingGuard() { ++infix_depth; }
  ~NestingGuard() {
    if (--infix_depth == 0) nesting_failed = false;
  }
  NestingGuard(const NestingGuard &) = delete;
  NestingGuard &operator=(const NestingGuard &) = delete;
  bool too_deep() const { return infix_depth > vexaLimits.expr_nesting; }
};

bool is_letter(char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }

// Characters that make up an operand: letters, digits and ".$_:".
bool is_operand_char(char c) {
  return isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '$' || c == '_' || c == ':';
}

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// ---- Preparation ----

// Runs a bracketed command of the expression text and copies its result.
// VEXA_OK to go on; otherwise the status that ends the expression (reported).
int substitute_command(vexaInterp *interp, const std::string &part, Buffer &copy) {
  const bool nested = part.find('[') != std::string::npos;
  const int code = vexaEval(interp, part.c_str(), 0, 0, nullptr);
  interp->last_code = code;
  const char *result = vexaResultText(interp);
  if (nested) {
    // A nested group's return (2) copies nothing; errors, exits and stops end the
    // expression as they do for a plain group.
    if ((code == VEXA_OK || code == VEXA_CONTINUE) && *result) copy.addstr(result);
  } else if (code == VEXA_OK || code == VEXA_RETURN || code == VEXA_CONTINUE) {
    copy.addstr(result);
  }
  if (code == VEXA_OK || code == VEXA_RETURN || code == VEXA_CONTINUE) return VEXA_OK;
  vexaReportError(interp, "expr@%li: Code %i (%s) returned from sub-expression '%s'\r\n", 94384L, code,
                  vexaStatusName(interp, code), part.c_str());
  return code;
}

// The text with braced groups opened and bracketed commands replaced by their
// results, each followed by a blank. Null with *status set when a bracketed
// command failed.
char *prepare_text(vexaInterp *interp, const char *text, int *status) {
  if (!strpbrk(text, "{[")) return copy_text(text);  // nothing to open or run
  Buffer copy(kPreparedBlock);
  char previous = 0;
  const char *p = text;
  while (*p) {
    const char c = *p;
    if (c == '{' && previous != '\\' && previous != '$') {
      // The "{" goes; the group up to and including its "}" is copied.
      int32_t close = find_matching_close(p, '{', '}');
      size_t length = close > 0 ? static_cast<size_t>(close) : strlen(p);
      copy.addstr(std::string(p + 1, length - 1).c_str());
      previous = p[length - 1];
      p += length;
      continue;
    }
    if (c == '[' && previous != '\\') {
      int32_t close = find_matching_close(p, '[', ']');
      if (close == 2) {  // "[]": the "[" goes, a blank comes, the "]" is copied next
        copy.addchar(' ');
        previous = c;
        ++p;
        continue;
      }
      if (close > 2) {
        int code = substitute_command(interp, std::string(p + 1, static_cast<size_t>(close - 2)), copy);
        if (code != VEXA_OK) {
          *status = code;
          return nullptr;
        }
        copy.addchar(' ');
        previous = ']';
        p += close;
        continue;
      }
    }
    copy.addchar(c);
    previous = c;
    ++p;
  }
  char *prepared = copy.detach();
  return prepared ? prepared : copy_text("");
}

// ---- Operators ----

bool is_symbol_operator(char c) { return c != 0 && strchr("~^+-/*%&|<>=!?,", c) != nullptr; }

const char *const kWordOperators[] = {"eq", "ne", "gt", "ge", "lt", "le"};

// ---- Stack evaluation ----

// The operands of one stack evaluation, bottom first; at most kStackCapacity.
class OperandStack {
 public:
  int32_t size() const { return static_cast<int32_t>(items_.size()); }
  int32_t capacity() const { return kStackCapacity; }
  bool empty() const { return items_.empty(); }
  void push(const char *text) { items_.emplace_back(text); }
  std::string pop() {
    if (items_.empty()) return std::string();
    std::string top = std::move(items_.back());
    items_.pop_back();
    return top;
  }
  const std::string &peek(int32_t index) const { return items_[static_cast<size_t>(index)]; }
  void clear() { items_.clear(); }

 private:
  std::vector<std::string> items_;
};

// A word of an operator line that the evaluator's parse would read back
// unchanged: no blanks, separators, quotes, braces, brackets, dollars or backslashes.
bool is_plain_word(const std::string &text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c == 0 || strchr(" \t\r\n;$[]{}\"\\", c)) return false;
  return true;
}

// A word "$name" (letters, digits and "_") whose variable holds a plain value:
// its value, as the evaluator would substitute it; null when the line has to be
// parsed (other forms, missing variables, struct members and dictionaries).
const char *simple_variable_value(vexaInterp *interp, const std::string &text) {
  if (text.size() < 2 || text.size() > 64 || text[0] != '$') return nullptr;
  for (size_t k = 1; k < text.size(); ++k)
    if (!isalnum(static_cast<unsigned char>(text[k])) && text[k] != '_') return nullptr;
  vexaVar *var = vexaGetVar(interp, text.c_str() + 1, -1);
  if (!var || var->type == VAR_FIELD || var->type == VAR_DICTIONARY) return nullptr;
  return var->val ? var->val : "";
}

// Runs "op word ..." through the evaluator: straight with its words when the
// parse of the line would give them unchanged, else as a parsed line.
int run_operator_line(vexaInterp *interp, const std::string *words, int32_t count) {
  if (vexaCachesEnabled() && count <= 3) {
    const char *texts[3];
    size_t lengths[3];
    bool direct = true;
    for (int32_t k = 0; k < count && direct; ++k) {
      if (k > 0 && (texts[k] = simple_variable_value(interp, words[k])) != nullptr) {
        lengths[k] = strlen(texts[k]);
        continue;
      }
      direct = is_plain_word(words[k]);
      texts[k] = words[k].c_str();
      lengths[k] = words[k].size();
    }
    if (direct) return vexaEvalWords(interp, count, texts, lengths);
  }
  std::string line = words[0];
  for (int32_t k = 1; k < count; ++k) (line += ' ') += words[k];
  return vexaEval(interp, line.c_str(), 0, 0, nullptr);
}

// The evaluator's working state: the operand stack, the operand being read and
// the pending operator.
struct InfixState {
  vexaInterp *interp;
  int32_t *error;
  OperandStack stack;
  std::string operand;
  char pending[4] = {0};

  InfixState(vexaInterp *i, int32_t *e) : interp(i), error(e) {}

  // Pushes a copy of the text; an empty text is not pushed. False (reported) when
  // the stack is full.
  bool push(const char *text) {
    if (!text || !*text) return true;
    if (stack.size() >= stack.capacity()) {
      vexaReportError(interp, "expr: Too many operands at level %i in %s\r\n", level_of(interp),
                      vexaProcName(interp));
      *error = 1;
      return false;
    }
    stack.push(text);
    return true;
  }

  std::string pop() { return stack.pop(); }

  // Runs an operator's command line and pushes its result. False when the command
  // failed with 1, 5 or 6: that status goes to the error out and last_code.
  bool run_line(const std::string *words, int32_t count) {
    int status = run_operator_line(interp, words, count);
    if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) {
      *error = status;
      interp->last_code = status;
      return false;
    }
    pending[0] = 0;
    return push(vexaResultText(interp));
  }

  // Applies the pending operator when the stack holds its operands ("," is only
  // cleared). False when the evaluation has to end.
  bool apply_when_ready() {
    if (strcmp(pending, ",") == 0) {
      pending[0] = 0;
      return true;
    }
    const int32_t arity = vexaOperatorArity(pending);
    if (arity == 1 && stack.size() >= 1) {
      const std::string words[2] = {pending, pop()};
      return run_line(words, 2);
    }
    if (arity == 2 && stack.size() >= 2) {
      std::string right = pop();
      std::string left = pop();
      const std::string words[3] = {pending, std::move(left), std::move(right)};
      return run_line(words, 3);
    }
    return true;
  }

  // Pushes the operand being read, if any.
  bool push_operand() {
    bool pushed = push(operand.c_str());
    operand.clear();
    return pushed;
  }

  // Every item left, from the bottom, joined by blanks; null when none.
  char *joined() {
    if (stack.empty()) return nullptr;
    std::string text;
    for (int32_t k = 0; k < stack.size(); ++k) {
      if (k) text += ' ';
      text += stack.peek(k);
    }
    return copy_text(text.c_str());
  }
};

// The ternary: the condition is popped, and the part before the first ":" (or the
// part after it) is run as a script; the value is a copy of the script's result.
char *run_ternary(InfixState &state, const char **at) {
  vexaInterp *interp = state.interp;
  const int32_t truth = read_long_word(state.pop().c_str());
  const char *p = skip_blanks(*at);
  const char *colon = nullptr;
  bool quoted = false;
  int32_t braces = 0;
  for (const char *q = p; *q && !colon; ++q) {
    if (*q == '"') quoted = !quoted;
    if (quoted) continue;
    if (*q == '{') ++braces;
    if (*q == '}') --braces;
    if (braces > 0 || *q != ':') continue;
    if (q > p && q[-1] == '$' && q[1] == ':') {
      ++q;  // "$::name" names a global variable: no separator
      continue;
    }
    colon = q;
  }
  const std::string before = colon ? std::string(p, static_cast<size_t>(colon - p)) : std::string(p);
  const std::string after = colon ? skip_blanks(colon + 1) : "";
  const std::string &script = truth != 0 && !before.empty() ? before : after;
  vexaSetResult(interp, "", 0);  // an empty part must not answer an older result
  int status = vexaEval(interp, script.c_str(), 0, 0, nullptr);
  if (status == VEXA_RETURN) status = VEXA_OK;
  *state.error = status;
  *at = p + strlen(p);
  return copy_text(vexaResultText(interp));
}

// The end of the text: the last operand goes on the stack and the pending operator
// is applied, or a lone item is replaced by the value of the variable it names.
// False when the evaluation fails.
bool finish_infix(InfixState &state) {
  vexaInterp *interp = state.interp;
  if (!state.push_operand()) return false;
  if (!state.pending[0]) {
    if (state.stack.empty()) return true;
    std::string top = state.pop();
    vexaVar *var = vexaGetVar(interp, top.c_str(), -1);
    return state.push(var && var->val && *var->val ? var->val : top.c_str());
  }
  const std::string op = state.pending;
  if (op == ",") return state.apply_when_ready();
  const int32_t arity = vexaOperatorArity(op.c_str());
  const bool sign = op == "+" || op == "-";
  if (arity == 1) {
    if (state.stack.size() >= 1) return state.apply_when_ready();
    if (sign) {
      const std::string words[2] = {op, "0"};
      return state.run_line(words, 2);
    }
    vexaReportError(interp, "expr@%li: Missing operand at '%s' (arity %li) in %s at level %i in %s\r\n", 90011L,
                    op.c_str(), 1L, vexaProcName(interp), level_of(interp), vexaProcName(interp));
    *state.error = 4;
    return false;
  }
  if (arity == 2 && state.stack.size() >= 2) return state.apply_when_ready();
  if (arity == 2 && sign) {
    const std::string words[3] = {op, "0", state.stack.empty() ? std::string() : state.pop()};
    return state.run_line(words, words[2].empty() ? 2 : 3);
  }
  // A binary operator short of an operand, or a "?" with nothing after it.
  vexaReportError(interp, "expr@%li: Missing operand at '%s' (arity %li) at level %i in %s\r\n", 90141L, op.c_str(),
                  static_cast<long>(arity), level_of(interp), vexaProcName(interp));
  *state.error = 4;
  return false;
}

// What one step of the stack evaluation tells the loop.
enum class Step { Next, Stop, Fail };

// A name followed by "(": a math function is called and its value pushed; any
// other name empties the stack and stops the evaluation without a value.
Step call_function(InfixState &state, const char **at) {
  const std::string name = state.operand;
  state.operand.clear();
  if (!vexaIsMathFunction(name.c_str())) {
    state.stack.clear();
    return Step::Fail;
  }
  const char *p = *at;
  char *value = vexaCallMathFunction(state.interp, name.c_str(), &p);
  if (!value) {
    if (nesting_failed) *state.error = 1;
    state.stack.clear();
    return Step::Fail;
  }
  bool pushed = state.push(value);
  free(value);
  if (!pushed) return Step::Fail;
  *at = p + 1;
  return Step::Next;
}

// A parenthesised group is evaluated on its own and its value pushed. A group
// that fails, or gives no value, ends the whole expression without a value.
Step evaluate_group(InfixState &state, const char **at) {
  const char *p = *at;
  const int32_t close = find_matching_close(p, '(', ')');
  const size_t length = close > 0 ? static_cast<size_t>(close) : strlen(p);
  const std::string inner(p + 1, close > 0 ? length - 2 : length - 1);
  const char *inner_at = inner.c_str();
  int32_t inner_error = 0;
  char *value = vexaExprEvalInfix(state.interp, &inner_at, &inner_error);
  if (inner_error != 0 || !value) {
    free(value);
    *state.error = inner_error;
    return Step::Fail;
  }
  bool pushed = state.push(value);
  free(value);
  if (!pushed) return Step::Fail;
  *at = p + length;
  return Step::Next;
}

// Reads the operator at the position into the pending slot.
Step read_pending_operator(InfixState &state, const char **at) {
  const char *q = skip_blanks(*at);
  int32_t length = 0;
  char op[4] = {0};
  if (!vexaReadOperator(q, op, &length)) {
    ++*at;  // not an operator: skipped
    return Step::Next;
  }
  if (!op[0]) return Step::Stop;  // nothing but blanks left
  const int32_t arity = vexaOperatorArity(op);
  if (arity < 1 || arity > 3) {
    vexaReportError(state.interp, "expr: Unhandled operator '%s' arity '%i' at level %i in %s\r\n", op, (int)arity,
                    level_of(state.interp), vexaProcName(state.interp));
    *state.error = 3;
    return Step::Fail;
  }
  memcpy(state.pending, op, sizeof state.pending);
  *at = q + length;
  return **at ? Step::Next : Step::Stop;
}

// One character that is neither part of an operand nor a quote.
Step other_character(InfixState &state, const char **at) {
  const char *p = *at;
  const char c = *p;
  if (!state.operand.empty()) {
    if (is_letter(state.operand[0]) && c == '(') return call_function(state, at);
    if (!state.push_operand()) return Step::Fail;
  } else if (c == '}') {
    if (!state.push("{}")) return Step::Fail;
  }
  if (c == '-' && p[1] != '(' && (state.stack.empty() || state.pending[0]) && state.stack.size() <= 1) {
    // A negative number: the sign and what follows it.
    size_t length = 1 + strspn(p + 1, "0123456789.$abcdefghijklmnopqrstuvwxyz_");
    if (!state.push(std::string(p, length).c_str())) return Step::Fail;
    *at = p + length;
    return Step::Next;
  }
  if (state.pending[0] && !state.apply_when_ready()) return Step::Fail;
  if (c == '(') return evaluate_group(state, at);
  if (!state.pending[0]) return read_pending_operator(state, at);
  *at = p + 1;
  return Step::Next;
}

}  // namespace

int32_t vexaExprNestingFailed() { return nesting_failed ? 1 : 0; }

char *vexaReadOperator(const char *text, char *op, int32_t *length) {
  *length = 0;
  op[0] = 0;
  if (!text) return nullptr;
  const char *p = skip_blanks(text);
  if (!*p) return op;
  const char c = p[0];
  const char next = p[1];
  if (is_symbol_operator(c)) {
    op[0] = c;
    op[1] = 0;
    *length = 1;
    if (c == '*' && next == '*') {
      op[1] = '*';
    } else if (c == '/' || c == '%' || c == '*') {
      if (next == '=') op[1] = '=';
    } else if (next != 0 && strchr("+-&|<>=*", next)) {
      if ((c == '+' && next == '-') || (c == '-' && next == '+')) {
        op[0] = '-';
        *length = 2;
      } else if ((c == '-' && next == '-') || (c == '+' && next == '+')) {
        // one sign: the second starts the operand
      } else if (next != '-') {
        op[1] = next;
      }
    }
    if (op[1]) {
      op[2] = 0;
      *length = 2;
    }
    return op;
  }
  for (const char *word : kWordOperators) {
    if (str_nicmp(p, word, 2) == 0 && (p[2] == ' ' || p[2] == '\t')) {
      op[0] = word[0];
      op[1] = word[1];
      op[2] = 0;
      *length = 2;
      return op;
    }
  }
  return nullptr;
}

int32_t vexaOperatorArity(const char *op) {
  if (!op) return 0;
  const char *p = skip_blanks(op);
  const char c = p[0];
  if (c != 0 && strchr("-^+/*%&|<>=!", c)) {
    if (p[1] == '*') return 2;
    if (p[1] == '+' || (c == '!' && p[1] != '=')) return 1;
    return 2;
  }
  if (c == ',' || c == '~') return 1;
  if (c == '?') return 3;
  for (const char *word : kWordOperators)
    if (str_nicmp(p, word, 2) == 0) return 2;
  return 0;
}

char *vexaExprEvalInfix(vexaInterp *interp, const char **text, int32_t *error) {
  *error = 0;
  const char *p = text && *text ? *text : "";
  if (!*p) {
    vexaReportError(interp, "expr: Empty expression at level %i in %s\r\n", level_of(interp), vexaProcName(interp));
    *error = 1;
    return nullptr;
  }
  NestingGuard nesting;
  if (nesting.too_deep()) {
    vexaReportError(interp, "expr: Expression nested too deeply at level %i in %s\r\n", level_of(interp),
                    vexaProcName(interp));
    nesting_failed = true;
    *error = 1;
    return nullptr;
  }
  InfixState state(interp, error);
  Step step = Step::Next;
  while (*p && step == Step::Next) {
    const char c = *p;
    if (strcmp(state.pending, "?") == 0 && state.stack.size() >= 1) {
      char *value = run_ternary(state, &p);
      *text = p;
      return value;
    }
    if (state.operand.empty() && c == '"') {
      const char *quote = strchr(p + 1, '"');
      size_t length = quote ? static_cast<size_t>(quote - p + 1) : strlen(p);
      state.operand.assign(p, length);
      p += length;
      continue;
    }
    if (is_operand_char(c)) {
      size_t length = 1;
      if (c == '$' && p[1] == '{') {
        int32_t close = find_matching_close(p + 1, '{', '}');
        length = close > 0 ? static_cast<size_t>(close) + 1 : strlen(p);
      }
      state.operand.append(p, length);
      p += length;
      continue;
    }
    step = other_character(state, &p);
  }
  *text = p;
  if (step == Step::Fail) return nullptr;
  if (!finish_infix(state)) return nullptr;
  return state.joined();
}

int vexaExprEvaluate(vexaInterp *interp, const char *text, char **value) {
  free_and_null(value);
  interp->last_code = VEXA_OK;
  int status = VEXA_OK;
  char *prepared = prepare_text(interp, text ? text : "", &status);
  if (!prepared) return status;
  const int32_t balance = count_balance(prepared, "(", ")");
  if (balance != 0) {
    if (debug_flag || opt_verbose)
      console_printf("expr: bracket mismatch: '%s' - %i too many %s", prepared, (int)(balance > 0 ? balance : -balance),
                     balance > 0 ? "(\n" : ")\n");
    free(prepared);
    interp->last_code = VEXA_ERROR;
    return VEXA_ERROR;
  }
  const char *at = prepared;
  int32_t error = 0;
  *value = vexaExprEvalInfix(interp, &at, &error);
  free(prepared);
  if (error != 0)
    interp->last_code = VEXA_ERROR;
  else if (interp->last_code == VEXA_OK && !*value)
    interp->last_code = VEXA_ERROR;
  return interp->last_code;
}

namespace {

bool is_digit_run(const char *text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

}  // namespace

// "expr A op B" with A and B runs of digits and op a comparison or one of
// "+ - * / %": the most frequent expressions, a loop's condition or a step once
// their variables are in.
bool vexaIsLiteralOperation(int32_t argc, char **argv) {
  if (argc != 4 || !is_digit_run(argv[1]) || !is_digit_run(argv[3])) return false;
  const char *op = argv[2];
  if (op[0] == '<' || op[0] == '>') return !op[1] || (op[1] == '=' && !op[2]);
  if (op[0] && strchr("+-*/%", op[0])) return !op[1];
  return (op[0] == '=' || op[0] == '!') && op[1] == '=' && !op[2];
}

// What vexaExprEvaluate makes of such a text (the precedence pass leaves it
// alone, and the stack evaluation reads A, the operator and B and runs "op A B"),
// without reading it character by character.
int vexaEvaluateLiteralOperation(vexaInterp *interp, char **argv, char **value) {
  interp->last_code = VEXA_OK;
  int32_t error = 0;
  {
    NestingGuard nesting;
    if (nesting.too_deep()) {
      vexaReportError(interp, "expr: Expression nested too deeply at level %i in %s\r\n", level_of(interp),
                      vexaProcName(interp));
      nesting_failed = true;
      error = 1;
    } else {
      const char *texts[3] = {argv[2], argv[1], argv[3]};
      const size_t lengths[3] = {strlen(argv[2]), strlen(argv[1]), strlen(argv[3])};
      const int status = vexaEvalWords(interp, 3, texts, lengths);
      if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) {
        error = status;
        interp->last_code = status;
      } else if (*vexaResultText(interp)) {
        *value = copy_text(vexaResultText(interp));
      }
    }
  }
  if (error != 0)
    interp->last_code = VEXA_ERROR;
  else if (interp->last_code == VEXA_OK && !*value)
    interp->last_code = VEXA_ERROR;
  return interp->last_code;
}
