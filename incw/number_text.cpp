// Number texts: classifiers, the decimal and integer readers and the "%.15f"
// printer, floating-point helpers, the two-part product, Fibonacci numbers and
// digit grouping.
#include "incw/number_text.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "incw/char_class.h"
#include "incw/string_edit.h"

namespace {

bool is_sign(char c) { return c == '+' || c == '-'; }
// White space as the C library's readers skip it ("C" locale isspace).
bool is_white(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

const char* skip_blanks(const char* p) {
  while (vexaIsBlank(*p)) p++;
  return p;
}

// 1 when every character of a non-null text passes the test ("" passes).
template <typename Test>
int32_t all_chars(const char* text, Test test) {
    if (text == nullptr) return 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (!test(*p)) return 0;
    }
    return 1;
}

// 2^63 as a double: the first magnitude that no longer fits an int64_t.
constexpr double kTwoPow63 = 9223372036854775808.0;

bool fits_int64(double x) { return x >= -kTwoPow63 && x < kTwoPow63; }

}  // namespace

// ---------------------------------------------------------------- classifiers

int32_t is_numeric_text(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_blanks(text);
    if (is_sign(*p)) {
      if (!vexaIsDigit(p[1]) && p[1] != '.') return 0;
      p++;
    }
    int32_t digits = 0, points = 0;
    for (; *p != '\0'; p++) {
      if (vexaIsDigit(*p)) {
        digits++;
      } else if (*p == '.') {
        if (++points > 1) return 0;
      } else {
        return 0;
      }
    }
    return digits > 0 ? 1 : 0;
}

int32_t is_integer_text(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_blanks(text);
    if (is_sign(*p)) p++;
    if (*p == '\0') return 0;
    for (; *p != '\0'; p++) {
      if (!vexaIsDigit(*p)) return 0;
    }
    return 1;
}

int32_t is_float_text(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    if (is_sign(*p)) p++;
    int32_t digits = 0, points = 0;
    for (; *p != '\0'; p++) {
      if (vexaIsDigit(*p)) {
        digits++;
      } else if (*p == '.') {
        points++;
      } else {
        return 0;
      }
    }
    return digits > 0 && points == 1 ? 1 : 0;
}

int32_t is_number_chars(const char* text) {
    if (text == nullptr) return 0;
    int32_t points = 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == '.') {
            if (p != text && ++points > 1) return 0;
        } else if (!vexaIsDigit(*p) && !is_sign(*p)) {
          return 0;
        }
    }
    return 1;
}

int32_t is_octal_text(const char* text) {
    return all_chars(text, [](char c) { return c >= '0' && c <= '7'; });
}

int32_t is_binary_text(const char* text) {
    return all_chars(text, [](char c) { return c == '0' || c == '1'; });
}

int32_t is_hex_text(const char* text) {
    return all_chars(text, [](char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; });
}

int32_t is_hex_digits_text(const char* text) {
  return all_chars(text, [](char c) { return vexaIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}

int32_t is_sci_text(const char* text) {
    if (text == nullptr) return 0;
    auto number_char = [](char c) { return vexaIsDigit(c) || is_sign(c) || c == '.'; };
    const char* p = text;
    while (number_char(*p)) p++;
    if (*p != 'e' && *p != 'E') return 0;
    p++;
    if (*p == '\0') return 0;
    for (; *p != '\0'; p++) {
        if (!number_char(*p)) return 0;
    }
    return 1;
}

int32_t is_operator_start(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    return strchr("+-/*%!~&|^<>?=", text[0]) != nullptr ? 1 : 0;
}

int32_t number_text_kind(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_blanks(text);
    if (*p == '\0') return 0;
    if (is_sign(*p)) p++;
    int32_t points = 0;
    if (*p == '.') {
        points++;
        p++;
    }
    if (!vexaIsDigit(*p)) return 0;
    p++;
    // A radix or unit letter right after the first digit: followed by a digit it
    // makes an integer at once, otherwise it is stepped over.
    if (*p != '\0' && strchr("Xborx", *p) != nullptr) {
      if (vexaIsDigit(p[1])) return 1;
      p++;
    }
    for (; *p != '\0'; p++) {
        if (*p == '.') {
            if (++points > 1) return 0;
        } else if (!vexaIsDigit(*p)) {
          return 0;
        }
    }
    return points == 1 ? 2 : 1;
}

// ----------------------------------------------------- readers and the printer

namespace {

// Reads the exponent part at p ("e" or "E", an optional sign, at least one digit)
// and returns the address after it, or p itself when no exponent is there. The
// value saturates far beyond any double's range.
const char* read_exponent(const char* p, int32_t* exponent) {
    *exponent = 0;
    if (*p != 'e' && *p != 'E') return p;
    const char* q = p + 1;
    bool negative = *q == '-';
    if (is_sign(*q)) q++;
    if (!vexaIsDigit(*q)) return p;
    int32_t value = 0;
    for (; vexaIsDigit(*q); q++) {
      if (value < 100000) value = value * 10 + (*q - '0');
    }
    *exponent = negative ? -value : value;
    return q;
}

}  // namespace

double read_decimal(const char* text, const char** end) {
    if (end != nullptr) *end = text;
    if (text == nullptr) return 0.0;
    const char* p = text;
    while (is_white(*p)) p++;
    bool negative = *p == '-';
    if (is_sign(*p)) p++;
    const char* first = p;
    // Decimal position of the first significant digit (the value lies near
    // 10^scale): it tells overflow from underflow when the value is out of range.
    int32_t scale = 0;
    bool significant = false;
    int32_t digits = 0;
    for (; vexaIsDigit(*p); p++, digits++) {
      if (*p != '0') significant = true;
      if (significant && scale < 100000) scale++;
    }
    if (*p == '.') {
      for (p++; vexaIsDigit(*p); p++, digits++) {
        if (significant) continue;
        if (*p != '0')
          significant = true;
        else if (scale > -100000)
          scale--;
      }
    }
    if (digits == 0) return 0.0;
    int32_t exponent = 0;
    p = read_exponent(p, &exponent);
    if (end != nullptr) *end = p;

    double value = 0.0;
    if (p - first == digits && digits <= 15) {
      // Digits alone, few enough that the integer is exact as a double.
      int64_t whole = 0;
      for (const char* q = first; q < p; q++) whole = whole * 10 + (*q - '0');
      value = static_cast<double>(whole);
      return negative ? -value : value;
    }
    std::from_chars_result r = std::from_chars(first, p, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) value = scale + exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

int64_t read_int64(const char* text, const char** end) {
    if (end != nullptr) *end = text;
    if (text == nullptr) return 0;
    const char* p = text;
    while (is_white(*p)) p++;
    bool negative = *p == '-';
    if (is_sign(*p)) p++;
    if (!vexaIsDigit(*p)) return 0;
    // Magnitude limit: 2^63 for a negative value, 2^63 - 1 for a positive one.
    const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
    uint64_t magnitude = 0;
    bool saturated = false;
    // Below this no digit can pass either limit: no check needed.
    constexpr uint64_t kSafe = (uint64_t{INT64_MAX} - 9) / 10;
    for (; vexaIsDigit(*p); p++) {
      uint64_t digit = static_cast<uint64_t>(*p - '0');
      if (magnitude <= kSafe) {
        magnitude = magnitude * 10 + digit;
        continue;
      }
      if (saturated || magnitude > (limit - digit) / 10) {
        saturated = true;
        continue;
      }
      magnitude = magnitude * 10 + digit;
    }
    if (end != nullptr) *end = p;
    if (saturated) return negative ? INT64_MIN : INT64_MAX;
    // Two's complement negation of the magnitude (2^63 becomes INT64_MIN).
    return negative ? static_cast<int64_t>(~magnitude + 1) : static_cast<int64_t>(magnitude);
}

size_t format_double15(double value, char* buffer, size_t size) {
    char text[kDouble15TextSize];
    size_t length;
    if (std::isnan(value)) {
        length = strlen(strcpy(text, "-1.#IND00000000000"));
    } else if (std::isinf(value)) {
        length = strlen(strcpy(text, value < 0 ? "-1.#INF00000000000" : "1.#INF00000000000"));
    } else {
        std::to_chars_result r =
            std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 15);
        length = static_cast<size_t>(r.ptr - text);
    }
    if (buffer != nullptr && size > 0) {
        size_t copied = length < size - 1 ? length : size - 1;
        memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return length;
}

int32_t read_long_word(const char* word) {
  int64_t value = read_int64(word);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

// The "%.15f" text of a value that is not finite, cut to places decimals.
std::string not_finite_text(double value, int32_t places) {
  char text[kDouble15TextSize];
  format_double15(value, text, sizeof text);
  std::string out = text;
  size_t point = out.find('.');
  if (point == std::string::npos) return out;
  if (places <= 0) return out.substr(0, point);
  if (out.size() > point + 1 + static_cast<size_t>(places)) out.resize(point + 1 + places);
  return out;
}

}  // namespace

std::string format_fixed(double value, int32_t places) {
  if (places < 0) places = 0;
  if (!std::isfinite(value)) return not_finite_text(value, places);
  int length = snprintf(nullptr, 0, "%.*f", places, value);
  std::string out(static_cast<size_t>(length) + 1, '\0');
  snprintf(out.data(), out.size(), "%.*f", places, value);
  out.pop_back();  // the terminator snprintf wrote
  return out;
}

std::string format_exponent15(double value) {
  if (!std::isfinite(value)) return not_finite_text(value, 15);
  char text[64];
  snprintf(text, sizeof text, "%.15e", value);
  return text;
}

// -------------------------------------------------- floating-point and 64-bit

double square(double x) { return x * x; }

double fabs_value(double x) { return std::fabs(x); }

int32_t sign_of(double x) {
    if (x > 0) return 1;
    if (x < 0) return -1;
    return 0;
}

double int_part(double x) { return std::trunc(x); }

double frac_part(double x) { return x - std::trunc(x); }

int64_t trunc_to_int64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= kTwoPow63) return INT64_MAX;
    if (x <= -kTwoPow63) return INT64_MIN;
    return static_cast<int64_t>(x);
}

double round_places(double x, int16_t places) {
    if (x == 0 || !std::isfinite(x)) return x;
    if (places < 0) places = 0;
    double scale = std::pow(10.0, places);
    double scaled = x * scale;
    // Beyond 2^52 every double is already whole: nothing is left to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return x;
    return std::round(scaled) / scale;
}

int32_t fraction_digit_count(double x) {
    char text[kDouble15TextSize];
    size_t length = format_double15(x, text, sizeof text);
    size_t skipped = strspn(text, "0.");
    return static_cast<int32_t>(length - skipped);
}

void swap_int64(int64_t* a, int64_t* b) {
    int64_t t = *a;
    *a = *b;
    *b = t;
}

int64_t abs_int64(int64_t v) {
    if (v == INT64_MIN) return 0;
    return v < 0 ? -v : v;
}

int64_t int64_power(int64_t a, int64_t b) {
    int32_t exponent = static_cast<int32_t>(static_cast<uint32_t>(b));
    if (exponent == 0) return 1;
    if (exponent < 0) return a;
    // Square-and-multiply modulo 2^64 gives the same wrapped value as the
    // repeated multiplication, in 31 steps instead of up to two billion.
    uint64_t base = static_cast<uint64_t>(a), result = 1;
    for (uint32_t e = static_cast<uint32_t>(exponent); e != 0; e >>= 1) {
        if (e & 1) result *= base;
        base *= base;
    }
    return static_cast<int64_t>(result);
}

namespace {

// whole + the integral part of t, kept in 64 bits; false when it leaves the range.
bool add_integral_part(int64_t* whole, double t) {
    double sum = static_cast<double>(*whole) + std::trunc(t);
    if (!fits_int64(sum)) return false;
    *whole = static_cast<int64_t>(sum);
    return true;
}

}  // namespace

int32_t split_product(double a, double b, SplitProduct* result) {
    if (result == nullptr) return 1;
    *result = SplitProduct{};
    double ia = std::trunc(a), fa = a - ia;
    double ib = std::trunc(b), fb = b - ib;
    double whole_product = ia * ib;
    if (!fits_int64(whole_product)) return 1;  // also NaN and infinities
    int64_t whole = static_cast<int64_t>(whole_product);

    double t = ia * fb;
    if (!add_integral_part(&whole, t)) return 1;
    double r = t - std::trunc(t);
    t = ib * fa + r;
    if (!add_integral_part(&whole, t)) return 1;
    r = t - std::trunc(t);
    t = fa * fb + r;
    if (!add_integral_part(&whole, t)) return 1;
    r = t - std::trunc(t);

    int32_t digits = fraction_digit_count(r);
    // |r| < 1 prints in at most 18 characters, so r * 10^digits fits in 64 bits.
    result->whole = whole;
    result->fraction = trunc_to_int64(r * std::pow(10.0, digits));
    result->fraction_digits = digits;
    return 0;
}

char* format_split_product(const SplitProduct* product, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return buffer;
    if (product == nullptr) {
        buffer[0] = '\0';
        return buffer;
    }
    bool negative = product->whole < 0 || product->fraction < 0;
    // Magnitudes as unsigned values so that INT64_MIN needs no negation.
    auto magnitude = [](int64_t v) {
        return v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v);
    };
    // A 64-bit fraction has at most 20 digits; a wider field would only pad zeros.
    int width = product->fraction_digits < 1 ? 1 : product->fraction_digits > 20 ? 20 : product->fraction_digits;
    snprintf(buffer, size, "%s%" PRIu64 ".%0*" PRIu64, negative ? "-" : "",
             magnitude(product->whole), width, magnitude(product->fraction));
    return buffer;
}

// ------------------------------------------------------------------ Fibonacci

namespace {

struct FibTable {
    uint64_t values[81];
    constexpr FibTable() : values{} {
        values[1] = 1;
        for (int i = 2; i <= 80; i++) values[i] = values[i - 1] + values[i - 2];
    }
};

constexpr FibTable kFib;

}  // namespace

uint64_t fib_iterative(int32_t n) {
    if (n < 0) return 1;
    if (n == 0 || n > 93) return 0;
    uint64_t previous = 0, current = 1;
    for (int32_t i = 1; i < n; i++) {
        uint64_t next = previous + current;
        previous = current;
        current = next;
    }
    return current;
}

uint64_t fib_lookup(int32_t n) {
    if (n < 0) return 0;
    if (n <= 80) return kFib.values[n];
    // Fast doubling modulo 2^64: the same value as continuing the additions.
    uint64_t a = 0, b = 1;  // F(k), F(k + 1)
    for (int bit = 31; bit >= 0; bit--) {
        uint64_t c = a * (2 * b - a);
        uint64_t d = a * a + b * b;
        if ((static_cast<uint32_t>(n) >> bit) & 1) {
            a = d;
            b = c + d;
        } else {
            a = c;
            b = d;
        }
    }
    return a;
}

// --------------------------------------------------------------- digit groups

namespace {

constexpr int32_t kMaxGroupedInteger = 100;

// Copies at most limit characters of src after buffer's current text, within the
// buffer's size.
void append_bounded(char* buffer, const char* src, size_t limit) {
    size_t used = strlen(buffer);
    size_t room = kDigitGroupsSize - 1 - used;
    size_t n = strnlen(src, limit < room ? limit : room);
    memcpy(buffer + used, src, n);
    buffer[used + n] = '\0';
}

}  // namespace

char* format_digit_groups(const char* text, char* buffer, int32_t decimals, char separator,
                          int32_t group) {
    if (buffer == nullptr) return nullptr;
    buffer[0] = '\0';
    if (text == nullptr || *skip_blanks(text) == '\0' || group < 1) return buffer;
    if (decimals < 0) decimals = 0;
    const char* point = strchr(text, '.');

    char integer[kMaxGroupedInteger + 1];
    copy_until_set(integer, text, ".", kMaxGroupedInteger);
    ltrim_set(integer, " ");
    rtrim_set(integer, " ");
    bool has_sign = is_sign(integer[0]);
    int32_t digits = static_cast<int32_t>(strlen(integer)) - (has_sign ? 1 : 0);

    if (digits <= group) {
        append_bounded(buffer, text, kDigitGroupsSize - 1);
        char* copied_point = strchr(buffer, '.');
        if (copied_point != nullptr && strlen(copied_point + 1) > static_cast<size_t>(decimals)) {
            copied_point[1 + decimals] = '\0';
        }
        return buffer;
    }

    int32_t grouped_length = (has_sign ? 1 : 0) + digits + (digits - 1) / group;
    if (grouped_length > kMaxGroupedInteger) return nullptr;
    char* out = buffer;
    if (has_sign) *out++ = integer[0];
    const char* digit = integer + (has_sign ? 1 : 0);
    for (int32_t i = 0; i < digits; i++) {
        if (i > 0 && (digits - i) % group == 0) *out++ = separator;
        *out++ = digit[i];
    }
    *out = '\0';
    if (point != nullptr) {
        append_bounded(buffer, ".", 1);
        append_bounded(buffer, point + 1, static_cast<size_t>(decimals));
    }
    return buffer;
}

char* format_digit_groups_static(const char* text, int32_t decimals, char separator,
                                 int32_t group) {
    static char buffer[kDigitGroupsSize];
    return format_digit_groups(text, buffer, decimals, separator, group);
}

char* format_int_digit_groups(int64_t value, int32_t decimals, char separator, int32_t group) {
    char text[24];
    snprintf(text, sizeof text, "%" PRId64, value);
    return format_digit_groups_static(text, decimals, separator, group);
}
