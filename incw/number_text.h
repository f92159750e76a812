// Number texts: the classifiers that decide what kind of number a text is, the one
// decimal reader, integer reader and "%.15f" printer the whole interpreter uses,
// small floating-point helpers, the two-part product, Fibonacci and digit groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Classifiers: each answers 1 or 0; none accepts trailing blanks ----

// Leading blanks/tabs, an optional sign followed by a digit or a point, then digits
// with at most one point; at least one digit. Null and "" give 0.
int32_t is_numeric_text(const char* text);
// Leading blanks/tabs, an optional sign, then digits only (at least one).
int32_t is_integer_text(const char* text);
// Optional sign, digits with exactly one point, at least one digit; no blanks.
int32_t is_float_text(const char* text);
// Only digits, signs (anywhere) and points; at most one point after the first
// character. Null gives 0, "" gives 1.
int32_t is_number_chars(const char* text);
// Only "0"-"7" / only "0" and "1" / only hexadecimal digits. Null 0, "" 1.
int32_t is_octal_text(const char* text);
int32_t is_binary_text(const char* text);
int32_t is_hex_text(const char* text);
int32_t is_hex_digits_text(const char* text);
// Digits, signs and points, then "e"/"E", then at least one digit, sign or point
// (no mantissa needed: "e5" passes). Null and "" give 0.
int32_t is_sci_text(const char* text);
// First character among "+-/*%!~&|^<>?=".
int32_t is_operator_start(const char* text);

// 0 not a number, 1 integer, 2 decimal: the evaluator's test for numeric words.
// A digit followed by one of "Xborx" and another digit is an integer at once
// ("0x1F" gives 1, "0xFF" gives 0).
int32_t number_text_kind(const char* text);

// ---- Reading and printing numbers: use these, never atof/atoi/"%f" ----

// Reads a decimal number as the C library's atof does in the "C" locale: optional
// white space, an optional sign, digits, one optional point and digits, then an
// optional exponent ("e" or "E", an optional sign, at least one digit). No
// hexadecimal floats, no "inf"/"nan" words; reading stops at the first other
// character and a text without digits gives 0. Correctly rounded; a value too
// large for a double gives +-infinity, a value too small gives +-0. When end
// is given it receives the address after the last character used (the text itself
// when nothing was read). Allocates nothing.
double read_decimal(const char* text, const char** end = nullptr);

// Reads a 64-bit integer as the platform's _atoi64 does: optional white space, an
// optional sign, decimal digits, stop at the first non-digit; no digits give 0.
// A value outside the 64-bit range saturates to INT64_MAX or INT64_MIN. end as for
// read_decimal. Null gives 0.
int64_t read_int64(const char* text, const char** end = nullptr);

// A plain integer: an optional "-" and one to eighteen digits, nothing else.
// read_int64 and every prefixed reader read such a text as its decimal value and
// none takes it for a decimal, so counting and arithmetic read it here in one
// pass. False (value untouched) for any other text.
inline bool read_plain_int64(const char* text, int64_t* value) {
    const bool negative = text[0] == '-';
    const char* digits = text + (negative ? 1 : 0);
    const char* p = digits;
    uint64_t magnitude = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(*p) - 0x30u) < 10u; p++) magnitude = magnitude * 10 + digit;
    const ptrdiff_t count = p - digits;
    if (*p != '\0' || count == 0 || count > 18) return false;
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// The truth of a condition's text read as a real number: not 0. A plain integer
// (the frequent "0" and "1") is read at once.
inline bool real_text_is_true(const char* text) {
    int64_t whole;
    if (read_plain_int64(text, &whole)) return whole != 0;
    return read_decimal(text) != 0;
}

// Room for the longest "%.15f" text of any double ("-" + 309 digits + "." + 15
// decimals) and its terminator.
constexpr size_t kDouble15TextSize = 330;

// Prints value as "%.15f" does, with infinities and NaN in the system's style:
// "1.#INF00000000000", "-1.#INF00000000000" and "-1.#IND00000000000" (every NaN).
// Writes at most size - 1 characters and a terminator; returns the full length,
// so a buffer of kDouble15TextSize bytes is never too small.
size_t format_double15(double value, char* buffer, size_t size);

// A decimal word read as the platform's 32-bit atol reads it: white space, an
// optional sign, digits; no digits give 0; out of range saturates.
int32_t read_long_word(const char* word);
// value with places decimals ("%.*f"); infinities and NaN in the system's style
// ("1.#INF", "-1.#IND" ...) cut to the same number of decimals.
std::string format_fixed(double value, int32_t places);
// value in exponent form with fifteen decimals ("%.15e"); infinities and NaN as
// format_fixed writes them.
std::string format_exponent15(double value);

// ---- Floating-point and 64-bit helpers ----

double square(double x);
double fabs_value(double x);
// -1, 0 or 1; 0 also for NaN.
int32_t sign_of(double x);
// Integral part toward zero, and x minus it (for any magnitude).
double int_part(double x);
double frac_part(double x);
// The integral part as a 64-bit integer; values beyond the 64-bit range saturate
// to INT64_MAX / INT64_MIN, NaN gives 0.
int64_t trunc_to_int64(double x);
// Rounds to places decimals (a negative count counts as 0), halves away from zero.
// 0, NaN, infinities and values already whole at that precision come back as given.
double round_places(double x, int16_t places);
// Length of the "%.15f" text of x after its leading "0" and "." characters.
int32_t fraction_digit_count(double x);
void swap_int64(int64_t* a, int64_t* b);
// The absolute value; INT64_MIN gives 0.
int64_t abs_int64(int64_t v);
// a multiplied by itself (b - 1) times with 64-bit wrapping; only the low 32 bits
// of b count; b = 0 gives 1 and a negative b gives a.
int64_t int64_power(int64_t a, int64_t b);

// The product of two large numbers in two parts: fraction holds the decimals of
// the product as a fraction_digits-digit number (print it zero-padded to that
// width, or use format_split_product). Whole and fraction share the sign of the
// product.
struct SplitProduct {
    int64_t whole = 0;
    int64_t fraction = 0;
    int32_t fraction_digits = 0;
};

// Multiplies a by b in two parts, each partial sum kept in 64 bits. Returns 0, or
// 1 when the product does not fit in 64 bits (or an operand is not finite); the
// result is then all zeros and must be reported, not printed.
int32_t split_product(double a, double b, SplitProduct* result);
// Writes "whole.fraction" with the fraction zero-padded to its digit count (at
// least one digit), e.g. 5.05 as "5.05000000000000". Returns the buffer.
char* format_split_product(const SplitProduct* product, char* buffer, size_t size);

// ---- Fibonacci ----

// F(n) by iterated addition for 1..93; 0 for 0 or above 93; 1 for a negative n.
uint64_t fib_iterative(int32_t n);
// F(n) from the built-in table for 0..80, modulo 2^64 above; 0 for a negative n.
uint64_t fib_lookup(int32_t n);

// ---- Digit groups ----

// Size of the buffer that format_digit_groups writes into.
constexpr size_t kDigitGroupsSize = 256;

// Puts separator between groups of group digits of the text's integer part (a sign
// stays in front of the first digit) and keeps at most decimals characters after
// the point. An integer part with no more than group digits leaves the text as
// given, cut decimals characters after the point. Returns buffer (256 bytes), ""
// for an empty or blank text or a group below 1, null when the grouped integer
// part would exceed 100 characters.
char* format_digit_groups(const char* text, char* buffer, int32_t decimals, char separator,
                          int32_t group);
// The same into a static buffer that the next call overwrites.
char* format_digit_groups_static(const char* text, int32_t decimals, char separator,
                                 int32_t group);
// value as decimal text, then format_digit_groups_static (byte counts: 2, ',', 3).
char* format_int_digit_groups(int64_t value, int32_t decimals, char separator, int32_t group);
