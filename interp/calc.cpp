// Expression translation: the precedence pass (products before sums, "&&"/"||"
// last, runs of signs refused), the translation of infix text into nested prefix
// commands ("[+ $x [funct sqrt 16]]") with constant parts folded to their value,
// and the command calc, which translates its words and runs the translation.
#include "interp/calc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/string_search.h"
#include "incw/checks.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/expression.h"
#include "interp/math_functions.h"
#include "interp/nesting_limits.h"
#include "interp/options.h"
#include "interp/variables.h"

int16_t vexa_fold_constants = 1;

namespace {

constexpr int32_t kPrecedenceTokens = 2000;
constexpr int32_t kTranslationItems = 1000;

bool is_alpha(char c) { return isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_alnum(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

// The end of the group that opens at text[at] (one past its closing character),
// or npos when it never closes.
size_t group_end(const std::string &text, size_t at, char open, char close) {
  int32_t found = find_matching_close(text.c_str() + at, open, close);
  return found > 0 ? at + static_cast<size_t>(found) : std::string::npos;
}

// The end of a double-quoted text opening at text[at]: one past the next quote,
// or the end of the text.
size_t quote_end(const std::string &text, size_t at) {
  size_t quote = text.find('"', at + 1);
  return quote == std::string::npos ? text.size() : quote + 1;
}

// Nesting of the two recursive passes.
int32_t nesting = 0;

struct NestingGuard {
  NestingGuard() { ++nesting; }
  ~NestingGuard() { --nesting; }
  NestingGuard(const NestingGuard &) = delete;
  NestingGuard &operator=(const NestingGuard &) = delete;
  bool too_deep() const { return nesting > vexaLimits.calc_nesting; }
};

// ---- Precedence pass ----

bool has_run_of_signs(const std::string &text) {
  int32_t run = 0;
  for (char c : text) {
    run = c == '+' || c == '-' ? run + 1 : 0;
    if (run > 2) return true;
  }
  return false;
}

// The end of a bracketed command, braced group or quoted text opening at
// text[k], which the logical grouping copies whole; npos for any other character.
size_t whole_group_end(const std::string &text, size_t k) {
  if (text[k] == '[') return group_end(text, k, '[', ']');
  if (text[k] == '{') return group_end(text, k, '{', '}');
  if (text[k] == '"') return quote_end(text, k);
  return std::string::npos;
}

// The positions of the "&&" and "||" outside parentheses, bracketed commands,
// braced groups and quoted texts (those inside parentheses are the business of
// the pass over that group).
std::vector<size_t> logical_operators(const std::string &text) {
  std::vector<size_t> found;
  int32_t depth = 0;
  for (size_t k = 0; k < text.size();) {
    size_t whole = whole_group_end(text, k);
    if (whole != std::string::npos) {
      k = whole;
      continue;
    }
    const char c = text[k];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && (c == '&' || c == '|') && k + 1 < text.size() && text[k + 1] == c) {
      found.push_back(k);
      k += 2;
      continue;
    }
    ++k;
  }
  return found;
}

// "a && b || c" becomes "((a )&&( b ))||( c)": each "&&" or "||" closes what was
// read so far in parentheses and opens one for what follows; tabs become blanks.
// A text whose operators all stand between ")" and "(" is grouped already.
std::string group_logical(const std::string &text) {
  const std::vector<size_t> ops = logical_operators(text);
  bool grouped = true;
  for (size_t at : ops)
    if (at == 0 || text[at - 1] != ')' || at + 2 >= text.size() || text[at + 2] != '(') grouped = false;
  if (ops.empty() || grouped) return text;
  auto part = [&text](size_t from, size_t to) {
    std::string piece = text.substr(from, to - from);
    for (char &c : piece)
      if (c == '\t') c = ' ';
    return piece;
  };
  std::string out;
  size_t from = 0;
  for (size_t at : ops) {
    out = from == 0 ? "(" + part(from, at) + ")" : "(" + out + part(from, at) + "))";
    out += text.substr(at, 2) + "(";
    from = at + 2;
  }
  return out + part(from, text.size()) + ")";
}

bool is_operator_token(const std::string &token) {
  return !token.empty() && strchr("+-*/^%&|!><=,?~", token[0]) != nullptr;
}

bool is_blank_token(const std::string &token) { return !token.empty() && token[0] == ' '; }

bool is_operand_token(const std::string &token) { return !is_operator_token(token) && !is_blank_token(token); }

bool is_operand_char(char c) { return is_alnum(c) || c == '$' || c == '_' || c == ':' || c == '.'; }

int32_t apply_precedence(const std::string &text, std::string &out);

// Splits the text into tokens: bracketed commands, braced groups, quoted texts and
// parenthesised groups (themselves passed through the precedence pass) whole,
// operands, operators and runs of blanks. 0, or the failure of a group.
int32_t tokenize(const std::string &text, std::vector<std::string> &tokens) {
  bool after_operator = true;  // at the start, or after an operator (blanks aside)
  for (size_t k = 0; k < text.size();) {
    if (static_cast<int32_t>(tokens.size()) >= kPrecedenceTokens) return VEXA_PRECEDENCE_TOO_MANY_TOKENS;
    const char c = text[k];
    const char next = k + 1 < text.size() ? text[k + 1] : 0;
    size_t whole = whole_group_end(text, k);
    if ((c == '[' || c == '{') && whole == std::string::npos) whole = text.size();  // never closed
    if (whole != std::string::npos) {
      tokens.push_back(text.substr(k, whole - k));
      k = whole;
      after_operator = false;
      continue;
    }
    if (c == '(') {
      size_t end = group_end(text, k, '(', ')');
      const bool closed = end != std::string::npos;
      const std::string inner = text.substr(k + 1, closed ? end - k - 2 : std::string::npos);
      std::string group;
      int32_t failure = apply_precedence(inner, group);
      if (failure == VEXA_PRECEDENCE_RUN_OF_SIGNS)
        console_printf("aop@%li: FATAL: Invalid +/- combination in '%s'\r\n", 91061L, inner.c_str());
      if (failure != 0) return failure;
      const bool call = !tokens.empty() && is_alpha(tokens.back()[0]);
      if (call)
        tokens.back() += "(" + group + (closed ? ")" : "");
      else if (!closed)
        tokens.push_back("(" + group);
      else {
        tokens.push_back("(");
        if (!group.empty()) tokens.push_back(group);
        tokens.push_back(")");
      }
      k = closed ? end : text.size();
      after_operator = false;
      continue;
    }
    if ((c == '+' || c == '-') && after_operator && (is_alnum(next) || next == '$')) {
      size_t end = k + 1;
      while (end < text.size() && is_operand_char(text[end])) ++end;
      tokens.push_back(text.substr(c == '+' ? k + 1 : k, c == '+' ? end - k - 1 : end - k));
      k = end;
      after_operator = false;
      continue;
    }
    if (is_operand_char(c) && (c != '.' || is_alnum(next))) {
      size_t end = k;
      while (end < text.size() && is_operand_char(text[end])) ++end;
      tokens.push_back(text.substr(k, end - k));
      k = end;
      after_operator = false;
      continue;
    }
    const bool doubled = next == c && strchr("*<>&|", c) != nullptr;
    if (doubled || (next == '=' && strchr("+-*/^%&|!><", c))) {
      tokens.push_back(text.substr(k, 2));
      k += 2;
      after_operator = true;
      continue;
    }
    if (strchr("+-*/&|^%><!=,?~", c) && c != 0) {
      tokens.push_back(std::string(1, c));
      ++k;
      after_operator = true;
      continue;
    }
    if (vexaIsBlank(c)) {
      size_t end = k;
      while (end < text.size() && vexaIsBlank(text[end])) ++end;
      tokens.push_back(std::string(end - k, ' '));
      k = end;
      continue;
    }
    if (c == ')') {  // a stray ")" stays, so that the evaluator reports the mismatch
      tokens.push_back(")");
      ++k;
      after_operator = false;
      continue;
    }
    ++k;  // anything else is dropped
  }
  return 0;
}

// The nearest "+" or "-" token outside parentheses before the end of the output,
// or -1.
int32_t nearest_sign(const std::vector<std::string> &out) {
  int32_t depth = 0;
  for (int32_t k = static_cast<int32_t>(out.size()) - 1; k >= 0; --k) {
    const std::string &token = out[k];
    if (token == ")") ++depth;
    if (token == "(" && depth > 0) --depth;
    if (depth == 0 && (token == "+" || token == "-")) return k;
  }
  return -1;
}

// Puts products, quotients and powers that follow a "+" or "-" in parentheses,
// closed before the next "+" or "-" or at the end, and joins the tokens.
std::string group_products(const std::vector<std::string> &tokens) {
  std::vector<std::string> out;
  int32_t opened = 0;
  bool grouped = false;
  for (const std::string &token : tokens) {
    if (token == "+" || token == "-") {
      for (; opened > 0; --opened) out.push_back(")");
      grouped = false;
    } else if (token == "*" || token == "/" || token == "**") {
      if (!(grouped && !out.empty() && is_operand_token(out.back()))) {
        int32_t sign = nearest_sign(out);
        if (sign >= 0) {
          out.insert(out.begin() + sign + 1, "(");
          ++opened;
        }
        grouped = true;
      }
    } else if (!is_operand_token(token)) {
      grouped = false;
    }
    out.push_back(token);
  }
  for (; opened > 0; --opened) out.push_back(")");
  std::string text;
  if (!out.empty()) {
    const std::string &first = out.front();
    if (first == "-" || (first.size() > 1 && first[0] == '-' && (is_alnum(first[1]) || first[1] == '(')))
      text = "0";
  }
  for (const std::string &token : out) text += token;
  return text;
}

int32_t apply_precedence(const std::string &text, std::string &out) {
  NestingGuard guard;
  if (guard.too_deep()) return VEXA_PRECEDENCE_TOO_DEEP;
  if (text.find_first_of("+-&|") == std::string::npos) {
    out = text;
    return 0;
  }
  if (has_run_of_signs(text)) return VEXA_PRECEDENCE_RUN_OF_SIGNS;
  const bool logical = text.find("&&") != std::string::npos || text.find("||") != std::string::npos;
  std::vector<std::string> tokens;
  int32_t failure = tokenize(logical ? group_logical(text) : text, tokens);
  if (failure != 0) return failure;
  out = group_products(tokens);
  return 0;
}

// ---- Translation ----

// One entry of the postfix list: an operand (arity 0) or an operator.
struct Postfix {
  std::string text;
  int32_t arity;
};

// An operator waiting for the operands that follow it.
struct Waiting {
  std::string op;
  int32_t arity;
  int32_t remaining;
};

bool translate(const std::string &text, std::string &out);

void verbose_note(const char *what) {
  if (opt_verbose || debug_flag) console_printf("%s: %s", "decompose_expression", what);
}

// Reads infix text into a postfix list: each operand goes before the operator
// that waits for it, so operators apply from left to right.
class PostfixReader {
 public:
  bool read(const std::string &text, std::vector<Postfix> &list);

 private:
  std::vector<Postfix> *list_ = nullptr;
  std::vector<Waiting> waiting_;
  bool counted_ = false;  // the last value counted toward the waiting operator on top
  bool expect_operand_ = true;

  void add_value(const std::string &value);
  void add_operator(const char *op, int32_t arity);
  bool read_operand(const std::string &text, size_t &k);
};

void PostfixReader::add_value(const std::string &value) {
  list_->push_back({value, 0});
  counted_ = false;
  while (!waiting_.empty()) {
    Waiting &top = waiting_.back();
    if (--top.remaining > 0) {
      counted_ = true;
      break;
    }
    list_->push_back({top.op, top.arity});
    waiting_.pop_back();
  }
  expect_operand_ = false;
}

void PostfixReader::add_operator(const char *op, int32_t arity) {
  // A binary or ternary operator takes the last value as its first operand.
  if (arity >= 2 && !expect_operand_ && counted_ && !waiting_.empty()) ++waiting_.back().remaining;
  waiting_.push_back({op, arity, arity == 3 ? 2 : 1});
  counted_ = false;
  expect_operand_ = true;
}

// An operand at text[k]: a name or number, a math function call (through funct),
// or a name with a parenthesised subscript. False when it cannot be translated.
bool PostfixReader::read_operand(const std::string &text, size_t &k) {
  size_t start = k;
  if (text[k] == '+') start = ++k;
  if (text[k] == '-') ++k;
  while (k < text.size() && (is_alnum(text[k]) || strchr(".$:_", text[k]))) ++k;
  std::string operand = text.substr(start, k - start);
  if (k >= text.size() || text[k] != '(') {
    add_value(operand);
    return true;
  }
  const size_t end = group_end(text, k, '(', ')');
  if (end == std::string::npos) return false;
  const std::string inner = text.substr(k + 1, end - k - 2);
  std::string translated;
  if (!translate(inner, translated)) {
    if (!vexaIsMathFunction(operand.c_str())) {
      console_printf("MPP: Fatal error processing '%s' at line %li (code %i)\r\n", inner.c_str(), 93182L, 1);
      console_printf("MPP: Result was '%s'\r\n", translated.c_str());
    }
    return false;
  }
  k = end;
  if (vexaIsMathFunction(operand.c_str()))
    add_value("[funct " + operand + " " + translated + "]");
  else
    add_value(operand + "(" + translated + ")");
  return true;
}

bool PostfixReader::read(const std::string &text, std::vector<Postfix> &list) {
  list_ = &list;
  for (size_t k = 0; k < text.size();) {
    const char c = text[k];
    const char next = k + 1 < text.size() ? text[k + 1] : 0;
    if (vexaIsBlank(c)) {
      ++k;
      continue;
    }
    if (c == 5) {  // the ":" of a preprocessor ternary: the next value follows
      expect_operand_ = true;
      ++k;
      continue;
    }
    if (c == '[' || c == '{' || c == '"') {
      size_t end = c == '"' ? quote_end(text, k) : group_end(text, k, c, c == '[' ? ']' : '}');
      if (end == std::string::npos) return false;
      add_value(text.substr(k, end - k));
      k = end;
      continue;
    }
    if (c == '(') {
      size_t end = group_end(text, k, '(', ')');
      std::string inner;
      if (end == std::string::npos || !translate(text.substr(k + 1, end - k - 2), inner) || inner.empty())
        return false;
      add_value(inner);
      k = end;
      continue;
    }
    const bool signed_operand =
        (c == '+' || c == '-') && expect_operand_ && next != 0 && (is_alnum(next) || strchr(".$:_", next));
    int32_t length = 0;
    char op[4] = {0};
    const bool is_word_operator = !expect_operand_ && vexaReadOperator(text.c_str() + k, op, &length) && op[0];
    if (signed_operand || (!is_word_operator && (is_alnum(c) || strchr(".$:_", c)))) {
      if (!read_operand(text, k)) return false;
      continue;
    }
    if (!vexaReadOperator(text.c_str() + k, op, &length) || !op[0]) return false;
    const int32_t arity = vexaOperatorArity(op);
    if (arity < 1 || arity > 3) return false;
    add_operator(op, arity);
    k += static_cast<size_t>(length);
  }
  for (; !waiting_.empty(); waiting_.pop_back()) list.push_back({waiting_.back().op, waiting_.back().arity});
  return true;
}

// Turns the postfix list into prefix commands: each operator with its operands
// becomes "[op a b]". The items left, or false when the operands do not fit.
bool to_prefix(const std::vector<Postfix> &list, std::vector<std::string> &items) {
  for (const Postfix &entry : list) {
    if (entry.arity == 0) {
      if (static_cast<int32_t>(items.size()) >= kTranslationItems) {
        verbose_note("Mismatched arguments");
        return false;
      }
      items.push_back(entry.text);
      continue;
    }
    if (entry.arity < 1 || entry.arity > 3) {
      verbose_note("Unknown arity");
      return false;
    }
    if (static_cast<int32_t>(items.size()) < entry.arity) {
      verbose_note("Not enough args");
      return false;
    }
    std::string command = "[" + entry.text;
    for (size_t k = items.size() - static_cast<size_t>(entry.arity); k < items.size(); ++k) command += " " + items[k];
    command += "]";
    items.resize(items.size() - static_cast<size_t>(entry.arity));
    items.push_back(command);
  }
  return true;
}

// A constant bracketed command is replaced by its value. False (reported) when
// running it failed.
bool fold_constant(std::string &item) {
  vexaInterp *interp = _pglobal_interp;
  if (!vexa_fold_constants || !interp || item.empty() || item[0] != '[' || !vexaIsConstantExpression(item.c_str()))
    return true;
  int status = vexaEval(interp, item.c_str(), 0, 0, nullptr);
  if (status != VEXA_OK) {
    vexaReportError(interp, "DecomposeExpression: Error %i: while optimising '%s' (Check /NEO /NES)\r\n", status,
                    item.c_str());
    return false;
  }
  item = vexaResultText(interp);
  return true;
}

bool translate(const std::string &source, std::string &out) {
  out.clear();
  NestingGuard guard;
  if (guard.too_deep() || source.empty()) return !guard.too_deep();
  if (vexaHasTopLevelComma(source.c_str())) {
    char **parts = nullptr;
    int32_t count = vexaSplitTopLevel(source.c_str(), &parts, ',');
    bool ok = true;
    for (int32_t k = 0; k < count && ok; ++k) {
      std::string part;
      ok = translate(parts[k], part);
      if (ok && !part.empty()) out += (out.empty() ? "" : " ") + part;
    }
    free_string_array(&parts, count);
    return ok;
  }
  std::string text = source;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && text.find('"', 1) == text.size() - 1)
    text = text.substr(1, text.size() - 2);
  std::vector<Postfix> list;
  std::vector<std::string> items;
  PostfixReader reader;
  if (!reader.read(text, list) || !to_prefix(list, items)) return false;
  for (std::string &item : items) {
    if (!fold_constant(item)) return false;
    if (!out.empty() && out.back() != ' ' && out.back() != '[') out += ' ';
    out += item;
  }
  return true;
}

}  // namespace

namespace {

// ---- Rewritten shapes of expressions on plain numbers ----
// Once expr's words are substituted, a loop runs the same expression again and
// again with other numbers in it. Where the text is nothing but runs of digits,
// blanks, operators and parentheses, the pass sees every run of digits alike, so
// its rewriting of the shape (each run written as "0") is kept and the runs are
// put back in their order.

constexpr size_t kShapeSlots = vexaShapeCache::kSlots;
constexpr size_t kMaxShapeText = 512;

using ShapeEntry = vexaShapeEntry;

bool is_digit_char(char c) { return c >= '0' && c <= '9'; }

// The text's shape and its runs of digits; false when it holds anything else
// than digits, blanks, operators and parentheses.
bool shape_of(const char *text, std::string &shape, std::vector<std::pair<const char *, size_t>> &runs) {
  for (const char *p = text; *p;) {
    if (is_digit_char(*p)) {
      const char *from = p;
      while (is_digit_char(*p)) ++p;
      runs.emplace_back(from, static_cast<size_t>(p - from));
      shape += '0';
      continue;
    }
    if (!strchr(" \t+-*/%()<>=!&|^~", *p)) return false;
    shape += *p++;
  }
  return shape.size() <= kMaxShapeText;
}

// The rewritten shape with the runs put back; false when its runs of digits are
// not the shape's own, one "0" for each run in the same number.
bool fill_shape(const std::string &rewritten, const std::vector<std::pair<const char *, size_t>> &runs,
                std::string &out) {
  size_t next = 0;
  for (size_t k = 0; k < rewritten.size(); ++k) {
    const char c = rewritten[k];
    if (!is_digit_char(c)) {
      out += c;
      continue;
    }
    if (c != '0' || (k + 1 < rewritten.size() && is_digit_char(rewritten[k + 1])) || next >= runs.size())
      return false;
    out.append(runs[next].first, runs[next].second);
    ++next;
  }
  return next == runs.size();
}

size_t shape_slot(const std::string &shape) {
  uint32_t hash = 2166136261u;
  for (char c : shape) hash = (hash ^ (unsigned char)c) * 16777619u;
  return hash % kShapeSlots;
}

// The pass over a text of plain numbers through the shape cache; false when the
// text is not of that kind (out untouched).
bool apply_precedence_by_shape(const char *text, std::string &out, int32_t *result) {
  std::string shape;
  std::vector<std::pair<const char *, size_t>> runs;
  if (!shape_of(text, shape, runs)) return false;
  ShapeEntry &entry = vexa_core_caches.shapes.entries[shape_slot(shape)];
  if (entry.shape == shape && vexaCheckThisHit()) {
    std::string again;
    VEXA_ASSERT(apply_precedence(shape, again) == 0 && again == entry.rewritten);
  }
  if (entry.shape != shape) {
    std::string rewritten;
    if (apply_precedence(shape, rewritten) != 0) return false;  // failures are reported from the text itself
    std::string check;
    if (!fill_shape(rewritten, std::vector<std::pair<const char *, size_t>>(runs), check)) return false;
    entry.shape = shape;
    entry.rewritten = rewritten;
  }
  std::string filled;
  if (!fill_shape(entry.rewritten, runs, filled)) return false;
  out = filled;
  *result = 0;
  return true;
}

}  // namespace

int32_t vexaApplyOperatorPrecedence(char **slot) {
  if (!slot || !*slot) return 0;
  std::string out;
  int32_t result = 0;
  // Only a pass from the top uses the shapes: a nested one may be refused for depth.
  if (!(nesting == 0 && vexaCachesEnabled() && apply_precedence_by_shape(*slot, out, &result)))
    result = apply_precedence(*slot, out);
  if (result == 0 && out != *slot) {
    char *rewritten = vexaCopyText(out.c_str());
    free(*slot);
    *slot = rewritten;
  }
  return result;
}

int32_t DecomposeExpression(const char *text, char **slot, void *) {
  if (!slot) return 0;
  if (!text || !*text || *slot) {
    free_and_null(slot);
    return 0;
  }
  std::string out;
  if (!translate(text, out)) return 1;
  if (!out.empty()) *slot = vexaCopyText(out.c_str());
  return 0;
}

int32_t vexaHasTopLevelComma(const char *text) {
  if (!text) return 0;
  int32_t depth = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (*p == ',' && depth == 0) return 1;
  }
  return 0;
}

int32_t vexaSplitTopLevel(const char *text, char ***slot, char separator) {
  if (!text || !slot) return 0;
  int32_t count = 0;
  int32_t depth = 0;
  std::string part;
  auto flush = [&]() {
    if (part.empty()) return;
    const char *item = part.c_str();
    count = append_string_array(slot, count, &item, 1, 0);
    part.clear();
  };
  for (const char *p = text; *p; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (*p == separator && depth == 0)
      flush();
    else
      part += *p;
  }
  flush();
  return count;
}

int32_t vexaIsConstantExpression(const char *text) {
  if (!text) return 0;
  static const char kConstant[] = "01234567890.+-/*^()[]~!&|%<>()=?\t ";
  for (const char *p = text; *p;) {
    if (strncmp(p, "funct ", 6) == 0) {
      p += 6;
      while (*p && !vexaIsBlank(*p)) ++p;
      continue;
    }
    if (!strchr(kConstant, *p)) return 0;
    ++p;
  }
  return 1;
}

int32_t vexaParenGroupClosesAtEnd(const char *text) {
  if (!text) return 0;
  const char *open = strchr(text, '(');
  if (!open) return 0;
  for (const char *p = open; *p; ++p)
    if (*p == ')' && p[1] && p[1] != ')') return 0;
  return 1;
}
