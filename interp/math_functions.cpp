// The math functions of expressions: the name table, the call of one function on
// its parenthesised argument list (each argument an expression evaluated left to
// right), and the commands arity and funct that reach the same table.
#include "interp/math_functions.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/random.h"
#include "incw/string_search.h"
#include "interp/errors.h"
#include "interp/expression.h"
#include "interp/options.h"
#include "interp/variables.h"

namespace {

// Runs a call such as max(1,2) from raw text to a heap string. vexaCallMathFunction cuts out the
// parenthesised list, splits it at its first outer comma, evaluates each piece as an expression
// and picks call_none, call_one or call_two by the number of arguments written. Those match the
// name themselves and never consult the table, which serves only the lookups by name and index. A
// new function therefore needs both a table row and a branch. Results travel as Value until
// copy_value turns them into text the caller owns.
struct MathFunction {
  const char *name;
  int32_t arity;
};

// The forty functions, then "error", which only the arity lookup sees.
const MathFunction kFunctions[] = {
    {"abs", 1},      {"acos", 1},   {"asin", 1},     {"atan", 1},     {"bool", 1},    {"ceil", 1},  {"decr", 1},
    {"div", 2},      {"cos", 1},    {"cosh", 1},     {"degrees", 1},  {"double", 1},  {"exp", 1},   {"fib", 1},
    {"fix", 1},      {"floor", 1},  {"fmod", 2},     {"fraction", 1}, {"hypot", 2},   {"incr", 1},  {"int", 1},
    {"integral", 1}, {"log", 1},    {"log10", 1},    {"max", 2},      {"min", 2},     {"mul", 2},   {"pow", 2},
    {"rand", 0},     {"rnd", 2},    {"round", 2},    {"sgn", 1},      {"sin", 1},     {"sinh", 1},  {"sqr", 1},
    {"sqrt", 1},     {"srand", 0},  {"tan", 1},      {"tanh", 1},     {"wide", 1},    {"error", 1},
};
constexpr int32_t kTableSize = sizeof kFunctions / sizeof kFunctions[0];
// Leaving out "error" works only while it is the last row, so new functions go before it.
constexpr int32_t kFunctionCount = kTableSize - 1;  // without "error"

// Decimal places beyond any a double can show; a larger count would only make
// "round" print a text of its own size.
constexpr int32_t kMaxRoundPlaces = 1100;

bool same(const char *name, const char *word) { return str_icmp(name, word) == 0; }

// A function's value: a text, or none (the call failed and said why).
struct Value {
  bool present = false;
  std::string text;
};

Value decimal(double x) {
  char text[kDouble15TextSize];
  format_double15(x, text, sizeof text);
  return {true, text};
}

Value integer(int64_t n) {
  char text[32];
  snprintf(text, sizeof text, "%" PRId64, n);
  return {true, text};
}

Value fixed(double x, int32_t places) { return {true, format_fixed(x, places)}; }

Value none() { return {}; }

// The sum is formed unsigned because signed overflow is undefined: incr of 9223372036854775807
// gives -9223372036854775808.
int64_t wrapping_add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Returning none makes the whole call yield null, whereas a wrong argument count is reported but
// still yields 0.
Value domain_error(vexaInterp *interp, const char *name, const char *x) {
  vexaReportErrorAt(interp, "%s(%s): Domain error", name, x);
  return none();
}

// Every name but rand gives 0 here without a report; srand() lands here too and seeds nothing.
Value call_none(const char *name) {
  if (same(name, "rand")) return decimal(mt_random_range(0, 2147483647) * (1.0 / 2147483647));
  return decimal(0);
}

// "int" and "wide": the integer text itself when not negative, else the floor.
Value whole_part(const char *x) {
  // The double mainly decides the sign. A non-negative integer is read again from its text,
  // because a double cannot hold 9007199254740993 exactly. A negative value takes the floor, so
  // -2.5 becomes -3.
  double v = read_decimal(x);
  if (v >= 0) return integer(read_int64(x));
  return integer(trunc_to_int64(std::floor(v)));
}

// Text that is not numeric counts as 1 only when it is "true" in any case; a word such as "yes"
// gives 0.
Value logical(const char *x) {
  if (is_numeric_text(x)) return integer(read_long_word(x) != 0 ? 1 : 0);
  return integer(same(x, "true") ? 1 : 0);
}

Value call_one(vexaInterp *interp, const char *name, const char *x) {
  const double v = read_decimal(x);
  struct Plain {
    const char *name;
    double (*fn)(double);
  };
  // Functions of one double that need no domain check. The lambdas select the double overload and
  // convert to plain function pointers.
  static const Plain plain[] = {
      {"atan", [](double a) { return std::atan(a); }}, {"ceil", [](double a) { return std::ceil(a); }},
      {"cos", [](double a) { return std::cos(a); }},   {"cosh", [](double a) { return std::cosh(a); }},
      {"exp", [](double a) { return std::exp(a); }},   {"floor", [](double a) { return std::floor(a); }},
      {"sin", [](double a) { return std::sin(a); }},   {"sinh", [](double a) { return std::sinh(a); }},
      {"tan", [](double a) { return std::tan(a); }},   {"tanh", [](double a) { return std::tanh(a); }},
  };
  for (const Plain &p : plain)
    if (same(name, p.name)) return decimal(p.fn(v));
  if (same(name, "abs")) return decimal(std::fabs(v));
  if (same(name, "bool")) return logical(x);
  // The table gives srand arity 0, yet the form with a seed is handled here, since dispatch
  // follows the arguments written.
  if (same(name, "srand")) {
    seed_c_rand(static_cast<uint32_t>(read_long_word(x)));
    return integer(0);
  }
  if (same(name, "incr")) return integer(wrapping_add(read_int64(x), 1));
  if (same(name, "decr")) return integer(wrapping_add(read_int64(x), -1));
  if (same(name, "int") || same(name, "wide")) return whole_part(x);
  if (same(name, "acos") || same(name, "asin")) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(v >= -1 && v <= 1)) return domain_error(interp, name, x);
    return decimal(same(name, "acos") ? std::acos(v) : std::asin(v));
  }
  if (same(name, "double")) return decimal(v);
  if (same(name, "fix")) return integer(trunc_to_int64(v));
  if (same(name, "fib")) return integer(static_cast<int64_t>(fib_lookup(read_long_word(x))));
  if (same(name, "fraction")) return decimal(frac_part(v));
  if (same(name, "integral")) return integer(read_long_word(x));
  // With one argument round uses zero places, although its table arity is 2.
  if (same(name, "round")) return fixed(round_places(v, 0), 0);
  if (same(name, "log") || same(name, "log10")) {
    if (v < 0) return domain_error(interp, name, x);
    return decimal(same(name, "log") ? std::log(v) : std::log10(v));
  }
  if (same(name, "sqr")) return decimal(square(v));
  if (same(name, "sqrt")) {
    if (v < 0) return domain_error(interp, name, x);
    return decimal(std::sqrt(v));
  }
  if (same(name, "sgn")) return integer(sign_of(v));
  if (same(name, "degrees")) return decimal(v * 57.29577951471995);
  // Reached by a name with no one-argument form, such as pow(2). The error is reported, but the
  // value is 0 rather than none.
  vexaReportErrorAt(interp, "function: Error, wrong # of args (%li) for '%s'", 1L, name);
  return decimal(0);
}

// rnd's bounds: negative counts as 0, beyond 2147483646 as 2147483647.
int32_t random_bound(const char *text) {
  int32_t n = read_long_word(text);
  if (n < 0) return 0;
  return n > 2147483646 ? 2147483647 : n;
}

Value call_two(vexaInterp *interp, const char *name, const char *x, const char *y) {
  const double a = read_decimal(x);
  const double b = read_decimal(y);
  // A zero divisor gives 0, neither an error nor infinity.
  if (same(name, "div")) return decimal(b == 0 ? 0 : a / b);
  if (same(name, "mul")) return decimal(a * b);
  if (same(name, "fmod")) return decimal(std::fmod(a, b));
  if (same(name, "hypot")) return decimal(std::hypot(a, b));
  if (same(name, "max")) return decimal(a > b ? a : b);
  if (same(name, "min")) return decimal(a < b ? a : b);
  if (same(name, "pow")) {
    // Only the exponent is tested, whatever the base, so pow(1,1001) is refused too.
    if (b > 1000) {
      vexaReportErrorAt(interp, "Error: RValue overflow - pow(%s,%s)", x, y);
      return none();
    }
    return decimal(std::pow(a, b));
  }
  if (same(name, "round")) {
    int32_t places = read_long_word(y);
    if (places < 0) places = 0;
    // The clamp must come before the cast to int16_t below, where 70000 places would otherwise
    // wrap to 4464.
    if (places > kMaxRoundPlaces) places = kMaxRoundPlaces;
    return fixed(round_places(a, static_cast<int16_t>(places)), places);
  }
  if (same(name, "rnd")) return integer(mt_random_range(random_bound(x), random_bound(y)));
  vexaReportErrorAt(interp, "Error: Wrong number of arguments (%li) for function '%s'", 2L, name);
  return decimal(0);
}

// Why a parenthesised list has no matching ")", printed while verbose or debug.
void report_unmatched(const char *name, const char *text, int32_t code) {
  // With both flags off nothing is printed, and the caller still returns null.
  if (!opt_verbose && !debug_flag) return;
  console_printf("Expression in function '%s' '%s' has ", name, text);
  if (code == -1)
    console_printf("too many (");
  else if (code == 0)
    console_printf("too many )");
  else if (code == -3)
    console_printf("an empty string");
  else
    console_printf("an unknown error (%i)", (int)code);
  console_printf("\r\n");
}

// The index of the first "," outside parentheses, or npos.
size_t first_top_level_comma(const std::string &list) {
  // Only parentheses shield a comma: in "max(1,2),3" the result is 8, the comma after the inner
  // call.
  int32_t depth = 0;
  for (size_t k = 0; k < list.size(); ++k) {
    if (list[k] == '(') ++depth;
    if (list[k] == ')') --depth;
    if (list[k] == ',' && depth == 0) return k;
  }
  return std::string::npos;
}

// One argument evaluated as an expression; false when it gave no value.
bool evaluate_argument(vexaInterp *interp, const std::string &text, std::string *value) {
  const char *at = text.c_str();
  int32_t error = 0;
  // The result is a heap text owned here: it is copied into the string and then freed.
  char *result = vexaExprEvalInfix(interp, &at, &error);
  if (!result) return false;
  *value = result;
  free(result);
  return true;
}

// Null means only "no value": an empty text still gives an allocated string, and a failed
// allocation throws instead.
char *copy_value(const Value &value) {
  if (!value.present) return nullptr;
  char *text = strdup(value.text.c_str());
  if (!text) throw std::bad_alloc();
  return text;
}

}  // namespace

int32_t vexaIsMathFunction(const char *name) {
  if (!name) return 0;
  for (int32_t k = 0; k < kFunctionCount; ++k)
    if (same(name, kFunctions[k].name)) return 1;
  return 0;
}

// Unlike vexaIsMathFunction this compares case, so "ABS" is a function there but has arity -1
// here.
int32_t vexaMathFunctionArity(const char *name) {
  if (!name) return -1;
  for (int32_t k = 0; k < kTableSize; ++k)
    if (strcmp(name, kFunctions[k].name) == 0) return kFunctions[k].arity;
  return -1;
}

// The pointer refers to the static table, so it stays valid and must not be freed.
const char *vexaMathFunctionName(int32_t index) {
  return index >= 0 && index < kFunctionCount ? kFunctions[index].name : nullptr;
}

// *text moves only once the closing parenthesis is found, and then stays moved even if an argument
// fails. It ends on the ")", not past it.
char *vexaCallMathFunction(vexaInterp *interp, const char *name, const char **text) {
  if (!text || !*text || !name || !*name) return nullptr;
  const char *p = *text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '(') {
    vexaReportErrorAt(interp, "Syntax error in '%s'", name);
    return nullptr;
  }
  // The position counts from 1: "(1,2)" gives 5, so the list has 5 - 2 = 3 characters and the ")"
  // is at p + 4. An empty "()" gives 2, the smallest valid result.
  int32_t close = find_matching_close(p, '(', ')');
  if (close < 2) {
    report_unmatched(name, p, close);
    return nullptr;
  }
  const std::string list(p + 1, static_cast<size_t>(close - 2));
  *text = p + close - 1;

  std::string raw[2];
  int32_t count = 0;
  if (!list.empty()) {
    // Only the first outer comma splits. For "1,2,3" the second piece is "2,3", evaluated as one
    // expression, so count never exceeds 2. Without a comma, substr up to npos takes the whole
    // list.
    size_t comma = first_top_level_comma(list);
    raw[0] = list.substr(0, comma);
    count = 1;
    if (comma != std::string::npos) {
      raw[1] = list.substr(comma + 1);
      count = 2;
    }
  }
  std::string args[2];
  for (int32_t k = 0; k < count; ++k) {
    if (!evaluate_argument(interp, raw[k], &args[k])) {
      // A nesting failure passes up as null with no further report here. Any other failed argument
      // is reported with the unevaluated texts and makes the call 0; later arguments are not
      // evaluated.
      if (vexaExprNestingFailed()) return nullptr;
      vexaReportErrorAt(interp, "Error: Improper argument for function %s(%s,%s)", name, raw[0].c_str(),
                        raw[1].c_str());
      return copy_value(decimal(0));
    }
  }
  if (count == 0) return copy_value(call_none(name));
  if (count == 1) return copy_value(call_one(interp, name, args[0].c_str()));
  return copy_value(call_two(interp, name, args[0].c_str(), args[1].c_str()));
}
