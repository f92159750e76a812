// The expression evaluator. It computes nothing itself: every operator application
// becomes a command line ("+ 1 2") run through vexaEval, and every function call
// goes to the math functions, so redefining an operator command changes what
// expressions compute. Operators apply strictly from left to right; priorities come
// from the precedence pass that expr runs first, and from parentheses.
#include "interp/expression.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "incw/allocation_faults.h"
#include "incw/buffer.h"
#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/stack.h"
#include "incw/string_search.h"
#include "interp/calc.h"
#include "incw/checks.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/evaluator.h"
#include "interp/math_functions.h"
#include "interp/nesting_limits.h"
#include "interp/hooks.h"
#include "interp/options.h"
#include "interp/variables.h"

namespace {

constexpr int32_t kStackCapacity = 1000;
constexpr int32_t kPreparedBlock = 1000;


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
  if (!strpbrk(text, "{[")) return vexaCopyText(text);  // nothing to open or run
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
  return prepared ? prepared : vexaCopyText("");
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
struct ParsedCharacters {
  bool table[256] = {};
  ParsedCharacters() {
    for (const char *c = " \t\r\n;$[]{}\"\\"; *c; ++c) table[static_cast<unsigned char>(*c)] = true;
    table[0] = true;
  }
};
const ParsedCharacters kParsedCharacters;

bool is_plain_word(const char *text, size_t length) {
  if (length == 0) return false;
  for (size_t k = 0; k < length; ++k)
    if (kParsedCharacters.table[static_cast<unsigned char>(text[k])]) return false;
  return true;
}

// A word "$name" (letters, digits and "_") whose variable holds a plain value:
// its value, as the evaluator would substitute it; null when the line has to be
// parsed (other forms, missing variables, struct members and dictionaries).
const char *simple_variable_value(vexaInterp *interp, const char *text, size_t length) {
  if (length < 2 || length > 64 || text[0] != '$') return nullptr;
  for (size_t k = 1; k < length; ++k)
    if (!isalnum(static_cast<unsigned char>(text[k])) && text[k] != '_') return nullptr;
  vexaVar *var = vexaGetVar(interp, text + 1, -1);
  if (!var || var->type == VAR_FIELD || var->type == VAR_DICTIONARY) return nullptr;
  return var->val ? var->val : "";
}

// Runs "op word ..." (count words, at most three) through the evaluator: straight
// with its words when the parse of the line would give them unchanged, else as a
// parsed line.
int run_operator_line(vexaInterp *interp, const char *const *words, const size_t *lengths, int32_t count) {
  if (vexaCachesEnabled()) {
    const char *texts[3];
    size_t sizes[3];
    bool direct = true;
    for (int32_t k = 0; k < count && direct; ++k) {
      if (k > 0 && (texts[k] = simple_variable_value(interp, words[k], lengths[k])) != nullptr) {
        sizes[k] = strlen(texts[k]);
        continue;
      }
      direct = is_plain_word(words[k], lengths[k]);
      texts[k] = words[k];
      sizes[k] = lengths[k];
    }
    if (direct) return vexaEvalWords(interp, count, texts, sizes);
  }
  std::string line(words[0], lengths[0]);
  for (int32_t k = 1; k < count; ++k) (line += ' ').append(words[k], lengths[k]);
  return vexaEval(interp, line.c_str(), 0, 0, nullptr);
}

int run_operator_line(vexaInterp *interp, const std::string *words, int32_t count) {
  const char *texts[3];
  size_t lengths[3];
  for (int32_t k = 0; k < count; ++k) {
    texts[k] = words[k].c_str();
    lengths[k] = words[k].size();
  }
  return run_operator_line(interp, texts, lengths, count);
}

// ---- Recording a stack evaluation ----
// While an expression text is compiled, the stack evaluation runs over it without
// running anything: every push of an operand, operator application, join of a
// group's items and final variable lookup is written down as a step, and the
// stack holds only markers. That is sound because, as long as every operator
// command answers a value (the built-in ones always do), what the evaluation does
// next depends on the text alone. Forms that need values to go on (the ternary,
// function calls) and every error report refuse the recording.

constexpr char kMarker = '\x01';  // a stack item whose value is known only when replayed
const char kMarkerText[] = "\x01";

struct ProgramStep {
  enum Kind : uint8_t { kPush, kApply, kLookupTop, kJoin };
  Kind kind;
  int32_t text;     // kPush: the literal; kApply: the operator word
  int32_t command;  // kApply: its place among the program's operators
  int32_t count;    // kApply: words after the operator; kJoin: items joined
  int32_t word[2];  // kApply: a literal for each word, or -1 for an item of the stack
};

// What the "0"s of a literal stand for when it is pushed.
enum class LiteralRuns : uint8_t { kNone, kWhole, kMixed };

}  // namespace

struct vexaExprProgram {
  std::vector<std::string> literals;
  std::vector<LiteralRuns> runs;   // for each literal
  std::vector<ProgramStep> steps;
  std::vector<int32_t> operators;  // literals that are operator words, each once
  std::vector<int32_t> hints;      // where each was last found in the command table
  std::vector<vexaCmd> commands;   // what each names while the program runs
  int32_t nesting = 0;             // deepest nesting of stack evaluations it goes through
  bool has_value = false;          // else it ends without a value and with end_error
  int32_t end_error = 0;
};

namespace {

using ExprProgram = vexaExprProgram;

struct Recorder {
  ExprProgram *program;
  int32_t base_depth;
  bool refused = false;
};

Recorder *recording = nullptr;

int32_t literal_index(const std::string &text) {
  std::vector<std::string> &literals = recording->program->literals;
  for (size_t k = 0; k < literals.size(); ++k)
    if (literals[k] == text) return static_cast<int32_t>(k);
  literals.push_back(text);
  return static_cast<int32_t>(literals.size() - 1);
}

void record(ProgramStep step) { recording->program->steps.push_back(step); }

void record_apply(const std::string *words, int32_t count) {
  ProgramStep step{ProgramStep::kApply, literal_index(words[0]), -1, count - 1, {-1, -1}};
  for (int32_t k = 1; k < count; ++k)
    step.word[k - 1] = !words[k].empty() && words[k][0] == kMarker ? -1 : literal_index(words[k]);
  std::vector<int32_t> &operators = recording->program->operators;
  for (size_t k = 0; k < operators.size() && step.command < 0; ++k)
    if (operators[k] == step.text) step.command = static_cast<int32_t>(k);
  if (step.command < 0) {
    step.command = static_cast<int32_t>(operators.size());
    operators.push_back(step.text);
  }
  record(step);
}

// Ends the recording without a program; the text is evaluated as text instead.
void refuse_recording() { recording->refused = true; }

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
      *error = 1;
      if (recording) {
        refuse_recording();
        return false;
      }
      vexaReportErrorAt(interp, "expr: Too many operands");
      return false;
    }
    if (recording) {
      if (text[0] != kMarker) record(ProgramStep{ProgramStep::kPush, literal_index(text), -1, 0, {-1, -1}});
      text = kMarkerText;
    }
    stack.push(text);
    return true;
  }

  std::string pop() { return stack.pop(); }

  // Runs an operator's command line and pushes its result. False when the command
  // failed with 1, 5 or 6: that status goes to the error out and last_code.
  bool run_line(const std::string *words, int32_t count) {
    if (recording) {
      record_apply(words, count);
      pending[0] = 0;
      return push(kMarkerText);
    }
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
    if (recording) {
      if (stack.size() > 1) record(ProgramStep{ProgramStep::kJoin, -1, -1, stack.size(), {-1, -1}});
      return vexaCopyText(kMarkerText);
    }
    std::string text;
    for (int32_t k = 0; k < stack.size(); ++k) {
      if (k) text += ' ';
      text += stack.peek(k);
    }
    return vexaCopyText(text.c_str());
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
  return vexaCopyText(vexaResultText(interp));
}

// The end of the text: the last operand goes on the stack and the pending operator
// is applied, or a lone item is replaced by the value of the variable it names.
// False when the evaluation fails.
bool finish_infix(InfixState &state) {
  vexaInterp *interp = state.interp;
  if (!state.push_operand()) return false;
  if (!state.pending[0]) {
    if (state.stack.empty()) return true;
    if (recording) {
      record(ProgramStep{ProgramStep::kLookupTop, -1, -1, 0, {-1, -1}});
      return true;
    }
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
    *state.error = 4;
    if (recording) {
      refuse_recording();
      return false;
    }
    vexaReportErrorAt(interp, "expr@%li: Missing operand at '%s' (arity %li) in %s", 90011L, op.c_str(), 1L,
                      vexaProcName(interp));
    return false;
  }
  if (arity == 2 && state.stack.size() >= 2) return state.apply_when_ready();
  if (arity == 2 && sign) {
    const std::string words[3] = {op, "0", state.stack.empty() ? std::string() : state.pop()};
    return state.run_line(words, words[2].empty() ? 2 : 3);
  }
  // A binary operator short of an operand, or a "?" with nothing after it.
  *state.error = 4;
  if (recording) {
    refuse_recording();
    return false;
  }
  vexaReportErrorAt(interp, "expr@%li: Missing operand at '%s' (arity %li)", 90141L, op.c_str(),
                    static_cast<long>(arity));
  return false;
}

// What one step of the stack evaluation tells the loop.
enum class Step { Next, Stop, Fail };

// A name followed by "(": a math function is called and its value pushed; any
// other name empties the stack and stops the evaluation without a value.
Step call_function(InfixState &state, const char **at) {
  if (recording) {
    refuse_recording();
    return Step::Fail;
  }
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
    *state.error = 3;
    if (recording) {
      refuse_recording();
      return Step::Fail;
    }
    vexaReportErrorAt(state.interp, "expr: Unhandled operator '%s' arity '%i'", op, (int)arity);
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
    *error = 1;
    if (recording)
      refuse_recording();
    else
      vexaReportErrorAt(interp, "expr: Empty expression");
    return nullptr;
  }
  NestingGuard nesting;
  if (recording && infix_depth - recording->base_depth > recording->program->nesting)
    recording->program->nesting = infix_depth - recording->base_depth;
  if (nesting.too_deep()) {
    if (recording) {
      refuse_recording();
      *error = 1;
      return nullptr;
    }
    vexaReportErrorAt(interp, "expr: Expression nested too deeply");
    nesting_failed = true;
    *error = 1;
    return nullptr;
  }
  InfixState state(interp, error);
  Step step = Step::Next;
  while (*p && step == Step::Next) {
    const char c = *p;
    if (strcmp(state.pending, "?") == 0 && state.stack.size() >= 1) {
      if (recording) {
        refuse_recording();
        return nullptr;
      }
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

namespace {

// ---- Compiled expressions ----
// Expressions usually reach the evaluator with their variables already
// substituted, so the same expression comes back with other numbers in it. Its
// shape (the text with every run of digits written as one "0") decides every
// step of the precedence pass and of the stack evaluation, since both treat
// digits alike; only the operands differ. A shape seen twice is compiled into the
// steps of its evaluation, and later texts of that shape replay them with their
// own runs of digits. The shape is the key, so any other text finds no program;
// a program runs only while every operator word it applies names a built-in
// operator command, and anything else takes the text path.

int32_t count_zeros(const std::string &text) {
  int32_t zeros = 0;
  for (char c : text) zeros += c == '0';
  return zeros;
}

// True when every "0" of text stands alone (no digit beside it) and there are
// runs of them: the runs of digits of the shape, each still in its place.
bool zeros_are_runs(const char *text, int32_t runs) {
  int32_t zeros = 0;
  for (const char *p = text; *p; ++p) {
    if (!vexaIsDigit(*p)) continue;
    if (*p != '0' || vexaIsDigit(p[1])) return false;
    ++zeros;
  }
  return zeros == runs;
}

// The steps of the stack evaluation of a shape with runs runs of digits (after
// the precedence pass when asked); null when such texts have to be evaluated as
// text each time: bracketed commands, unbalanced parentheses, a ternary, a
// function call, or any form the evaluation reports.
std::unique_ptr<ExprProgram> compile_expression(const char *shape, int32_t runs, bool precedence) {
  if (strchr(shape, '[') || strchr(shape, kMarker)) return nullptr;
  char *source = vexaCopyText(shape);
  if (precedence && vexaApplyOperatorPrecedence(&source) != 0) {
    free(source);
    return nullptr;
  }
  int status = VEXA_OK;
  char *prepared = zeros_are_runs(source, runs) ? prepare_text(nullptr, source, &status) : nullptr;
  free(source);  // prepare_text runs nothing here: the shape has no brackets
  if (!prepared || count_balance(prepared, "(", ")") != 0) {
    free(prepared);
    return nullptr;
  }
  auto program = std::make_unique<ExprProgram>();
  Recorder recorder{program.get(), 0};
  const int32_t saved_depth = infix_depth;
  const bool saved_failed = nesting_failed;
  infix_depth = 0;  // the program may later run at any depth: its own nesting is what counts
  recording = &recorder;
  const char *at = prepared;
  int32_t error = 0;
  char *value = vexaExprEvalInfix(nullptr, &at, &error);
  recording = nullptr;
  infix_depth = saved_depth;
  nesting_failed = saved_failed;
  free(prepared);
  program->has_value = value != nullptr;
  program->end_error = error;
  free(value);
  int32_t pushed_runs = 0;
  for (const ProgramStep &step : program->steps)
    if (step.kind == ProgramStep::kPush) pushed_runs += count_zeros(program->literals[static_cast<size_t>(step.text)]);
  if (recorder.refused || pushed_runs != runs) return nullptr;  // every run must reach the stack in order
  program->hints.assign(program->operators.size(), -1);
  program->commands.resize(program->operators.size());
  for (const std::string &literal : program->literals)
    program->runs.push_back(literal == "0"                              ? LiteralRuns::kWhole
                            : literal.find('0') == std::string::npos ? LiteralRuns::kNone
                                                                       : LiteralRuns::kMixed);
  return program;
}

// The command that word names when it is a built-in operator command, else
// null; *hint remembers where it was found in the table (names are unique there,
// so a hint that still bears the name is the command the evaluator finds).
const vexaCmd *operator_command(vexaInterp *interp, const char *word, int32_t *hint) {
  if (!interp->cmd_sorted) return nullptr;
  const int32_t at = *hint;
  const vexaCmd *cmd = at >= 0 && at < interp->cmd_count && strcmp(interp->cmd_table[at].name, word) == 0
                           ? &interp->cmd_table[at]
                           : vexaGetCommand(interp, word);
  if (!cmd || !(cmd->traits & VEXA_CMD_OPERATOR)) return nullptr;
  *hint = static_cast<int32_t>(cmd - interp->cmd_table);
  return cmd;
}

// True when every operator word of the program names a built-in operator command
// now, each kept in the program's commands while it runs.
bool operators_are_builtin(vexaInterp *interp, ExprProgram &program) {
  for (size_t k = 0; k < program.operators.size(); ++k) {
    const std::string &word = program.literals[static_cast<size_t>(program.operators[k])];
    const vexaCmd *cmd = operator_command(interp, word.c_str(), &program.hints[k]);
    if (!cmd) return false;
    program.commands[k] = *cmd;
  }
  return true;
}

// Runs a built-in operator command on words that need no parse, as the evaluator
// runs a found command while no trace, stack trace or single step is on: the
// result cleared first, the command counted, its words shown in the frame. With
// any of those hooks on, or at the evaluator's nesting limit, the words go
// through the evaluator itself.
int call_operator(vexaInterp *interp, const vexaCmd &cmd, int32_t count, const char *const *words,
                  const size_t *lengths) {
  if (interp->trace_on || opt_stacktrace || single_step || interp->eval_depth >= vexaLimits.eval_depth)
    return vexaEvalWords(interp, count, words, lengths);
  char *argv[4] = {const_cast<char *>(words[0]), const_cast<char *>(words[1]), const_cast<char *>(words[2]), nullptr};
  interp->exec_count++;
  interp->callframe->argc = count;
  interp->callframe->argv = argv;
  interp->result_type = 0;
  if (count == 3 && vexaAnswerPlainOperation(interp, &cmd, argv)) return VEXA_OK;
  vexaSetResult(interp, "", 0);
  ++interp->eval_depth;
  const int status = vexaCallHandler(interp, cmd.handler, count, argv, cmd.privdata);
  --interp->eval_depth;
  return status;
}

// The compiled form of an operator application: its words straight to the
// command when none needs the parse, else the line as the text path runs it.
int run_compiled_operator(vexaInterp *interp, const vexaCmd &cmd, const char *const *words, const size_t *lengths,
                          const bool *digits, int32_t count) {
  const char *texts[3];
  size_t sizes[3];
  texts[0] = words[0];
  sizes[0] = lengths[0];
  for (int32_t k = 1; k < count; ++k) {
    if (digits[k] && words[k][lengths[k]] == 0) {  // a run of digits that is a whole word of the text
      texts[k] = words[k];
      sizes[k] = lengths[k];
      continue;
    }
    if ((texts[k] = simple_variable_value(interp, words[k], lengths[k])) != nullptr) {
      sizes[k] = strlen(texts[k]);
      continue;
    }
    if (!is_plain_word(words[k], lengths[k]) || words[k][lengths[k]] != 0)
      return run_operator_line(interp, words, lengths, count);
    texts[k] = words[k];
    sizes[k] = lengths[k];
  }
  return call_operator(interp, cmd, count, texts, sizes);
}

// A run of digits of the text being evaluated.
struct DigitRun {
  const char *at;
  size_t length;
};

// The shape of an expression text, made from its words as expr joins them
// (blanks between, "{}" for an empty word), with its runs of digits; false when
// the text is too long to be worth a program.
constexpr size_t kMaxShape = 400;
constexpr size_t kMaxRuns = 64;

struct TextShape {
  char text[kMaxShape + 1];
  size_t length = 0;
  DigitRun runs[kMaxRuns];
  size_t run_count = 0;
  uint64_t hash = 0xCBF29CE484222325ull;  // of the text so far

  bool add_word(const char *word) {
    if (!*word) word = "{}";
    for (const char *p = word; *p;) {
      if (length >= kMaxShape) return false;
      char c = *p;
      if (vexaIsDigit(c)) {
        if (run_count >= kMaxRuns) return false;
        const char *from = p;
        while (vexaIsDigit(*p)) ++p;
        runs[run_count++] = DigitRun{from, static_cast<size_t>(p - from)};
        c = '0';
      } else {
        ++p;
      }
      text[length++] = c;
      hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    return true;
  }
  bool add_blank() {
    if (length >= kMaxShape) return false;
    text[length++] = ' ';
    hash = (hash ^ static_cast<unsigned char>(' ')) * 0x100000001B3ull;
    return true;
  }
  void finish(bool precedence) {
    text[length] = 0;
    hash ^= (precedence ? 0x9E3779B97F4A7C15ull : 0xC2B2AE3D27D4EB4Full) ^ (hash >> 29);
  }
};

// An item of the stack while a program runs: a literal of the program, a run of
// digits of the text, or a value of its own.
struct RunItem {
  const char *at;  // the literal or the run; null for a value of its own
  size_t length;
  bool digits;     // a run of digits
  std::string value;
  const char *text() const { return at ? at : value.c_str(); }
  size_t size() const { return at ? length : value.size(); }
};

// A literal pushed by the program, with the runs of digits that its "0"s stand
// for put back (the next *next_run of them).
void push_literal(std::vector<RunItem> &items, size_t &top, const std::string &literal, LiteralRuns runs,
                  const TextShape &shape, size_t &next_run) {
  if (top == items.size()) items.emplace_back();
  RunItem &item = items[top++];
  item.digits = runs == LiteralRuns::kWhole;
  if (runs == LiteralRuns::kWhole) {
    const DigitRun &run = shape.runs[next_run++];
    item.at = run.at;
    item.length = run.length;
    return;
  }
  if (runs == LiteralRuns::kNone) {
    item.at = literal.c_str();
    item.length = literal.size();
    return;
  }
  item.at = nullptr;
  item.value.clear();
  for (char c : literal) {
    if (c != '0') {
      item.value += c;
      continue;
    }
    const DigitRun &run = shape.runs[next_run++];
    item.value.append(run.at, run.length);
  }
}

// Replays the program over the runs of digits of the text. A new heap text, or
// null with *error set as the stack evaluation would set it.
char *run_program(vexaInterp *interp, const ExprProgram &program, const TextShape &shape, std::vector<RunItem> &items,
                  int32_t *error, bool *value_is_result) {
  size_t top = 0;  // items in use
  size_t next_run = 0;
  auto push_value = [&](const char *text, size_t length) {
    if (top == items.size()) items.emplace_back();
    items[top].at = nullptr;
    items[top].digits = false;
    items[top].value.assign(text, length);
    ++top;
  };
  for (const ProgramStep &step : program.steps) {
    switch (step.kind) {
      case ProgramStep::kPush:
        push_literal(items, top, program.literals[static_cast<size_t>(step.text)],
                     program.runs[static_cast<size_t>(step.text)], shape, next_run);
        break;
      case ProgramStep::kApply: {
        const char *words[3];
        size_t lengths[3];
        bool digits[3] = {false, false, false};
        const std::string &op = program.literals[static_cast<size_t>(step.text)];
        words[0] = op.c_str();
        lengths[0] = op.size();
        size_t taken = 0;
        for (int32_t k = 0; k < step.count; ++k) taken += step.word[k] < 0;
        size_t next = top - taken;
        for (int32_t k = 0; k < step.count; ++k) {
          if (step.word[k] >= 0) {
            const std::string &literal = program.literals[static_cast<size_t>(step.word[k])];
            words[k + 1] = literal.c_str();
            lengths[k + 1] = literal.size();
          } else {
            words[k + 1] = items[next].text();
            lengths[k + 1] = items[next].size();
            digits[k + 1] = items[next].digits;
            ++next;
          }
        }
        const int status = run_compiled_operator(interp, program.commands[static_cast<size_t>(step.command)], words,
                                                 lengths, digits, step.count + 1);
        if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) {
          *error = status;
          interp->last_code = status;
          return nullptr;
        }
        top -= taken;
        if (interp->result)
          push_value(interp->result, static_cast<size_t>(interp->result_len));
        else
          push_value("", 0);
        break;
      }
      case ProgramStep::kLookupTop: {
        RunItem &item = items[top - 1];
        const std::string name(item.text(), item.size());
        vexaVar *var = vexaGetVar(interp, name.c_str(), -1);
        if (var && var->val && *var->val) {
          --top;
          push_value(var->val, strlen(var->val));
        }
        break;
      }
      case ProgramStep::kJoin: {
        std::string joined;
        for (size_t k = top - static_cast<size_t>(step.count); k < top; ++k) {
          if (k > top - static_cast<size_t>(step.count)) joined += ' ';
          joined.append(items[k].text(), items[k].size());
        }
        top -= static_cast<size_t>(step.count);
        push_value(joined.c_str(), joined.size());
        break;
      }
    }
  }
  if (!program.has_value) {
    *error = program.end_error;
    return nullptr;
  }
  const size_t length = items[0].size();
  if (value_is_result && interp->result && static_cast<size_t>(interp->result_len) == length &&
      memcmp(interp->result, items[0].text(), length) == 0) {
    *value_is_result = true;  // the last operator's result, which the caller keeps as it is
    return nullptr;
  }
  char *value = static_cast<char *>(malloc(items[0].size() + 1));
  if (!value) throw std::bad_alloc();
  memcpy(value, items[0].text(), items[0].size());
  value[items[0].size()] = 0;
  return value;
}

using ProgramSlot = vexaProgramSlot;
constexpr size_t kProgramSlots = vexaProgramCache::kSlots;
std::vector<RunItem> shared_items;  // reused by runs that do not overlap
bool shared_items_busy = false;

// Whether two compilations of one shape came out the same (both none counts).
[[maybe_unused]] bool same_program(const ExprProgram *a, const ExprProgram *b) {
  if (!a || !b) return a == b;
  if (a->literals != b->literals || a->operators != b->operators || a->steps.size() != b->steps.size() ||
      a->nesting != b->nesting || a->has_value != b->has_value || a->end_error != b->end_error)
    return false;
  for (size_t k = 0; k < a->steps.size(); ++k) {
    const ProgramStep &x = a->steps[k], &y = b->steps[k];
    if (x.kind != y.kind || x.text != y.text || x.command != y.command || x.count != y.count ||
        x.word[0] != y.word[0] || x.word[1] != y.word[1])
      return false;
  }
  return true;
}

// The slot holding the program of the shape, compiled now on the shape's second
// sight; null when there is none yet.
ProgramSlot *program_slot(const TextShape &shape, bool precedence) {
  vexaProgramCache &cache = vexa_core_caches.programs;
  ProgramSlot &slot = cache.slots[shape.hash % kProgramSlots];
  if (slot.hash == shape.hash && slot.precedence == precedence && slot.shape.size() == shape.length &&
      memcmp(slot.shape.data(), shape.text, shape.length) == 0) {
    if (vexaCheckThisHit())
      VEXA_ASSERT(same_program(compile_expression(shape.text, static_cast<int32_t>(shape.run_count), precedence).get(),
                               slot.program.get()));
    return &slot;
  }
  uint64_t &seen = cache.seen[shape.hash % kProgramSlots];
  if (seen != shape.hash || slot.running) {
    seen = shape.hash;
    return nullptr;
  }
  slot.program = compile_expression(shape.text, static_cast<int32_t>(shape.run_count), precedence);
  slot.hash = shape.hash;
  slot.shape.assign(shape.text, shape.length);
  slot.precedence = precedence;
  return &slot;
}

}  // namespace

void vexaReleaseExpressionScratch() {
  if (!shared_items_busy) std::vector<RunItem>().swap(shared_items);
}

namespace {

// Evaluates the text of the shape through its program. False when there is none
// that may run now (the caller evaluates the text); otherwise *value and *error
// are what the stack evaluation of the prepared text leaves.
bool run_compiled(vexaInterp *interp, const TextShape &shape, bool precedence, char **value, int32_t *error,
                  bool *value_is_result = nullptr) {
  ProgramSlot *slot = program_slot(shape, precedence);
  if (!slot || !slot->program) return false;
  ExprProgram &program = *slot->program;
  if (infix_depth + program.nesting > vexaLimits.expr_nesting || !operators_are_builtin(interp, program)) return false;
  std::vector<RunItem> own_items;
  std::vector<RunItem> &items = shared_items_busy ? own_items : shared_items;
  const bool took_shared = !shared_items_busy;
  shared_items_busy = true;
  slot->running = true;
  *error = 0;
  try {
    *value = run_program(interp, program, shape, items, error, value_is_result);
  } catch (...) {
    slot->running = false;
    if (took_shared) shared_items_busy = false;
    throw;
  }
  slot->running = false;
  if (took_shared) shared_items_busy = false;
  return true;
}

// The compiled path of vexaExprEvaluate (no precedence pass) and of expr (the
// words joined, then the pass): false when the text takes the text path.
bool run_compiled_text(vexaInterp *interp, const char *text, char **value, int32_t *error) {
  if (!vexaCachesEnabled()) return false;
  TextShape shape;
  if (!*text || !shape.add_word(text)) return false;
  shape.finish(false);
  return run_compiled(interp, shape, false, value, error);
}

// The common end of an evaluation: last_code from the error out and the value.
int evaluation_status(vexaInterp *interp, int32_t error, const char *value) {
  if (error != 0)
    interp->last_code = VEXA_ERROR;
  else if (interp->last_code == VEXA_OK && !value)
    interp->last_code = VEXA_ERROR;
  return interp->last_code;
}

}  // namespace

int vexaExprEvaluate(vexaInterp *interp, const char *text, char **value) {
  free_and_null(value);
  if (vexaAllocationFails(VEXA_ALLOC_EXPRESSION)) throw std::bad_alloc();
  interp->last_code = VEXA_OK;
  int32_t compiled_error = 0;
  if (text && run_compiled_text(interp, text, value, &compiled_error))
    return evaluation_status(interp, compiled_error, *value);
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
  return evaluation_status(interp, error, *value);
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
int vexaEvaluateLiteralOperation(vexaInterp *interp, char **argv, bool *has_value) {
  interp->last_code = VEXA_OK;
  *has_value = false;
  int32_t error = 0;
  {
    NestingGuard nesting;
    if (nesting.too_deep()) {
      vexaReportErrorAt(interp, "expr: Expression nested too deeply");
      nesting_failed = true;
      error = 1;
    } else {
      const char *texts[3] = {argv[2], argv[1], argv[3]};
      const size_t lengths[3] = {strlen(argv[2]), strlen(argv[1]), strlen(argv[3])};
      static int32_t hints[16];  // by the operator's characters; a wrong one only costs a search
      const vexaCmd *cmd = operator_command(interp, argv[2], &hints[(argv[2][0] + argv[2][1]) & 15]);
      const int status = cmd ? call_operator(interp, *cmd, 3, texts, lengths) : vexaEvalWords(interp, 3, texts, lengths);
      if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) {
        error = status;
        interp->last_code = status;
      } else {
        *has_value = *vexaResultText(interp) != 0;
      }
    }
  }
  if (error != 0)
    interp->last_code = VEXA_ERROR;
  else if (interp->last_code == VEXA_OK && !*has_value)
    interp->last_code = VEXA_ERROR;
  return interp->last_code;
}

// ---- Integer expressions kept by their callers ----
// A planned "expr" whose words are runs of digits, variables holding them and
// operator words has a shape known from its words alone; its program, made
// once, is flattened here into steps over integers. A run answers without texts
// only while every value it meets is a plain integer and every operator word
// names a built-in operator command answering its operation on them; otherwise
// the caller runs the words as expr does.

struct vexaIntExpression {
  struct Step {
    // kLookup: the top item names a variable whose value would replace it.
    enum Kind : uint8_t { kRun, kConstant, kApply, kLookup } kind;
    int32_t op;                // kApply: the operator among ops
    int32_t taken;             // kApply: its operands from the stack
    bool from_stack[2];        // kApply: each operand from the stack, or a constant
    int64_t constant[2];       // kConstant: [0] the value; kApply: the constant operands
  };
  std::vector<Step> steps;
  std::vector<std::string> ops;  // the operator words, each once
  int32_t applies = 0;
  int32_t nesting = 0;
  int32_t depth = 0;  // the most items on the stack at once
  // What each operator word named when last found, under this table count.
  std::vector<const vexaCmd *> found;
  const vexaInterp *found_in = nullptr;
  uint64_t found_under = 0;
};

namespace {

constexpr int64_t kPlainBound = 1000000000000000000;  // a plain integer has at most 18 digits
constexpr int32_t kIntStackDepth = 64;

// A literal of the program read as a plain integer constant.
bool constant_of(const std::string &literal, int64_t *value) { return read_plain_int64(literal.c_str(), value); }

int32_t op_index(vexaIntExpression &e, const std::string &word) {
  for (size_t k = 0; k < e.ops.size(); ++k)
    if (e.ops[k] == word) return static_cast<int32_t>(k);
  e.ops.push_back(word);
  return static_cast<int32_t>(e.ops.size() - 1);
}

// The steps of a program over integers; false when it has a step that is not
// one (a lookup, a join, an operator of one word, a literal that is no plain
// integer) or does not end with one answer of an operator on the stack.
bool flatten(const ExprProgram &program, vexaIntExpression &e) {
  if (!program.has_value) return false;
  int32_t top = 0;
  bool top_applied = false;
  for (const ProgramStep &step : program.steps) {
    if (step.kind == ProgramStep::kLookupTop && top > 0) {
      e.steps.push_back(vexaIntExpression::Step{vexaIntExpression::Step::kLookup, 0, 0, {false, false}, {0, 0}});
      continue;
    }
    if (step.kind != ProgramStep::kPush && step.kind != ProgramStep::kApply) return false;
    const std::string &literal = program.literals[static_cast<size_t>(step.text)];
    vexaIntExpression::Step flat{};
    if (step.kind == ProgramStep::kPush) {
      LiteralRuns runs = program.runs[static_cast<size_t>(step.text)];
      if (runs == LiteralRuns::kWhole) {
        flat.kind = vexaIntExpression::Step::kRun;
      } else if (runs == LiteralRuns::kNone && constant_of(literal, &flat.constant[0])) {
        flat.kind = vexaIntExpression::Step::kConstant;
      } else {
        return false;
      }
      top_applied = false;
      ++top;
    } else if (step.kind == ProgramStep::kApply && step.count == 2) {
      flat.kind = vexaIntExpression::Step::kApply;
      flat.op = op_index(e, literal);
      for (int k = 0; k < 2; ++k) {
        flat.from_stack[k] = step.word[k] < 0;
        if (flat.from_stack[k])
          ++flat.taken;
        else if (!constant_of(program.literals[static_cast<size_t>(step.word[k])], &flat.constant[k]))
          return false;
      }
      if (top < flat.taken) return false;
      top = top - flat.taken + 1;
      top_applied = true;
      ++e.applies;
    } else {
      return false;
    }
    e.depth = std::max(e.depth, top);
    e.steps.push_back(flat);
  }
  return top == 1 && top_applied && e.depth <= kIntStackDepth;
}

// The operators' commands, each a built-in operator command with an integer
// operation; false when one is not.
bool find_int_operators(vexaInterp *interp, vexaIntExpression &e) {
  if (e.found_in == interp && e.found_under == vexaCommandTableChanges) {
    if (vexaCheckThisHit())
      for (size_t k = 0; k < e.ops.size(); ++k) VEXA_ASSERT(e.found[k] == vexaGetCommand(interp, e.ops[k].c_str()));
    return true;
  }
  for (size_t k = 0; k < e.ops.size(); ++k) {
    const vexaCmd *cmd = vexaGetCommand(interp, e.ops[k].c_str());
    if (!cmd || !(cmd->traits & VEXA_CMD_OPERATOR) || vexaCmdOperation(cmd) < 0) return false;
    e.found[k] = cmd;
  }
  e.found_in = interp;
  e.found_under = vexaCommandTableChanges;
  return true;
}

}  // namespace

std::shared_ptr<vexaIntExpression> vexaCompileIntExpression(const char *shape, int32_t runs) {
  std::unique_ptr<ExprProgram> program = compile_expression(shape, runs, true);
  if (!program) return nullptr;
  auto e = std::make_shared<vexaIntExpression>();
  if (!flatten(*program, *e)) return nullptr;
  e->nesting = program->nesting;
  e->found.assign(e->ops.size(), nullptr);
  return e;
}

bool vexaSameIntExpression(const vexaIntExpression *a, const vexaIntExpression *b) {
  if (!a || !b) return a == b;
  if (a->ops != b->ops || a->steps.size() != b->steps.size() || a->nesting != b->nesting) return false;
  for (size_t k = 0; k < a->steps.size(); ++k) {
    const vexaIntExpression::Step &x = a->steps[k], &y = b->steps[k];
    if (x.kind != y.kind || x.op != y.op || x.taken != y.taken || x.from_stack[0] != y.from_stack[0] ||
        x.from_stack[1] != y.from_stack[1] || x.constant[0] != y.constant[0] || x.constant[1] != y.constant[1])
      return false;
  }
  return true;
}

bool vexaRunIntExpression(vexaInterp *interp, vexaIntExpression &e, const int64_t *runs, int64_t *answer) {
  // As run_compiled and call_operator would go, without a report.
  if (infix_depth + e.nesting > vexaLimits.expr_nesting || interp->trace_on || opt_stacktrace || single_step ||
      interp->eval_depth >= vexaLimits.eval_depth || !find_int_operators(interp, e))
    return false;
  int64_t stack[kIntStackDepth];
  int32_t top = 0;
  for (const vexaIntExpression::Step &step : e.steps) {
    switch (step.kind) {
      case vexaIntExpression::Step::kRun:
        stack[top++] = *runs++;
        break;
      case vexaIntExpression::Step::kConstant:
        stack[top++] = step.constant[0];
        break;
      case vexaIntExpression::Step::kLookup:
        // Missing: a name starting with a digit in a frame without such names.
        if (stack[top - 1] < 0 || interp->callframe->digit_names != 0) return false;
        break;
      case vexaIntExpression::Step::kApply: {
        int64_t operand[2];
        int32_t next = top - step.taken;
        for (int k = 0; k < 2; ++k) {
          operand[k] = step.from_stack[k] ? stack[next++] : step.constant[k];
          // An answer read again as an operand must read as a plain integer.
          if (operand[k] <= -kPlainBound || operand[k] >= kPlainBound) return false;
        }
        top -= step.taken;
        if (!vexaOperate(vexaCmdOperation(e.found[static_cast<size_t>(step.op)]), operand[0], operand[1], &stack[top]))
          return false;
        ++top;
        break;
      }
    }
  }
  interp->exec_count += e.applies;
  interp->result_type = 0;
  vexaSetIntResult(interp, stack[0]);
  interp->last_code = VEXA_OK;
  *answer = stack[0];
  return true;
}

bool vexaAnswerLiteralOperation(vexaInterp *interp, const vexaCmd *op, int64_t a, int64_t b, int64_t *answer) {
  int64_t value;
  // As vexaEvaluateLiteralOperation and call_operator would go, without a report.
  if (infix_depth + 1 > vexaLimits.expr_nesting || interp->trace_on || opt_stacktrace || single_step ||
      interp->eval_depth >= vexaLimits.eval_depth || !(op->traits & VEXA_CMD_OPERATOR) ||
      !vexaOperate(vexaCmdOperation(op), a, b, &value))
    return false;
  interp->exec_count++;
  interp->result_type = 0;
  vexaSetIntResult(interp, value);
  interp->last_code = VEXA_OK;
  *answer = value;
  return true;
}

bool vexaExprRunCompiledWords(vexaInterp *interp, int32_t argc, char **argv, char **value, bool *value_is_result,
                              int *status) {
  if (!vexaCachesEnabled()) return false;
  TextShape shape;
  for (int32_t k = 1; k < argc; ++k)
    if ((k > 1 && !shape.add_blank()) || !shape.add_word(argv[k])) return false;
  shape.finish(true);
  int32_t error = 0;
  free_and_null(value);
  *value_is_result = false;
  interp->last_code = VEXA_OK;
  if (!run_compiled(interp, shape, true, value, &error, value_is_result)) return false;
  *status = evaluation_status(interp, error, *value || *value_is_result ? "" : nullptr);
  return true;
}
