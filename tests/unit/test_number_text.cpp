// Number texts: classifiers, the decimal/integer readers and "%.15f" printer,
// floating-point helpers, the two-part product, Fibonacci, digit groups, and the
// radix, hexadecimal, IPv4, packing and bit-reversal conversions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "incw/number_text.h"
#include "incw/radix.h"

namespace {

// Building a std::string from a null pointer is undefined, and the tables do contain null texts,
// so failure messages go through this.
const char* show(const char* text) { return text != nullptr ? text : "<null>"; }

// Takes ownership of a heap text for the length of a test.
std::string take(char* text) {
    // The text is copied before it is freed; a null result becomes "<null>", so a test can compare
    // it like any other text.
    std::string copy = text != nullptr ? text : "<null>";
    free(text);
    return copy;
}

// ------------------------------------------------------------- classifiers

struct KindCase {
    // The numbers are the expected return values of the four classifiers. In the kind column 1
    // stands for an integer, 2 for a float and 0 for neither.
    const char* text;
    int32_t numeric, integer, is_float, kind;
};

class NumberClassifiers : public testing::TestWithParam<KindCase> {};

TEST_P(NumberClassifiers, NumericIntegerFloatAndKindAgreeWithTheTable) {
    const KindCase& c = GetParam();
    // Adds the text to each failure message below, since the bare numbers would not tell which row
    // failed.
    SCOPED_TRACE(std::string("text '") + show(c.text) + "'");
    EXPECT_EQ(is_numeric_text(c.text), c.numeric);
    EXPECT_EQ(is_integer_text(c.text), c.integer);
    EXPECT_EQ(is_float_text(c.text), c.is_float);
    EXPECT_EQ(number_text_kind(c.text), c.kind);
}

// The columns do not follow from one another. Leading blanks pass the numeric test but not the
// float test, so "  -.5" and "-.5" differ in one column. The float test wants a point, so "12"
// fails it. Only the kind column knows radix letters: "0x1F" is kind 1 while the other three say
// 0, and "0xFF" is refused because F, not a digit, follows the x.
const KindCase kKindCases[] = {
    // text          numeric integer float kind
    {nullptr, 0, 0, 0, 0},
    {"", 0, 0, 0, 0},
    {" \t ", 0, 0, 0, 0},
    {"12", 1, 1, 0, 1},
    {"5", 1, 1, 0, 1},
    {"\t+42", 1, 1, 0, 1},
    {"  -.5", 1, 0, 0, 2},  // blanks only where the classifier allows them
    {"-.5", 1, 0, 1, 2},
    {".5", 1, 0, 1, 2},
    {"7.", 1, 0, 1, 2},
    {"-3.25", 1, 0, 1, 2},
    {"+", 0, 0, 0, 0},
    {"-", 0, 0, 0, 0},
    {".", 0, 0, 0, 0},
    {"-.", 0, 0, 0, 0},
    {"+-1", 0, 0, 0, 0},
    {"1e5", 0, 0, 0, 0},  // no exponent anywhere
    {"1 ", 0, 0, 0, 0},   // no trailing blanks
    {"1.2.3", 0, 0, 0, 0},
    {"4-2", 0, 0, 0, 0},
    {"0x1F", 0, 0, 0, 1},  // radix letter followed by a digit: integer at once
    {"0xFF", 0, 0, 0, 0},  // letter not followed by a digit is stepped over
    {"0b101", 0, 0, 0, 1},
    {"7o7", 0, 0, 0, 1},
    {"3r4", 0, 0, 0, 1},
    {"2X9", 0, 0, 0, 1},
    {"-0x1", 0, 0, 0, 1},
    {".0x1", 0, 0, 0, 1},
    {"0x", 0, 0, 0, 1},   // the stepped-over letter leaves nothing to refuse
    {"0x.5", 0, 0, 0, 2},
    {"1.5x", 0, 0, 0, 0},
    {"0h1", 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberClassifiers, testing::ValuesIn(kKindCases));

// Each number is the expected answer of one classifier for the same text; the first five test
// which characters occur, the last looks for an exponent form.
struct CharSetCase {
    const char* text;
    int32_t number_chars, octal, binary, hex, hex_digits, sci;
};

class NumberCharSets : public testing::TestWithParam<CharSetCase> {};

TEST_P(NumberCharSets, CharacterSetClassifiersAgreeWithTheTable) {
    const CharSetCase& c = GetParam();
    SCOPED_TRACE(std::string("text '") + show(c.text) + "'");
    EXPECT_EQ(is_number_chars(c.text), c.number_chars);
    EXPECT_EQ(is_octal_text(c.text), c.octal);
    EXPECT_EQ(is_binary_text(c.text), c.binary);
    EXPECT_EQ(is_hex_text(c.text), c.hex);
    EXPECT_EQ(is_hex_digits_text(c.text), c.hex_digits);
    EXPECT_EQ(is_sci_text(c.text), c.sci);
}

// The letter e is also a hexadecimal digit, so "1e" passes both hex tests and fails only the
// exponent test, which wants something after the e. A sign is enough there: "-2e+" passes with no
// exponent digit. "18" shows the octal limit and "17" the binary one.
const CharSetCase kCharSetCases[] = {
    // text        chars octal binary hex hexdigits sci
    {nullptr, 0, 0, 0, 0, 0, 0},
    {"", 1, 1, 1, 1, 1, 0},  // the empty text passes every set test but sci
    {"0101", 1, 1, 1, 1, 1, 0},
    {"17", 1, 1, 0, 1, 1, 0},
    {"18", 1, 0, 0, 1, 1, 0},
    {"aF09", 0, 0, 0, 1, 1, 0},
    {"g", 0, 0, 0, 0, 0, 0},
    {"1-2", 1, 0, 0, 0, 0, 0},  // signs anywhere
    {"+", 1, 0, 0, 0, 0, 0},
    {".5.5", 1, 0, 0, 0, 0, 0},  // a point in first place is not counted
    {"1.2.3", 0, 0, 0, 0, 0, 0},
    {" 1", 0, 0, 0, 0, 0, 0},
    {"e5", 0, 0, 0, 1, 1, 1},  // no mantissa needed
    {"1.5E-3", 0, 0, 0, 0, 0, 1},
    {"-2e+", 0, 0, 0, 0, 0, 1},
    {"1e", 0, 0, 0, 1, 1, 0},
    {"1e5e", 0, 0, 0, 1, 1, 0},
    {"1x5", 0, 0, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberCharSets, testing::ValuesIn(kCharSetCases));

// Blanks are not skipped, so " +" is no operator start, and "a+" shows that a later operator does
// not count.
TEST(NumberClassifierMisc, OperatorStartLooksAtTheFirstCharacterOnly) {
    for (const char* yes : {"+", "-1", "/", "*", "%", "!x", "~", "&", "|", "^", "<", ">", "?", "=="}) {
        EXPECT_EQ(is_operator_start(yes), 1) << yes;
    }
    for (const char* no : {"a+", "#", "(", "", " +"}) EXPECT_EQ(is_operator_start(no), 0) << no;
    EXPECT_EQ(is_operator_start(nullptr), 0);
}

// ------------------------------------------------------------------ readers

struct DecimalCase {
    // The field used is how many characters the reader must consume. It is 0 when no number was
    // found, with the end then at the very start of the text.
    const char* text;
    double value;
    int32_t used;
};

class NumberDecimalReader : public testing::TestWithParam<DecimalCase> {};

TEST_P(NumberDecimalReader, ReadsSignDigitsOnePointAndAnExponent) {
    const DecimalCase& c = GetParam();
    const char* end = nullptr;
    double value = read_decimal(c.text, &end);
    EXPECT_EQ(value, c.value) << show(c.text);
    // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << show(c.text);
    EXPECT_EQ(end - c.text, c.used) << show(c.text);
}

// An incomplete exponent is given back: "1e+" reads 1 and stops after one character. Range errors
// still consume the whole number, as "1e999" does with 5. 9007199254740993 is 2^53 + 1, which no
// double holds, and its even neighbour 2^53 is expected. A zero mantissa stays zero under a huge
// exponent, and "-" or "-infinity" give a positive zero because no digit was read.
const DecimalCase kDecimalCases[] = {
    {"3.25", 3.25, 4},
    {"  -1.5xyz", -1.5, 6},
    {"\n\t\v\f\r 7", 7.0, 7},
    {"+.5", 0.5, 3},
    {"5.", 5.0, 2},
    {"-0.0", -0.0, 4},
    {"0.1", 0.1, 3},
    {"0.30000000000000004", 0.30000000000000004, 19},
    {"9007199254740993", 9007199254740992.0, 16},  // halfway: rounds to even
    {"1e5", 1e5, 3},
    {"2.5E-1x", 0.25, 6},
    {"-1.5e+2", -150.0, 7},
    {".5e1", 5.0, 4},
    {"5.e1", 50.0, 4},
    {"1e", 1.0, 1},     // an exponent needs a digit
    {"1e+", 1.0, 1},
    {"1E-x", 1.0, 1},
    {"1e5e3", 1e5, 3},
    {"1e5.5", 1e5, 3},
    {"e5", 0.0, 0},     // and a mantissa before it
    {".e5", 0.0, 0},
    {"1e999", HUGE_VAL, 5},
    {"-1e999", -HUGE_VAL, 6},
    {"1e-999", 0.0, 6},
    {"-1e-999", -0.0, 7},
    {"0e999999999999", 0.0, 14},
    {"0.001e308", 1e305, 9},
    {"12345e-320", 12345e-320, 10},  // subnormal
    {"0x10", 0.0, 1},  // no hexadecimal floats
    {"inf", 0.0, 0},   // no words
    {"nan", 0.0, 0},
    {"-infinity", 0.0, 0},
    {".", 0.0, 0},
    {"-", 0.0, 0},
    {"+-5", 0.0, 0},
    {"", 0.0, 0},
    {"1.2.3", 1.2, 3},
    {"- 5", 0.0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberDecimalReader, testing::ValuesIn(kDecimalCases));

TEST(NumberDecimalReaderRange, IsCorrectlyRoundedAndSaturatesToInfinityOrZero) {
    // Sixty digits are far more than a double can hold, so the expected value is taken from strtod
    // instead of being written out.
    std::string long_digits = "123456789012345678901234567890.123456789012345678901234567890";
    EXPECT_EQ(read_decimal(long_digits.c_str()), strtod(long_digits.c_str(), nullptr));
    std::string huge = "1" + std::string(400, '0') + ".5";
    const char* end = nullptr;
    EXPECT_EQ(read_decimal(huge.c_str(), &end), HUGE_VAL);
    // The reader must run over all digits and the fraction even though the value overflowed long
    // before.
    EXPECT_EQ(end, huge.c_str() + huge.size());
    EXPECT_EQ(read_decimal(("-" + huge).c_str()), -HUGE_VAL);
    // The 1 stands at decimal place 401, so the value is 1e-401, far below the smallest subnormal.
    std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(read_decimal(tiny.c_str()), 0.0);
    // A negative value that underflows becomes -0.0, which the equality above could not tell from
    // 0.0.
    EXPECT_TRUE(std::signbit(read_decimal(("-" + tiny).c_str())));
    // The digits and the exponent together decide which way the range is left.
    std::string small_digits = "0." + std::string(400, '0') + "1e450";
    // The digits alone are 1e-401 and would underflow, and the exponent alone would overflow;
    // together they give -401 + 450 = 49.
    EXPECT_EQ(read_decimal(small_digits.c_str()), 1e49);
    std::string many_digits = "1" + std::string(400, '0') + "e-750";
    // The opposite case: 1e400 times 1e-750 is 1e-350, which is below the subnormal range.
    EXPECT_EQ(read_decimal(many_digits.c_str()), 0.0);
    EXPECT_EQ(read_decimal((huge + "e-300").c_str()), strtod((huge + "e-300").c_str(), nullptr));
    std::string subnormal = "0." + std::string(310, '0') + "1";
    // 1e-311 lies in the subnormal range, where fewer bits remain and the rounding position moves.
    EXPECT_EQ(read_decimal(subnormal.c_str()), strtod(subnormal.c_str(), nullptr));
    EXPECT_EQ(read_decimal(nullptr, &end), 0.0);
    // The variable still pointed into the long text from the call before, so null proves that it
    // is written for a null text as well.
    EXPECT_EQ(end, nullptr);
}

// As with the decimal reader, used is the number of characters consumed and 0 means that no digit
// was found.
struct IntCase {
    const char* text;
    int64_t value;
    int32_t used;
};

class NumberIntReader : public testing::TestWithParam<IntCase> {};

TEST_P(NumberIntReader, ReadsLikeAtoi64AndSaturates) {
    const IntCase& c = GetParam();
    const char* end = nullptr;
    EXPECT_EQ(read_int64(c.text, &end), c.value) << show(c.text);
    EXPECT_EQ(end - c.text, c.used) << show(c.text);
}

// Saturation does not shorten the read: all 23 nines are consumed before the x. Leading zeros must
// not count toward overflow, since the 30-character text is just -1. The text for INT64_MIN is a
// valid value and not a saturated one; one more gives the same answer by saturation. Blanks before
// a text with no digits are not reported as used.
const IntCase kIntCases[] = {
    {"42", 42, 2},
    {"  -17abc", -17, 5},
    {"\t\n+5", 5, 4},
    {"007", 7, 3},
    {"1.9", 1, 1},
    {"0x1F", 0, 1},
    {"", 0, 0},
    {"abc", 0, 0},
    {"-", 0, 0},
    {"- 5", 0, 0},
    {"9223372036854775807", INT64_MAX, 19},
    {"9223372036854775808", INT64_MAX, 19},
    {"-9223372036854775808", INT64_MIN, 20},
    {"-9223372036854775809", INT64_MIN, 20},
    {"99999999999999999999999x", INT64_MAX, 23},
    {"-00000000000000000000000000001", -1, 30},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberIntReader, testing::ValuesIn(kIntCases));

// The one-pass reader takes only texts that every integer reader reads alike, and
// then gives what read_int64 gives; anything else is left to the full readers.
TEST(NumberPlainIntReader, TakesShortDigitRunsOnlyAndAgreesWithTheFullReader) {
    // The limit is 18 digits, because any such number fits in 64 bits without an overflow check.
    // 1000000000000000000 has 19 digits and would also fit, but is refused all the same; so are a
    // plus sign, blanks and anything after the digits.
    const struct {
        const char* text;
        bool plain;
    } cases[] = {{"0", true},      {"-0", true},   {"007", true},  {"-42", true},
                 {"999999999999999999", true},     {"-999999999999999999", true},
                 {"1000000000000000000", false},   {"", false},    {"-", false},
                 {"+5", false},    {" 5", false},  {"5 ", false},  {"1.5", false},
                 {"0x10", false},  {"12a", false}, {"--1", false}};
    for (const auto& c : cases) {
        // The value -7 occurs in none of the cases, so finding it afterwards proves that a refused
        // text leaves the output untouched. A caller can therefore go on to the full reader with
        // its variable unchanged.
        int64_t value = -7;
        EXPECT_EQ(read_plain_int64(c.text, &value), c.plain) << show(c.text);
        EXPECT_EQ(value, c.plain ? read_int64(c.text) : -7) << show(c.text);
    }
}

// ------------------------------------------------------------ the printer

struct FormatCase {
    double value;
    const char* text;
};

class NumberFormat15 : public testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat15, PrintsFifteenDecimalsAndTheSystemsInfinityStyle) {
    const FormatCase& c = GetParam();
    char text[kDouble15TextSize];
    // The return value is the text length without the terminator.
    EXPECT_EQ(format_double15(c.value, text, sizeof text), strlen(c.text));
    EXPECT_STREQ(text, c.text);
}

// -2.5e-16 rounds to zero at 15 decimals but keeps its minus sign, as -0.0 does. Both NaN signs
// give one text, with a minus. The infinity texts are padded to the length of an ordinary
// one-digit number, 17 characters without the sign. 1e22 is exact as a double, so only zeros
// follow its first digit.
const FormatCase kFormatCases[] = {
    {0.0, "0.000000000000000"},
    {-0.0, "-0.000000000000000"},
    {1.5, "1.500000000000000"},
    {0.1, "0.100000000000000"},
    {-2.5e-16, "-0.000000000000000"},
    {123456789.125, "123456789.125000000000000"},
    {1e22, "10000000000000000000000.000000000000000"},
    {std::numeric_limits<double>::infinity(), "1.#INF00000000000"},
    {-std::numeric_limits<double>::infinity(), "-1.#INF00000000000"},
    {std::numeric_limits<double>::quiet_NaN(), "-1.#IND00000000000"},
    {-std::numeric_limits<double>::quiet_NaN(), "-1.#IND00000000000"},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberFormat15, testing::ValuesIn(kFormatCases));

TEST(NumberFormat15Bounds, LargestDoubleFitsAndShortBuffersTruncateSafely) {
    char text[kDouble15TextSize];
    char reference[kDouble15TextSize];
    // The text has a sign, 309 digits, a point and 15 decimals, 326 characters in all, so the
    // library's own printer supplies it.
    snprintf(reference, sizeof reference, "%.15f", -DBL_MAX);
    EXPECT_EQ(format_double15(-DBL_MAX, text, sizeof text), strlen(reference));
    EXPECT_STREQ(text, reference);

    char small[6];
    memset(small, 'z', sizeof small);
    // With a size of 5 there is room for four characters and the terminator. The return value is
    // still the full length of 20, from which a caller can notice the cut.
    EXPECT_EQ(format_double15(1234.5, small, 5), strlen("1234.500000000000000"));
    EXPECT_STREQ(small, "1234");
    // The sixth byte lies outside the size that was passed and must keep its filler.
    EXPECT_EQ(small[5], 'z');
    // A null buffer of size 0 only measures: "1.000000000000000" has 17 characters.
    EXPECT_EQ(format_double15(1.0, nullptr, 0), 17u);
}

// ------------------------------------------------------ floating-point helpers

TEST(NumberHelpers, RoundPlacesRoundsHalvesAwayFromZero) {
    // Negative places act like 0, so 2.4 with -1 gives 2. With 400 places the scale 10^400 is
    // beyond a double, and the value must come back unchanged instead of turning into infinity or
    // NaN. 2.25 is exact in binary, so 22.5 is a true half and goes up to 2.3.
    struct {
        double x;
        int16_t places;
        double expected;
    } cases[] = {
        {2.5, 0, 3.0},     {-2.5, 0, -3.0},   {2.25, 1, 2.3},     {2.4, -1, 2.0},
        {1.23456, 3, 1.235}, {-1.23456, 3, -1.235}, {0.0, 2, 0.0}, {1e300, 5, 1e300},
        {123.456, 400, 123.456},
    };
    for (const auto& c : cases) {
        // Values such as 2.3 and 1.235 have no exact binary form, so a difference of a few
        // last-place units is accepted.
        EXPECT_DOUBLE_EQ(round_places(c.x, c.places), c.expected) << c.x << " " << c.places;
    }
    // NaN does not equal itself, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(round_places(std::nan(""), 2)));
}

// Converting a double outside the 64-bit range is undefined in C++, so the helper has to test the
// range first. The limits are not symmetric: -2^63 is a valid result, while 2^63 is one more than
// INT64_MAX and saturates. NaN gives 0.
TEST(NumberHelpers, TruncToInt64SaturatesInsteadOfOverflowing) {
    EXPECT_EQ(trunc_to_int64(-2.7), -2);
    EXPECT_EQ(trunc_to_int64(2.7), 2);
    EXPECT_EQ(trunc_to_int64(1e19), INT64_MAX);
    EXPECT_EQ(trunc_to_int64(-1e19), INT64_MIN);
    EXPECT_EQ(trunc_to_int64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(trunc_to_int64(9223372036854775808.0), INT64_MAX);
    EXPECT_EQ(trunc_to_int64(std::numeric_limits<double>::infinity()), INT64_MAX);
    EXPECT_EQ(trunc_to_int64(std::nan("")), 0);
}

TEST(NumberHelpers, SignPartsAndSixtyFourBitHelpers) {
    EXPECT_EQ(sign_of(-3.0), -1);
    EXPECT_EQ(sign_of(0.5), 1);
    EXPECT_EQ(sign_of(-0.0), 0);
    EXPECT_EQ(sign_of(std::nan("")), 0);
    EXPECT_EQ(int_part(-2.75), -2.0);
    // Both parts carry the sign of the value, so -2 and -0.75 add up to -2.75 again.
    EXPECT_EQ(frac_part(-2.75), -0.75);
    EXPECT_EQ(frac_part(1e20), 0.0);  // no trip through a 64-bit integer
    EXPECT_EQ(square(-3.0), 9.0);
    EXPECT_EQ(fabs_value(-3.5), 3.5);
    EXPECT_EQ(abs_int64(-5), 5);
    // INT64_MIN has no positive counterpart in 64 bits; the helper answers 0 for it, so a result
    // of 0 does not prove that the input was 0.
    EXPECT_EQ(abs_int64(INT64_MIN), 0);
    int64_t a = 1, b = 2;
    swap_int64(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

// The count is the length of the 15-decimal text once leading zeros and the point are stripped.
// 0.05 prints as 0.050000000000000 and loses "0.0", leaving 14. For 12.5 nothing is stripped, so
// the digits "12" and the point count too: 2 + 1 + 15 = 18.
TEST(NumberHelpers, FractionDigitCountStripsLeadingZerosAndPoint) {
    EXPECT_EQ(fraction_digit_count(0.05), 14);
    EXPECT_EQ(fraction_digit_count(0.5), 15);
    EXPECT_EQ(fraction_digit_count(0.0), 0);
    EXPECT_EQ(fraction_digit_count(12.5), 18);
}

// 2^63 wraps to INT64_MIN, and one more doubling shifts the last bit out and leaves 0. A negative
// exponent returns the base itself, so 7 to the -1 is 7. Only the low half of the exponent counts:
// 0x100000003 acts as 3.
TEST(NumberHelpers, Int64PowerWrapsAndUsesTheLow32BitsOfTheExponent) {
    EXPECT_EQ(int64_power(2, 10), 1024);
    EXPECT_EQ(int64_power(3, 0), 1);
    EXPECT_EQ(int64_power(7, -1), 7);
    EXPECT_EQ(int64_power(2, 63), INT64_MIN);
    EXPECT_EQ(int64_power(2, 64), 0);
    EXPECT_EQ(int64_power(-3, 3), -27);
    EXPECT_EQ(int64_power(-1, 0x100000003LL), -1);  // exponent 3
    EXPECT_EQ(int64_power(5, 0x100000000LL), 1);    // exponent 0
    EXPECT_EQ(int64_power(1, INT32_MAX), 1);        // two billion steps would hang
}

// --------------------------------------------------------- the two-part product

TEST(NumberSplitProduct, KeepsTheFractionsLeadingZeros) {
    SplitProduct p;
    // The product is (2^31 + 1/4)^2 = 2^62 + 2^30 + 1/16. A double has 53 bits of precision and
    // could not hold the large part and the sixteenth together, hence the two fields.
    ASSERT_EQ(split_product(2147483648.25, 2147483648.25, &p), 0);
    EXPECT_EQ(p.whole, (int64_t{1} << 62) + (int64_t{1} << 30));
    EXPECT_EQ(p.fraction, 6250000000000);  // 0.0625 as a 14-digit fraction
    // The digit count is what keeps the leading zero: the number 6250000000000 has 13 digits, and
    // padding it to 14 gives .0625 instead of .625.
    EXPECT_EQ(p.fraction_digits, 14);
    char text[64];
    EXPECT_STREQ(format_split_product(&p, text, sizeof text), "4611686019501129728.06250000000000");

    // Here the cross terms differ: 2^31 times 1/4 is 2^29 and 2^31 times 1/2 is 2^30, with 1/8 as
    // the fraction. That fraction has no leading zero and is printed with 15 digits.
    ASSERT_EQ(split_product(2147483648.5, 2147483648.25, &p), 0);
    EXPECT_EQ(p.whole, (int64_t{1} << 62) + (int64_t{1} << 29) + (int64_t{1} << 30));
    EXPECT_STREQ(format_split_product(&p, text, sizeof text), "4611686020038000640.125000000000000");

    ASSERT_EQ(split_product(2147483648.0, 2147483648.0, &p), 0);
    // A fraction of zero is written as a single 0, not as a padded row.
    EXPECT_STREQ(format_split_product(&p, text, sizeof text), "4611686018427387904.0");
}

TEST(NumberSplitProduct, ReportsOverflowInsteadOfAnswering) {
    SplitProduct p;
    // Starts from a value that is not zero so that the checks below show the failing call clearing
    // it.
    p.whole = 7;
    EXPECT_EQ(split_product(4e9, 4e9, &p), 1);
    EXPECT_EQ(p.whole, 0);
    EXPECT_EQ(p.fraction, 0);
    // 3037000500 squared is 9223372037000250000, above the 64-bit limit of 9223372036854775807.
    EXPECT_EQ(split_product(3037000500.0, 3037000500.0, &p), 1);  // just above 2^63
    // The whole parts fit; the partial sums push the product past 2^63.
    EXPECT_EQ(split_product(3037000499.99, 3037000499.99, &p), 1);
    // 3037000499 squared is 9223372030926249001 and fits. With .99 added to both factors the cross
    // terms bring about 6013260988 more, which passes the limit; so the sums need checking as well
    // as the product of the whole parts.
    EXPECT_EQ(split_product(3037000499.0, 3037000499.0, &p), 0);
    EXPECT_GT(p.whole, 0);
    // NaN fails every ordered comparison, so a range test must be written in a way that rejects it
    // as well.
    EXPECT_EQ(split_product(std::nan(""), 3e9, &p), 1);
    EXPECT_EQ(split_product(std::numeric_limits<double>::infinity(), 3e9, &p), 1);
    EXPECT_EQ(split_product(1e300, 1e300, &p), 1);
}

TEST(NumberSplitProduct, FormatPadsTheFractionAndCarriesTheSign) {
    char text[64];
    SplitProduct p;
    p.whole = 5;
    // Thirteen digits with a digit count of 14: the printer has to put one zero in front.
    p.fraction = 5000000000000;
    p.fraction_digits = 14;
    EXPECT_STREQ(format_split_product(&p, text, sizeof text), "5.05000000000000");
    // A whole part of 0 cannot hold a sign, so the minus of -0.25 has to come from the fraction.
    p.whole = 0;
    p.fraction = -25;
    p.fraction_digits = 2;
    EXPECT_STREQ(format_split_product(&p, text, sizeof text), "-0.25");
    // Negating this value would overflow, so its digits must be produced without a plain sign
    // change.
    p.whole = INT64_MIN;
    p.fraction = 0;
    p.fraction_digits = 0;
    EXPECT_STREQ(format_split_product(&p, text, sizeof text), "-9223372036854775808.0");
}

// ---------------------------------------------------------------- Fibonacci

TEST(NumberFibonacci, IterativeAndTableAgreeAndWrapAbove93) {
    // The two functions differ for a negative index: this one answers 1, the lookup 0.
    EXPECT_EQ(fib_iterative(-1), 1u);
    EXPECT_EQ(fib_iterative(0), 0u);
    EXPECT_EQ(fib_iterative(1), 1u);
    EXPECT_EQ(fib_iterative(2), 1u);
    EXPECT_EQ(fib_iterative(10), 55u);
    // The 93rd number is the largest that fits in 64 unsigned bits. From there the functions part:
    // this one answers 0 for 94, while the lookup goes on modulo 2^64.
    EXPECT_EQ(fib_iterative(93), 12200160415121876738u);
    EXPECT_EQ(fib_iterative(94), 0u);
    EXPECT_EQ(fib_lookup(-1), 0u);
    EXPECT_EQ(fib_lookup(0), 0u);
    EXPECT_EQ(fib_lookup(80), 23416728348467685u);
    // Above the table: the additions continued modulo 2^64.
    uint64_t previous = fib_lookup(79), current = fib_lookup(80);
    // Rebuilds the sequence with unsigned additions, which wrap by definition, and so checks the
    // lookup far past its table, up to 2000.
    for (int32_t n = 81; n <= 2000; n++) {
        uint64_t next = previous + current;
        previous = current;
        current = next;
        ASSERT_EQ(fib_lookup(n), current) << n;
        // The iterative version is compared only while the true value fits.
        if (n <= 93) {
            ASSERT_EQ(fib_iterative(n), current) << n;
        }
    }
}

// -------------------------------------------------------------- digit groups

struct GroupCase {
    // The field decimals is an upper limit on the decimals kept, and group is the number of digits
    // between two separators.
    const char* text;
    int32_t decimals;
    char separator;
    int32_t group;
    const char* expected;  // null: too long to group
};

class NumberDigitGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(NumberDigitGroups, GroupsTheIntegerPartAndCutsDecimals) {
    const GroupCase& c = GetParam();
    char buffer[kDigitGroupsSize];
    const char* result = format_digit_groups(c.text, buffer, c.decimals, c.separator, c.group);
    // A null answer means that the text was too long; otherwise the function must return the
    // caller's own buffer, not some other storage.
    if (c.expected == nullptr) {
        EXPECT_EQ(result, nullptr) << show(c.text);
    } else {
        ASSERT_EQ(result, buffer) << show(c.text);
        EXPECT_STREQ(result, c.expected) << show(c.text);
    }
}

// Decimals are cut, not rounded, so .5678 becomes .56, and missing ones are not added. Cutting to
// 0 or fewer leaves the point: "12.". The sign takes no part in the grouping, which keeps "-123"
// free of a separator. A group size of 0 gives an empty text. Seventy-five digits need 24
// separators, 99 characters in all, and still pass, while 76 are refused.
const GroupCase kGroupCases[] = {
    {"-123456", 2, ',', 3, "-123,456"},
    {"1234.5678", 2, ',', 3, "1,234.56"},
    {"123.5678", 2, ',', 3, "123.56"},
    {"12.5", 0, ',', 3, "12."},
    {"12.5", -4, ',', 3, "12."},
    {"1234.", 2, ',', 3, "1,234."},
    {"1234.5", 5, ',', 3, "1,234.5"},
    {"1234567", 0, '.', 3, "1.234.567"},
    {"1234567", 0, ',', 2, "1,23,45,67"},
    {"+1234", 2, ',', 3, "+1,234"},
    {"-123", 2, ',', 3, "-123"},
    {"  1234  ", 2, ',', 3, "1,234"},
    {" 12 ", 2, ',', 3, " 12 "},  // short: the text as given
    {"", 2, ',', 3, ""},
    {" \t ", 2, ',', 3, ""},
    {nullptr, 2, ',', 3, ""},
    {"1234", 2, ',', 0, ""},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456", 0, ',', 3,
     nullptr},  // 76 digits group to 101 characters
    {"123456789012345678901234567890123456789012345678901234567890123456789012345", 0, ',', 3,
     "123,456,789,012,345,678,901,234,567,890,123,456,789,012,345,678,901,234,567,890,123,456,"
     "789,012,345"},
};

INSTANTIATE_TEST_SUITE_P(Table, NumberDigitGroups, testing::ValuesIn(kGroupCases));

TEST(NumberDigitGroupsBounds, LongDecimalsAndLongShortTextsStayInTheBuffer) {
    // Eight bytes more than the function is told about hold a filler, so a write past
    // kDigitGroupsSize would show.
    char buffer[kDigitGroupsSize + 8];
    memset(buffer, 'z', sizeof buffer);
    std::string many_decimals = "1234." + std::string(400, '5');
    ASSERT_NE(format_digit_groups(many_decimals.c_str(), buffer, 1000, ',', 3), nullptr);
    // The 400 decimals are within the 1000 allowed, yet the text ends where the buffer does, with
    // the last byte kept for the terminator.
    EXPECT_EQ(strlen(buffer), kDigitGroupsSize - 1);
    EXPECT_EQ(std::string(buffer, 7), "1,234.5");
    EXPECT_EQ(buffer[kDigitGroupsSize], 'z');

    std::string long_integer(300, '9');  // only 100 characters count as the integer part
    // A group size of 500 puts no separator between the digits, so it is the length of the input
    // that strains the buffer.
    ASSERT_NE(format_digit_groups(long_integer.c_str(), buffer, 2, ',', 500), nullptr);
    EXPECT_EQ(strlen(buffer), kDigitGroupsSize - 1);
    EXPECT_EQ(buffer[kDigitGroupsSize], 'z');
}

// 3000000000 is beyond 32 bits, so a narrower parameter would change it. INT64_MIN must keep its
// sign and all 19 digits.
TEST(NumberDigitGroupsBounds, IntegerGroupsTakeSixtyFourBitValues) {
    EXPECT_STREQ(format_int_digit_groups(3000000000LL, 2, ',', 3), "3,000,000,000");
    EXPECT_STREQ(format_int_digit_groups(INT64_MIN, 2, ',', 3), "-9,223,372,036,854,775,808");
    EXPECT_STREQ(format_int_digit_groups(512, 2, ',', 3), "512");
    // This form takes no buffer from the caller and otherwise groups by the same rules, here with
    // an apostrophe.
    EXPECT_STREQ(format_digit_groups_static("98765", 2, '\'', 3), "98'765");
}

// -------------------------------------------------------------- radix texts

TEST(RadixText, IntToBaseTextWritesSignedLowerCaseDigits) {
    // Bases up to 32 work, 33 gives an empty text. INT32_MIN in base 2 needs a sign, 32 digits and
    // a terminator, 34 bytes. The size is tested before the length is known: 31 bytes are refused
    // even for the single digit of 7.
    struct {
        int32_t value;
        int32_t base;
        int32_t size;
        const char* expected;
    } cases[] = {
        {-255, 16, 40, "-ff"},
        {0, 2, 40, "0"},
        {31, 32, 40, "v"},
        {35, 33, 40, ""},
        {5, 1, 40, ""},  // would never end
        {5, 0, 40, ""},  // would divide by zero
        {5, -2, 40, ""},
        {INT32_MIN, 16, 40, "-80000000"},
        {INT32_MAX, 2, 40, "1111111111111111111111111111111"},
        {INT32_MIN, 2, 40, "-10000000000000000000000000000000"},
        {INT32_MIN, 2, 32, ""},  // 34 bytes needed: refused, not overrun
        {7, 10, 31, ""},
    };
    for (const auto& c : cases) {
        char buffer[48];
        memset(buffer, 'z', sizeof buffer);
        EXPECT_STREQ(int_to_base_text(c.value, buffer, c.size, c.base), c.expected)
            << c.value << " base " << c.base;
        // The buffer is longer than any size passed, so the byte right behind that size shows a
        // write beyond it.
        EXPECT_EQ(buffer[c.size], 'z');
    }
}

// The value is taken as unsigned, so -1 gives sixteen F. The last argument is a minimum width: 8
// pads 101 to 00000101, while 1 does not shorten FF. Padding ends at 65 characters, which is all
// that a width of 100 gives. Bases 1 and 17 give null.
TEST(RadixText, Int64ToBaseTextIsUnsignedUpperCaseAndPadded) {
    EXPECT_EQ(take(int64_to_base_text(-1, 16, 0)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(take(int64_to_base_text(5, 2, 8)), "00000101");
    EXPECT_EQ(take(int64_to_base_text(255, 16, 1)), "FF");
    EXPECT_EQ(take(int64_to_base_text(0, 10, 0)), "0");
    EXPECT_EQ(take(int64_to_base_text(-1, 2, 0)), std::string(64, '1'));
    EXPECT_EQ(take(int64_to_base_text(1, 2, 100)), std::string(64, '0') + "1");
    EXPECT_EQ(take(int64_to_base_text(1, 17, 0)), "<null>");
    EXPECT_EQ(take(int64_to_base_text(1, 1, 0)), "<null>");
}

TEST(RadixText, BaseTextToInt64ReadsTheLastRunOfDigits) {
    // The scan starts at the end of the text, skips what is no digit there and stops at the first
    // non-digit after the run. So "12ab" in base 10 gives 12 and "a-9" gives 9 without its sign.
    // Seventeen F wrap to all bits set, which reads as -1.
    struct {
        const char* text;
        int32_t base;
        int64_t expected;
    } cases[] = {
        {"0x1F", 16, 31},  // "X" counts 16 and stops the scan
        {"12ab", 10, 12},  {"ff", 16, 255},  {"FF", 16, 255}, {"101", 2, 5},
        {"777 ", 8, 511},  {"zz", 10, 0},    {"", 10, 0},     {nullptr, 10, 0},
        {"12", 17, 0},     {"12", 1, 0},     {"1x", 16, 1},   {"a-9", 10, 9},
        {"FFFFFFFFFFFFFFFFF", 16, -1},  // wraps modulo 2^64
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base_text_to_int64(c.text, c.base), c.expected) << show(c.text) << " " << c.base;
    }
}

// ------------------------------------------------------------- hexadecimal

TEST(RadixHex, HexTextToInt32UsesEightCharactersAndStaysNonNegative) {
    // A character that is no hex digit spoils the whole text, so "12G4" gives 0 and not 0x12. Only
    // eight digits after the prefix are read, which drops the 9 of "123456789". 80000000 would be
    // negative in 32 bits and gives 0, so 0 can mean zero, bad text or a value too large.
    struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"&hFF", 255},          {"7FFFFFFF", 2147483647}, {"80000000", 0},
        {"12G4", 0},            {"123456789", 0x12345678}, {"  0Xff", 255},
        {"\t&H10", 16},         {"", 0},                   {"0x", 0},
        {nullptr, 0},           {"ff zz", 0},              {"0", 0},
        {"0x0000000F", 15},
    };
    for (const auto& c : cases) EXPECT_EQ(hex_text_to_int32(c.text), c.expected) << show(c.text);
}

// Unlike the 32-bit reader, this one keeps the digits before a bad character: "0x1Fzz" gives 31. A
// run of 17 digits is refused as a whole. Sixteen digits fill all the bits, so results may be
// negative.
TEST(RadixHex, HexTextToInt64ReadsARunOfAtMostSixteenDigits) {
    EXPECT_EQ(hex_text_to_int64("0x1Fzz"), 31);
    EXPECT_EQ(hex_text_to_int64("zz"), 0);
    EXPECT_EQ(hex_text_to_int64(std::string(17, '1').c_str()), 0);
    EXPECT_EQ(hex_text_to_int64(std::string(16, 'F').c_str()), -1);
    EXPECT_EQ(hex_text_to_int64(" &H10.8"), 16);
    EXPECT_EQ(hex_text_to_int64("0X8000000000000000"), INT64_MIN);
    EXPECT_EQ(hex_text_to_int64(nullptr), 0);
}

TEST(RadixHex, DigitPairAndByteHelpers) {
    EXPECT_EQ(hex_digit_value('7'), 7);
    EXPECT_EQ(hex_digit_value('c'), 12);
    EXPECT_EQ(hex_digit_value('C'), 12);
    EXPECT_EQ(hex_digit_value('g'), -1);
    EXPECT_EQ(is_hex_digit_char('F'), 1);
    EXPECT_EQ(is_hex_digit_char('x'), 0);
    EXPECT_EQ(hex_pair_value('4', '1'), 0x41);
    EXPECT_EQ(hex_pair_value('f', 'F'), 255);
    // A non-digit within the 7-bit range only loses its own half of the byte; a zero character or
    // one above 127, as below, makes the whole result 0.
    EXPECT_EQ(hex_pair_value('g', '1'), 1);  // a non-digit counts 0
    EXPECT_EQ(hex_pair_value(0, '1'), 0);
    EXPECT_EQ(hex_pair_value('1', 200), 0);
    EXPECT_STREQ(byte_to_hex_pair(0xAB), "AB");
    EXPECT_STREQ(byte_to_hex_pair(5), "05");

    const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
    char text[8] = "unset";
    // A count of 0 returns before anything is written, not even a terminator, so the buffer must
    // already hold a valid text.
    EXPECT_STREQ(bytes_to_hex_text(bytes, 0, text, sizeof text), "unset");
    // Two pairs and a terminator take 5 bytes and the third pair would need 7, so a size of 6 ends
    // after a whole byte and writes no half pair.
    EXPECT_STREQ(bytes_to_hex_text(bytes, 3, text, 6), "01AB");  // room for 2 bytes
    EXPECT_STREQ(bytes_to_hex_text(bytes, 3, text, 7), "01ABFF");
}

TEST(RadixHex, HexTextToBytesPairsCharactersAndRefusesShortBuffers) {
    // The filler is not zero, so the zeros expected below must have been written by the call.
    uint8_t buffer[4] = {9, 9, 9, 9};
    hex_text_to_bytes("41g2", buffer, 3);
    EXPECT_EQ(buffer[0], 0x41);
    // The g counts as 0 and only the 2 remains. The byte after the last pair is set to 0 as a
    // terminator.
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_EQ(buffer[2], 0);
    hex_text_to_bytes("7a5", buffer, 3);  // a last single character gives 0
    EXPECT_EQ(buffer[0], 0x7A);
    EXPECT_EQ(buffer[1], 0);
    uint8_t untouched[4] = {9, 9, 9, 9};
    // A text of one character is refused, unlike the odd last character above, and the buffer
    // stays as it was.
    hex_text_to_bytes("4", untouched, 4);
    hex_text_to_bytes("414243", untouched, 3);  // 3 bytes and a terminator need 4
    for (uint8_t b : untouched) EXPECT_EQ(b, 9);
}

TEST(RadixHex, EscapesCountTheDigitsTheyUse) {
    // An escape takes at most two hex or three octal digits, so "1234" reads 123, which is 64 + 16
    // + 3 = 83. Octal 777 would be 511 and is held at 255. Blanks before octal digits are skipped
    // but not counted: "  17x" reports 2, so the count alone does not give the position after the
    // escape.
    struct {
        bool octal;
        const char* text;
        int32_t value, count;
    } cases[] = {
        {false, "41z", 0x41, 2}, {false, "Fz", 15, 1}, {false, "z", 0, 0},
        {false, "123", 0x12, 2}, {false, nullptr, 0, 0},
        {true, "1234", 83, 3},   {true, "  17x", 15, 2}, {true, "8", 0, 0},
        {true, "777", 255, 3},   {true, "", 0, 0},       {true, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a count of 0 has to be written by the call, for a null text too.
        int32_t count = -1;
        int32_t value = c.octal ? parse_octal_escape(c.text, &count) : parse_hex_escape(c.text, &count);
        EXPECT_EQ(value, c.value) << show(c.text);
        EXPECT_EQ(count, c.count) << show(c.text);
    }
}

// ------------------------------------------------------------ binary, octal

TEST(RadixBinaryOctal, BinaryTextsInBothDirections) {
    EXPECT_EQ(binary_text_to_int64("0b101"), 5);
    EXPECT_EQ(binary_text_to_int64("&B11"), 3);
    EXPECT_EQ(binary_text_to_int64("101"), 5);
    // One wrong digit makes the result 0; the "10" before it is not kept.
    EXPECT_EQ(binary_text_to_int64("102"), 0);
    EXPECT_EQ(binary_text_to_int64("0b"), 0);
    EXPECT_EQ(binary_text_to_int64(""), 0);
    EXPECT_EQ(binary_text_to_int64(nullptr), 0);
    // Sixty-five characters, but the first is a zero, so no bit is lost and all 64 are set.
    EXPECT_EQ(binary_text_to_int64(("0" + std::string(64, '1')).c_str()), -1);
    // The two ones stand for 2^65 and 2^64, both beyond the top bit, so nothing remains.
    EXPECT_EQ(binary_text_to_int64(("11" + std::string(64, '0')).c_str()), 0);  // modulo 2^64

    char bits[72];
    EXPECT_STREQ(int64_to_binary_text(5, bits, 64), (std::string(61, '0') + "101").c_str());
    EXPECT_STREQ(int64_to_binary_text(-1, bits, 4), "1111");
    // The digits come from the top of the value: bit 63 is 0 and bit 62 is 1. Asking for 2 digits
    // therefore does not give the two lowest bits.
    EXPECT_STREQ(int64_to_binary_text(int64_t{1} << 62, bits, 2), "01");
    EXPECT_STREQ(int64_to_binary_text(5, bits, 0), "");
}

TEST(RadixBinaryOctal, OctalTextsInBothDirections) {
    // The second argument asks for the 0o prefix, and a newline ends each of these texts; the
    // caller frees the result.
    EXPECT_EQ(take(int64_to_octal_text(8, 1)), "0o10\n");
    EXPECT_EQ(take(int64_to_octal_text(0, 0)), "0\n");
    // Sixty-four bits make 21 groups of three and one bit left over, hence a single 1 before 21
    // sevens.
    EXPECT_EQ(take(int64_to_octal_text(-1, 0)), "1777777777777777777777\n");
    EXPECT_EQ(octal_text_to_int64("0o17"), 15);
    // Reading stops at the x and keeps the digits before it, unlike the binary reader, which gives
    // 0 for "102".
    EXPECT_EQ(octal_text_to_int64("  0O777x"), 511);
    EXPECT_EQ(octal_text_to_int64("17"), 15);
    EXPECT_EQ(octal_text_to_int64("8"), 0);
    EXPECT_EQ(octal_text_to_int64("0o"), 0);
    EXPECT_EQ(octal_text_to_int64(nullptr), 0);
    EXPECT_EQ(octal_text_to_int64("1777777777777777777777"), -1);
}

// --------------------------------------------------------------------- IPv4

struct IpCase {
    const char* text;
    uint32_t address;
};

class RadixTextToIp : public testing::TestWithParam<IpCase> {};

TEST_P(RadixTextToIp, ReadsUpToFourPartsOrGivesZero) {
    EXPECT_EQ(text_to_ip(GetParam().text), GetParam().address) << show(GetParam().text);
}

// A leading zero makes a part octal, so 010 is 8 and 0377 is 255, unless a digit does not fit: 09
// stays 9. Parts above 255 and a fifth part give 0. Missing parts are filled at the end, so "10.1"
// is 10.1.0.0. Letters within a part are passed over, as in "1a0", and empty parts are skipped. A
// result of 0 can also stand for the valid address 0.0.0.0.
const IpCase kIpCases[] = {
    {"10.0.0.1", 0x0A000001},  {"010.0.0.1", 0x08000001}, {"256.1.1.1", 0},
    {"1.2.3.4.5", 0},          {"10.1", 0x0A010000},      {"", 0},
    {nullptr, 0},              {"1234.1.1.1", 0},         {"0377.0.0.1", 0xFF000001},
    {"0400.0.0.1", 0},         {"00001.0.0.1", 0},        {"09.0.0.1", 0x09000001},
    {"1a0.0.0.1", 0x0A000001}, {"10 0 0 1", 0x0A000001},  {"192.168..1", 0xC0A80001},
    {"1 2 3 4 5", 0},          {"255.255.255.255", 0xFFFFFFFF},
};

INSTANTIATE_TEST_SUITE_P(Table, RadixTextToIp, testing::ValuesIn(kIpCases));

TEST(RadixIp, PrintsTheMostSignificantByteFirst) {
    // Fifteen characters for the longest address and the terminator fill these 16 bytes exactly.
    char buffer[16];
    EXPECT_STREQ(ip_to_text(buffer, 0x0A000001), "10.0.0.1");
    EXPECT_STREQ(ip_to_text(buffer, 0), "0.0.0.0");
    EXPECT_STREQ(ip_to_text_static(0xFFFFFFFF), "255.255.255.255");
}

// ------------------------------------------------------------ packed digits

TEST(RadixPacking, PackThenUnpackGivesTheTextBack) {
    for (const char* text : {"0123456789", "+,-. ", "-12.5", "1", "12 34,5+6", " 9", "98765432"}) {
        char* packed = pack_digits(text, 0);
        ASSERT_NE(packed, nullptr) << text;
        // Two characters share one byte, and an odd last one takes a byte of its own: "-12.5"
        // needs 3. Measuring with strlen works because no character has the code 0, so a packed
        // byte is not zero.
        EXPECT_EQ(strlen(packed), (strlen(text) + 1) / 2) << text;
        EXPECT_EQ(take(unpack_digits(packed, 0)), text);
        // The packed text belongs to the caller and is needed until the unpacking above is done.
        free(packed);
    }
}

TEST(RadixPacking, CodesLimitsAndStops) {
    char* packed = pack_digits("12", 0);
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x23);  // "1" is code 2, "2" code 3
    EXPECT_EQ(packed[1], '\0');
    free(packed);
    packed = pack_digits(" 9.", 0);
    // The blank has code 15 and goes into the high half, the 9 has code 10 and goes into the low
    // half.
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0xFA);
    EXPECT_EQ(static_cast<uint8_t>(packed[1]), 0xE0);  // odd last character: low half 0
    free(packed);
    // A character outside the set ends the packing. It is tried once as the first of a pair and
    // once as the second, where the 3 before it must survive. The inner string is a temporary that
    // lives to the end of the statement, so its pointer stays valid during the unpacking.
    EXPECT_EQ(take(unpack_digits(take(pack_digits("12a34", 0)).c_str(), 0)), "12");
    EXPECT_EQ(take(unpack_digits(take(pack_digits("123a4", 0)).c_str(), 0)), "123");
    // The limit counts characters when packing, so 3 keeps "123". In the next check, when
    // unpacking, it counts packed bytes, so 2 gives four characters.
    EXPECT_EQ(take(unpack_digits(take(pack_digits("12345", 3)).c_str(), 0)), "123");
    EXPECT_EQ(take(unpack_digits(take(pack_digits("123456", 0)).c_str(), 2)), "1234");
    EXPECT_EQ(take(pack_digits("", 0)), "<null>");
    EXPECT_EQ(take(pack_digits(nullptr, 0)), "<null>");
    EXPECT_EQ(take(unpack_digits(nullptr, 0)), "<null>");
}

// ------------------------------------------------------------- bit reversal

TEST(RadixBits, ReversesTheLowBitsAndDropsTheRest) {
    EXPECT_EQ(reverse_bits8(1), 128u);
    // The ninth bit is dropped before the reversal; if it took part, the result would not be the
    // plain 0xFF.
    EXPECT_EQ(reverse_bits8(0x1FF), 0xFFu);
    EXPECT_EQ(reverse_bits8(0x101), 0x80u);
    EXPECT_EQ(reverse_bits16(1), 32768u);
    // Only 0x5678 counts: 0101 0110 0111 1000 read backwards is 0001 1110 0110 1010, or 0x1E6A.
    EXPECT_EQ(reverse_bits16(0x12345678), 0x1E6Au);
    EXPECT_EQ(reverse_bits32(1), 0x80000000u);
    // Each hex digit is reversed and the order of the digits turns round: D (1101) becomes B
    // (1011) and moves to the top, while F keeps its pattern.
    EXPECT_EQ(reverse_bits32(0x0000F00D), 0xB00F0000u);
    EXPECT_EQ(reverse_bits64(1), uint64_t{1} << 63);
    // Bits 63, 1 and 0 move to 0, 62 and 63, which covers both ends of the word in one value.
    EXPECT_EQ(reverse_bits64(0x8000000000000003), 0xC000000000000001u);
}

}  // namespace
