// The number-output helpers of the number commands: fixed and exponent forms
// with infinities and NaN in the system's style, and the 32-bit decimal reader
// that saturates like the platform's atol.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "commands/language/number_commands.h"

namespace {

struct FixedCase {
  double value;
  int32_t places;
  std::string text;
};

// The test library prints a parameter through this operator when a case fails; without it the
// message would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &out, const FixedCase &c) {
  return out << c.value << " with " << c.places << " places";
}

class FormatFixed : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed, WritesTheDecimalsAndTheSystemsInfinityTexts) {
  EXPECT_EQ(format_fixed(GetParam().value, GetParam().places), GetParam().text);
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Negative places count as 0, and 2.5 then gives "2" because the tie goes to the even digit.
// Infinity and NaN texts are cut to the requested places: 6 keep "#INF00", 3 keep "#IN", 0 drop
// the point too. Beyond 15 places they stop growing, so 40 gives the same length as 15.
INSTANTIATE_TEST_SUITE_P(Cases, FormatFixed,
                         ::testing::Values(FixedCase{1.0, 6, "1.000000"}, FixedCase{-3.75, 0, "-4"},
                                           FixedCase{2.5, -3, "2"}, FixedCase{kInf, 6, "1.#INF00"},
                                           FixedCase{-kInf, 15, "-1.#INF00000000000"}, FixedCase{kNaN, 3, "-1.#IN"},
                                           FixedCase{kInf, 0, "1"}, FixedCase{kInf, 40, "1.#INF00000000000"}));

// The NaN text carries a minus sign although the value passed in is a positive quiet NaN.
TEST(FormatExponent15, UsesTheLibrarysExponentAndTheSystemsInfinityText) {
  EXPECT_EQ(format_exponent15(1234.5), "1.234500000000000e+03");
  EXPECT_EQ(format_exponent15(-0.5), "-5.000000000000000e-01");
  EXPECT_EQ(format_exponent15(kInf), "1.#INF00000000000");
  EXPECT_EQ(format_exponent15(kNaN), "-1.#IND00000000000");
}

// 4294967296 is 2^32, whose low 32 bits are zero: plain truncation would give 0 instead of the
// limit. "0x10" stops at the x, leaving the 0 before it.
TEST(ReadLongWord, ReadsLikeAtolAndSaturatesAt32Bits) {
  EXPECT_EQ(read_long_word("  -42abc"), -42);
  EXPECT_EQ(read_long_word("abc"), 0);
  EXPECT_EQ(read_long_word("4294967296"), INT32_MAX);
  EXPECT_EQ(read_long_word("-99999999999999999999"), INT32_MIN);
  EXPECT_EQ(read_long_word("0x10"), 0);
}

}  // namespace
