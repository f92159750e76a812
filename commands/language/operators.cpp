// The operator commands ("+", "<=", "+=", "eq", "!" ...): five handlers, each
// dispatching on the command word it was called by. Integer faults are checked
// before they happen; signed wrap-around is computed in uint64_t.
#include "commands/language/operators.h"

#include <array>
#include <charconv>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/operations.h"
#include "interp/variables.h"

// Evaluates the operator words on argument texts and leaves the answer as a text result. Four of
// the handlers turn their command word into its position in one of these lists, and that position
// is also the enum value their switches use, so the lists, the enums and the operation tables must
// keep the same order. The math and compound handlers look at the form of the operands: a decimal
// on either side moves the work to double, otherwise it is done on 64-bit integers. Relations fall
// back to comparing strings. At the end the lists are joined with their handlers into one table at
// compile time.
constexpr const char *vexaMathWords[] = {"+", "-", "*", "/", "**", ">>", "<<", "%", "&", "|", "^", "&&", "||"};
const int32_t vexaMathWordCount = sizeof vexaMathWords / sizeof vexaMathWords[0];
constexpr const char *vexaCompareWords[] = {">", ">=", "<", "<=", "==", "!="};
const int32_t vexaCompareWordCount = sizeof vexaCompareWords / sizeof vexaCompareWords[0];
// This list starts with "*=", unlike the math words, so positions cannot be carried over from one
// to the other.
constexpr const char *vexaCombiMathWords[] = {"*=", "+=", "-=", "/=", "&=", "|=", "^="};
const int32_t vexaCombiMathWordCount = sizeof vexaCombiMathWords / sizeof vexaCombiMathWords[0];
constexpr const char *vexaStringCompareWords[] = {"eq",  "ne",  "lt",  "gt",  "le",  "ge",  "eqi",
                                              "nei", "lti", "gti", "lei", "gei", "eqn", "nen"};
const int32_t vexaStringCompareWordCount = sizeof vexaStringCompareWords / sizeof vexaStringCompareWords[0];

namespace {

// Positions in the word lists above.
enum MathOp { kAdd, kSub, kMul, kDiv, kPow, kShr, kShl, kMod, kAnd, kOr, kXor, kLogAnd, kLogOr };
enum CompareOp { kGreater, kGreaterEqual, kLess, kLessEqual, kEqual, kNotEqual };
enum CombiOp { kMulAssign, kAddAssign, kSubAssign, kDivAssign, kAndAssign, kOrAssign, kXorAssign };
// The first six words and their case-blind forms run in the same order six apart, so "lti" at 8 is
// kLt + 6. Positions 7 to 11 need no names because they are handled by range and remainder.
enum StringOp { kEq, kNe, kLt, kGt, kLe, kGe, kEqi, kEqn = 12, kNen = 13 };

const char kFloatMathError[] = "Float math error";
const char kIntegerMathError[] = "Integer math error";
const char kDivisionByZero[] = "Division by zero";
const char kNegativeShift[] = "Negative shift argument";

// Index of word in the list, or -1 (the handler reached under another name).
int32_t word_index(const char *word, const char *const *words, int32_t count) {
  // Comparing the first character first spares the full comparison for words that differ there.
  for (int32_t k = 0; k < count; ++k)
    if (words[k][0] == word[0] && strcmp(word, words[k]) == 0) return k;
  return -1;
}

// A fault turned into an ordinary error: printed only with verbose or debug output.
int report_fault(const char *place, const char *message) {
  // No result is set here; callers return the status directly.
  report_exception(place, message);
  return VEXA_ERROR;
}

// A decimal operand: starts like a number and is a decimal text (one point, no
// exponent), so "1e5" is not one.
bool is_decimal_operand(const char *text) {
  // isdigit is undefined for negative values, so a byte above 127 has to pass through unsigned
  // char.
  unsigned char c = (unsigned char)text[0];
  return (isdigit(c) || c == '+' || c == '-' || c == '.') && is_float_text(text);
}

// Reads an integer operand, its radix chosen by a prefix of any case: "0x"/"&h"
// hexadecimal, "0b"/"&b" binary, "0o" octal. Any other "&" text reads as 0.
int64_t read_integer_operand(const char *text) {
  if (text[0] == '0' || text[0] == '&') {
    // text[1] may be read because text[0] is known not to be the terminator; at worst it is the
    // terminator itself.
    int prefix = tolower((unsigned char)text[1]);
    bool ampersand = text[0] == '&';
    // The letter must suit its mark: "0x" and "&h" are hexadecimal, while "0h" falls through to
    // the decimal reader.
    if (prefix == (ampersand ? 'h' : 'x')) return hex_text_to_int64(text);
    if (prefix == 'b') return binary_text_to_int64(text);
    if (prefix == 'o' && !ampersand) return octal_text_to_int64(text + 2);
    if (ampersand) return 0;
  }
  return read_int64(text);
}

// Lets a prefixed integer meet a decimal, so "0x10" beside "1.5" counts as 16.0. Integers beyond
// 2^53 may lose their last digits: 9007199254740993 becomes 9007199254740992.
double read_double_operand(const char *text) {
  return is_decimal_operand(text) ? read_decimal(text) : (double)read_integer_operand(text);
}

// "%.15f" of the value into a text as long as it needs.
std::vector<char> decimal_text(double value) {
  std::vector<char> text(kDouble15TextSize);
  size_t length = format_double15(value, text.data(), text.size());
  // The returned length leaves out the terminator, so a length equal to the size is already too
  // long. The text is then formatted again in a large enough buffer; the vector may be longer than
  // its text, which ends at the zero byte.
  if (length >= text.size()) {
    text.resize(length + 1);
    format_double15(value, text.data(), text.size());
  }
  return text;
}

// a raised to b, wrapped to 64 bits, by squaring. A negative exponent gives the
// integer quotient 1 / a^|b|; false for 0 raised to a negative power.
bool wrapped_power(int64_t a, int64_t b, int64_t *result) {
  // Only the bases 1 and -1 have a nonzero integer quotient here: 2 ** -1 gives 0, and -1 ** -3
  // gives -1 because the exponent is odd.
  if (b < 0) {
    if (a == 0) return false;
    if (a == 1 || a == -1)
      *result = (a == -1 && (b & 1)) ? -1 : 1;
    else
      *result = 0;
    return true;
  }
  // Unsigned arithmetic makes the wrap defined. power starts at 1, so an exponent of 0 gives 1 for
  // any base, 0 included.
  uint64_t base = (uint64_t)a, exponent = (uint64_t)b, power = 1;
  // For 3 ** 5 the exponent bits are 101: power becomes 3, base goes 9 and then 81, and the last
  // bit gives 3 * 81 = 243. At most 63 rounds are needed.
  while (exponent) {
    if (exponent & 1) power *= base;
    base *= base;
    exponent >>= 1;
  }
  *result = (int64_t)power;
  return true;
}

// Arithmetic right shift with counts of 64 or more filling with the sign.
int64_t shift_right_arithmetic(int64_t value, int64_t count) {
  // Shifting a 64-bit value by 64 or more is undefined, so this case is answered by hand. A
  // negative count must have been refused by the caller.
  if (count >= 64) return value < 0 ? -1 : 0;
  return value >> count;
}

// The shift is done unsigned so that bits leaving at the top are simply dropped; the same limit of
// 64 applies.
uint64_t shift_left_wrapped(int64_t value, int64_t count) { return count >= 64 ? 0 : (uint64_t)value << count; }

// "<<" with an optional width: 8 shifts the low byte, 16 and 32 the low 32 bits,
// each keeping width bits; a count at or above the width gives 0.
uint64_t shift_left_width(int64_t value, int64_t count, int64_t width) {
  uint64_t bits = (uint64_t)value;
  switch (width) {
    case 8:
      // 255 shifted by 4 gives 4080, and the mask keeps 240.
      return count >= 8 ? 0 : ((bits & 0xFF) << count) & 0xFF;
    case 16:
      return count >= 16 ? 0 : ((bits & 0xFFFFFFFF) << count) & 0xFFFF;
    case 32:
      // A count of at most 31 keeps the 32 input bits inside 64, so nothing is lost before the
      // mask.
      return count >= 32 ? 0 : ((bits & 0xFFFFFFFF) << count) & 0xFFFFFFFF;
    default:
      // Width 0, meaning none was given, and widths not listed use all 64 bits.
      return shift_left_wrapped(value, count);
  }
}

// ">>" with an optional width: 8, 16 and 32 shift arithmetically and keep that
// many low bits; otherwise the shift is logical.
uint64_t shift_right_width(int64_t value, int64_t count, int64_t width) {
  switch (width) {
    case 8:
      // The value is not cut to the width first, so higher bits move down into the answer: 256 by
      // 1 gives 128. A negative value fills with ones, so -16 by 2 gives -4, kept as 252.
      return (uint64_t)shift_right_arithmetic(value, count) & 0xFF;
    case 16:
      return (uint64_t)shift_right_arithmetic(value, count) & 0xFFFF;
    case 32:
      return (uint64_t)shift_right_arithmetic(value, count) & 0xFFFFFFFF;
    default:
      // The unsigned shift brings in zeros: -1 by 60 gives 15.
      return count >= 64 ? 0 : (uint64_t)value >> count;
  }
}

int math_decimal(vexaInterp *interp, int32_t op, char **argv) {
  const char *word = argv[0], *a_text = argv[1], *b_text = argv[2];
  // Reached when at least one operand is a decimal text; the other may still be an integer, with
  // or without a prefix.
  double a = read_double_operand(a_text), b = read_double_operand(b_text);
  double value = 0;
  switch (op) {
    case kAdd:
      value = a + b;
      break;
    case kSub:
      value = a - b;
      break;
    case kMul:
      // Only two large positive operands go this way; negative ones are multiplied as plain
      // doubles.
      if (a >= 2147483647.0 && b >= 2147483647.0) {
        // Large products keep their decimals exactly in two 64-bit parts.
        SplitProduct product;
        if (split_product(a, b, &product) != 0) return report_fault(word, kFloatMathError);
        char text[96];
        vexaSetResult(interp, format_split_product(&product, text, sizeof text), 0);
        return VEXA_OK;
      }
      value = a * b;
      break;
    case kDiv:
      if (b == 0) {
        // The status is kept before the result is replaced by "0", so the caller still gets the
        // outcome of the error report.
        int status = vexaReportErrorAt(interp, "Float division by zero (%s / %s)", a_text, b_text);
        vexaSetResult(interp, "0", 1);
        return status;
      }
      value = a / b;
      break;
    case kPow:
      value = pow(a, b);
      break;
    case kMod:
      if (b == 0) return report_fault(word, kDivisionByZero);
      // The result takes the sign of a: -7.5 and 2 give -1.5.
      value = fmod(a, b);  // a - b * trunc(a / b), exactly
      break;
    case kAnd:
      // Doubles have no bit operators, so the texts are read again as integers. The way back to
      // double is exact only up to 2^53.
      value = (double)(read_int64(a_text) & read_int64(b_text));
      break;
    case kOr:
      value = (double)(read_int64(a_text) | read_int64(b_text));
      break;
    case kXor:
      value = (double)(read_int64(a_text) ^ read_int64(b_text));
      break;
    case kShr:
    case kShl: {
      int64_t bits = read_int64(a_text), count = read_int64(b_text);
      // The shift helpers rely on this check, as they only guard the upper end of the count.
      if (count < 0) return report_fault(word, kNegativeShift);
      value =
          op == kShr ? (double)shift_right_arithmetic(bits, count) : (double)(int64_t)shift_left_wrapped(bits, count);
      break;
    }
    case kLogAnd:
      // Tested on the doubles, so 0.5 counts as true, and answered as a flag instead of a decimal.
      vexaSetFlagResult(interp, a != 0 && b != 0);
      return VEXA_OK;
    case kLogOr:
      vexaSetFlagResult(interp, a != 0 || b != 0);
      return VEXA_OK;
    // A word not in the list arrives as -1 and leaves value at 0.
    default:
      break;
  }
  vexaSetDecimalResult(interp, value);
  return VEXA_OK;
}

int math_shift(vexaInterp *interp, int32_t op, int32_t argc, char **argv, int64_t a, int64_t b) {
  // Must precede the width helpers, which assume a count of 0 or more.
  if (b < 0) return report_fault(argv[0], kNegativeShift);
  // The width is the optional word after the two operands; 0 selects the full 64-bit forms.
  int64_t width = argc > 3 ? read_int64(argv[3]) : 0;
  // Set as unsigned, so 1 shifted by 63 prints as 9223372036854775808 and not as a negative
  // number.
  vexaSetUnsignedResult(interp, op == kShl ? shift_left_width(a, b, width) : shift_right_width(a, b, width));
  return VEXA_OK;
}

// The integer operation of each math word (-1: none; "**" and the shifts
// have rules of their own).
constexpr int32_t kMathOperations[] = {VEXA_OP_ADD, VEXA_OP_SUB, VEXA_OP_MUL, VEXA_OP_DIV, -1,          -1,
                                       -1,          VEXA_OP_MOD, VEXA_OP_AND, VEXA_OP_OR,  VEXA_OP_XOR, VEXA_OP_LOG_AND,
                                       VEXA_OP_LOG_OR};
// Only the number of entries is checked; their order against the math words has to be kept by
// hand.
static_assert(std::size(kMathOperations) == std::size(vexaMathWords), "one operation for each math word");

// The operators answered on two integers without a report: *value gets the
// result and true is returned; false for any other operator and where the
// operation fails.
bool math_never_fails(int32_t op, int64_t a, int64_t b, int64_t *value) {
  // The range test stands first because op is -1 for an unknown word, and && then stops before the
  // table is indexed.
  return op >= 0 && op < (int32_t)std::size(kMathOperations) && vexaOperate(kMathOperations[op], a, b, value);
}

int math_integer(vexaInterp *interp, int32_t op, int32_t argc, char **argv, int64_t a, int64_t b) {
  const char *word = argv[0];
  int64_t value = 0;
  // Most operators end here. What comes back false is sorted out below, either because the word
  // has rules of its own or to find which fault to report.
  if (math_never_fails(op, a, b, &value)) return vexaSetIntResult(interp, value);
  switch (op) {
    case kDiv:
      if (b == 0) {
        int status = vexaReportErrorAt(interp, "Integer division by zero (%s / %s)", argv[1], argv[2]);
        vexaSetResult(interp, "0", 1);
        return status;
      }
      // The quotient would be 2^63, one more than a signed 64-bit number can hold, and the
      // division itself would be undefined.
      if (a == INT64_MIN && b == -1) return report_fault(word, kIntegerMathError);
      value = a / b;
      break;
    case kMod:
      if (b == 0) return report_fault(word, kDivisionByZero);
      // The remainder would be 0, but C++ leaves it undefined because the matching quotient does
      // not fit.
      if (a == INT64_MIN && b == -1) return report_fault(word, kIntegerMathError);
      value = a % b;
      break;
    case kPow:
      // False comes back only for 0 raised to a negative power.
      if (!wrapped_power(a, b, &value)) return report_fault(word, kDivisionByZero);
      // 2 ** 63 wraps to exactly this value, the one result refused here.
      if (value == INT64_MIN) return report_fault(word, "** Math overflow");
      break;
    case kShr:
    case kShl:
      return math_shift(interp, op, argc, argv, a, b);
    default:
      break;
  }
  vexaSetIntResult(interp, value);
  return VEXA_OK;
}

// Only the sign of order matters, so a strcmp result works as well as -1, 0 and 1. An unknown
// word, with op at -1, makes the relation false.
bool compare_holds(int32_t op, int order) {
  switch (op) {
    case kGreater:
      return order > 0;
    case kGreaterEqual:
      return order >= 0;
    case kLess:
      return order < 0;
    case kLessEqual:
      return order <= 0;
    case kEqual:
      return order == 0;
    case kNotEqual:
      return order != 0;
    default:
      return false;
  }
}

// The type picked at the call decides the order: as int64_t -1 is below 1, as uint64_t it is far
// above.
template <typename T>
int order_of(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The relational words compare texts that are not numbers as strings; exactly
// "{}" is the empty text.
int compare_as_strings(const char *a, const char *b) {
  // With this "{}" equals an empty argument; a pair of quotes is not treated that way here.
  if (strcmp(a, "{}") == 0) a = "";
  if (strcmp(b, "{}") == 0) b = "";
  return strcmp(a, b);
}

// Refuses what `set` refuses: a constant (also through a link), a pointer and
// any variable that is not plain. Returns the status, or -1 when writable.
int refuse_write(vexaInterp *interp, const char *word, const char *name, vexaVar *var) {
  const char *kind = nullptr;
  // Walks from the variable up through its parents and stops at the first constant, so a link
  // cannot be used to change one.
  for (vexaVar *link = var; link && !kind; link = link->parent)
    if (link->is_constant) kind = "const";
  // var must not be null. A constant found above takes precedence over the kind named here.
  if (!kind && (var->is_pointer || var->type != VAR_AUTO))
    kind = var_type_name(var->is_pointer ? VAR_POINTER : var->type);
  if (!kind) return -1;
  int status = vexaReportErrorAt(interp, "%s: Variable '%s', object type '%s' not handled", word, name, kind);
  // The result is emptied after the report, while the report's status is still returned.
  vexaSetResult(interp, "", 0);
  return status;
}

int report_assign_division_by_zero(vexaInterp *interp, const char *word) {
  return vexaReportErrorAt(interp, "%s: Division by zero", word);
}

// Computes the new value of a compound assignment as text; a status other than
// VEXA_OK when an error was reported.
int combi_decimal(vexaInterp *interp, int32_t op, const char *word, const char *left, const char *right,
                  std::vector<char> *text) {
  // An integer beside a decimal is taken as a double too, so 3 += 0.5 stores 3.500000000000000.
  double a = read_decimal(left), b = read_decimal(right), value = 0;
  switch (op) {
    case kAddAssign:
      value = a + b;
      break;
    case kSubAssign:
      value = a - b;
      break;
    case kMulAssign:
      value = a * b;
      break;
    case kDivAssign:
      if (b == 0) return report_assign_division_by_zero(interp, word);
      value = a / b;
      break;
    // The bitwise assignments have no decimal form and end here, as does an unknown word.
    default:
      return vexaReportErrorAt(interp, "%s: Unhandled float operator", word);
  }
  *text = decimal_text(value);
  return VEXA_OK;
}

int combi_integer(vexaInterp *interp, int32_t op, const char *word, const char *left, const char *right,
                  bool is_unsigned, std::vector<char> *text) {
  int64_t a = read_int64(left), b = read_int64(right);
  // Sum, difference, product and the bit operators give the same 64 bits for signed and unsigned
  // operands, so one computation serves both and overflow wraps.
  uint64_t ua = (uint64_t)a, ub = (uint64_t)b, value = 0;
  switch (op) {
    case kAddAssign:
      value = ua + ub;
      break;
    case kSubAssign:
      value = ua - ub;
      break;
    case kMulAssign:
      value = ua * ub;
      break;
    case kDivAssign:
      if (b == 0) return report_assign_division_by_zero(interp, word);
      // Division is where signedness changes the bits: -1 divided by 2 gives 0 when signed, but
      // 9223372036854775807 when unsigned.
      if (is_unsigned) {
        value = ua / ub;
      } else {
        // This quotient does not fit in 64 signed bits; the unsigned branch has no such case.
        if (a == INT64_MIN && b == -1) return report_fault("vexaCommandCombiMath", word);
        value = (uint64_t)(a / b);
      }
      break;
    case kOrAssign:
      value = ua | ub;
      break;
    case kAndAssign:
      value = ua & ub;
      break;
    case kXorAssign:
      value = ua ^ ub;
      break;
    default:
      return vexaReportErrorAt(interp, "%s: Unhandled integer operator", word);
  }
  // Enough for 20 digits or for a sign and 19 digits.
  char digits[32];
  char *end = is_unsigned ? std::to_chars(digits, digits + sizeof digits, value).ptr
                          : std::to_chars(digits, digits + sizeof digits, (int64_t)value).ptr;
  text->assign(digits, end);
  // to_chars writes no terminator, and the callers read the text as a zero-ended string.
  text->push_back(0);
  return VEXA_OK;
}

// Both spellings stand for an empty operand in the string relations, unlike in compare_as_strings,
// which knows only "{}".
bool is_empty_marker(const char *text) { return strcmp(text, "{}") == 0 || strcmp(text, "\"\"") == 0; }

bool string_relation_holds(int32_t op, int order) {
  // The remainder folds the case-blind words onto the plain ones: "gti" at 9 becomes 3, kGt. op
  // must not be negative, and "eqn" and "nen" are answered before this is reached.
  switch (op % 6) {
    case kEq:
      return order == 0;
    case kNe:
      return order != 0;
    case kLt:
      return order < 0;
    case kGt:
      return order > 0;
    case kLe:
      return order <= 0;
    default:
      return order >= 0;
  }
}

// "0x" (any case) followed by hexadecimal digits only.
bool is_hex_literal(const char *text) {
  // The tests run left to right, so text + 2 is looked at only when two characters are known to be
  // there.
  return text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && is_hex_digits_text(text + 2);
}

}  // namespace

int vexaCommandMath(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int32_t op = word_index(argv[0], vexaMathWords, vexaMathWordCount);
  int64_t a, b;
  // Two plain integers skip the closer look at the texts; a and b hold values only if both reads
  // succeed.
  if (read_plain_int64(argv[1], &a) && read_plain_int64(argv[2], &b))
    return math_integer(interp, op, argc, argv, a, b);
  // One decimal operand is enough: 7 / 2 gives 3, while 7 / 2.0 is computed as 3.5.
  if (is_decimal_operand(argv[1]) || is_decimal_operand(argv[2])) return math_decimal(interp, op, argv);
  return math_integer(interp, op, argc, argv, read_integer_operand(argv[1]), read_integer_operand(argv[2]));
}

int vexaCommandCompare(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool is_unsigned = vexaHasWord(argc, argv, 3, "-unsigned");
  int32_t op = word_index(argv[0], vexaCompareWords, vexaCompareWordCount);
  const char *a_text = argv[1], *b_text = argv[2];
  int64_t a_plain, b_plain;
  if (read_plain_int64(a_text, &a_plain) && read_plain_int64(b_text, &b_plain)) {
    // An unknown word is printed to the console, and the command still succeeds with a false flag.
    if (op < 0) console_printf("Unhandled operator '%s' in relational\r\n", argv[0]);
    // With -unsigned, -1 > 1 holds, because -1 is read as 18446744073709551615.
    int order = is_unsigned ? order_of((uint64_t)a_plain, (uint64_t)b_plain) : order_of(a_plain, b_plain);
    vexaSetFlagResult(interp, compare_holds(op, order));
    return VEXA_OK;
  }
  int32_t a_kind = number_text_kind(a_text);
  // The second text is classified only if the first is a number, since one text that is not a
  // number already decides for strings.
  int32_t b_kind = a_kind ? number_text_kind(b_text) : 0;
  int order;
  if (a_kind == 0 || b_kind == 0) {
    // Character order applies here, so "10" comes before "9a".
    order = compare_as_strings(a_text, b_text);
  } else if (a_kind == 2 || b_kind == 2) {
    // Kind 2 is a decimal; the other operand is lifted to double with its prefix respected.
    // -unsigned plays no part for decimals or strings.
    double a = a_kind == 2 ? read_decimal(a_text) : (double)read_integer_operand(a_text);
    double b = b_kind == 2 ? read_decimal(b_text) : (double)read_integer_operand(b_text);
    order = order_of(a, b);
  } else {
    if (op < 0) console_printf("Unhandled operator '%s' in relational\r\n", argv[0]);
    int64_t a = read_integer_operand(a_text), b = read_integer_operand(b_text);
    order = is_unsigned ? order_of((uint64_t)a, (uint64_t)b) : order_of(a, b);
  }
  vexaSetFlagResult(interp, compare_holds(op, order));
  return VEXA_OK;
}

int vexaCommandCombiMath(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *word = argv[0];
  bool is_unsigned = vexaHasWord(argc, argv, 3, "-unsigned");
  int32_t op = word_index(word, vexaCombiMathWords, vexaCombiMathWordCount);
  // The first argument may name a variable or be a value itself. Without such a variable nothing
  // is stored, so "+= 5 3" only answers 8.
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (var) {
    // Checked before anything is computed, so a refused variable stays untouched; a writable one
    // gives -1 and goes on.
    int refused = refuse_write(interp, word, argv[1], var);
    if (refused >= 0) return refused;
  }
  // A variable without a value, or with an empty one, counts as 0.
  const char *left = var ? (var->val && *var->val ? var->val : "0") : argv[1];
  std::vector<char> text;
  int status = is_decimal_operand(left) || is_decimal_operand(argv[2])
                   ? combi_decimal(interp, op, word, left, argv[2], &text)
                   : combi_integer(interp, op, word, left, argv[2], is_unsigned, &text);
  // A failed computation leaves here, before the variable is written.
  if (status != VEXA_OK) return status;
  // set_var writes through the link chain (and into the element of an element link).
  if (var && set_var(interp, argv[1], text.data(), nullptr) != 0) return VEXA_ERROR;
  vexaSetResult(interp, text.data(), 0);
  return VEXA_OK;
}

int vexaCommandStringCompare(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = false;
  // Position of the last word that is neither an empty marker nor starts with '-'. Words 1 and 2
  // are the operands, so only a position of 3 or more means that a length was given.
  int32_t last_plain = 0;
  for (int32_t k = 1; k < argc; ++k) {
    if (is_empty_marker(argv[k])) continue;
    if (argv[k][0] == '-') {
      if (strcmp(argv[k], "-nocase") == 0) nocase = true;
      continue;
    }
    last_plain = k;
  }
  const char *a = is_empty_marker(argv[1]) ? "" : argv[1];
  const char *b = is_empty_marker(argv[2]) ? "" : argv[2];
  int32_t op = word_index(argv[0], vexaStringCompareWords, vexaStringCompareWordCount);
  bool holds;
  if (last_plain >= 3) {
    // Only "eqn" and "nen" take a length; for the other words a third plain word is an error.
    if (op != kEqn && op != kNen) return vexaWrongArgs(interp, argc, argv);
    int64_t n = read_int64(argv[last_plain]);
    // A negative length becomes 0, as the cast would otherwise make it huge. With 0 characters to
    // compare the texts count as equal.
    size_t length = n < 0 ? 0 : (size_t)n;
    int order = nocase ? str_nicmp(a, b, length) : strncmp(a, b, length);
    // "eqn" holds when the parts are equal and "nen" when they are not: "abcdef" and "abcxyz"
    // agree for 3 characters, so "eqn" gives true.
    holds = (order == 0) == (op == kEqn);
  } else if (op == kEqn || op == kNen || (nocase && op > kGe)) {
    // Refuses "eqn" and "nen" without a length, and -nocase on words that are case-blind already.
    return vexaWrongArgs(interp, argc, argv);
  } else if (op < 0) {
    holds = false;
  } else {
    // Positions from kEqi on ignore case by themselves; the two words with a length never get this
    // far.
    bool blind = nocase || op >= kEqi;
    holds = string_relation_holds(op, blind ? str_icmp(a, b) : strcmp(a, b));
  }
  vexaSetFlagResult(interp, holds);
  return VEXA_OK;
}

int vexaCommandNot(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool is_unsigned = vexaHasWord(argc, argv, 2, "-unsigned");
  // The only extra word accepted is -unsigned.
  if (argc >= 3 && !is_unsigned) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  // An empty text counts as false and answers 1, for "~" as well as for "!".
  if (!*text) {
    vexaSetFlagResult(interp, true);
    return VEXA_OK;
  }
  if (!is_numeric_text(text) && !is_hex_literal(text))
    return vexaReportErrorAt(interp, "%s: Invalid argument '%s' (expected a number)", argv[0], text);
  int64_t value = read_integer_operand(text);
  // For 0, "!" gives 1 and "~" gives -1, which -unsigned prints as 18446744073709551615.
  if (strcmp(argv[0], "!") == 0)
    value = value == 0;
  else if (strcmp(argv[0], "~") == 0)
    value = ~value;
  else
    value = 0;
  if (is_unsigned)
    vexaSetUnsignedResult(interp, (uint64_t)value);
  else
    vexaSetIntResult(interp, value);
  return VEXA_OK;
}


// ---- The built-in words ----

namespace {

// Each word of the four operator groups against its group's handler, then the
// two "not" words; a math or relational word declares its operation's code.
constexpr size_t kGroupWords = std::size(vexaMathWords) + std::size(vexaCompareWords) +
                               std::size(vexaCombiMathWords) + std::size(vexaStringCompareWords);

// Writes one row for each word from row onwards and returns the next free row, so calls can be
// chained. N comes from the list itself; operations, when given, needs at least N entries, and
// without it the words get the traits of -1.
template <size_t N>
constexpr vexaBuiltin *add_group(vexaBuiltin *row, const char *const (&words)[N], vexaCmdFunc handler,
                                 const int32_t *operations = nullptr) {
  for (size_t k = 0; k < N; ++k) *row++ = {words[k], handler, vexaOperationTraits(operations ? operations[k] : -1)};
  return row;
}

// The relational words in the order of their integer operations.
constexpr int32_t kCompareOperations[] = {VEXA_OP_GREATER, VEXA_OP_GREATER_EQUAL, VEXA_OP_LESS,
                                          VEXA_OP_LESS_EQUAL, VEXA_OP_EQUAL, VEXA_OP_NOT_EQUAL};
// As with the math words, this compares the counts and not the order.
static_assert(std::size(kCompareOperations) == std::size(vexaCompareWords), "one operation for each relation");

// The array has room for the four groups and the two "not" words. A new group must be added to
// kGroupWords too; rows written past the end would stop the build, because this runs at compile
// time.
constexpr std::array<vexaBuiltin, kGroupWords + 2> make_builtins() {
  std::array<vexaBuiltin, kGroupWords + 2> rows{};
  vexaBuiltin *row = add_group(rows.data(), vexaMathWords, vexaCommandMath, kMathOperations);
  row = add_group(row, vexaCompareWords, vexaCommandCompare, kCompareOperations);
  row = add_group(row, vexaCombiMathWords, vexaCommandCombiMath);
  row = add_group(row, vexaStringCompareWords, vexaCommandStringCompare);
  *row++ = {"~", vexaCommandNot, VEXA_CMD_OPERATOR};
  *row = {"!", vexaCommandNot, VEXA_CMD_OPERATOR};
  return rows;
}

constexpr std::array<vexaBuiltin, kGroupWords + 2> builtins = make_builtins();

}  // namespace

// The table only points at builtins, which has static storage and so outlives its users.
const vexaBuiltinTable vexaOperatorCommands = {builtins.data(), builtins.size()};
