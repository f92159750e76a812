// The MT19937 and standard generators, their range mapping, random texts and the
// byte scrambler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "incw/random.h"

namespace {

// Checks two random generators and what is built on them: range mapping, random texts and a byte
// scrambler. The mt_ functions are compared with std::mt19937, the c_ functions with a known
// sequence. Each generator keeps hidden global state, so a test seeds before it expects a value,
// and many seed twice with the same number: once to learn the raw output, once to see what the
// tested function makes of it. random_text can draw from either generator, while scramble_bytes
// draws from the standard one and must leave its sequence undisturbed.
class MtReference : public testing::TestWithParam<uint32_t> {};

TEST_P(MtReference, RawOutputsFollowTheReferenceGenerator) {
  std::mt19937 reference(GetParam());
  mt_seed(GetParam());
  // The generator rebuilds its state of 624 words each time it is used up, so 2000 outputs cover
  // several rebuilds and not just the first block. ASSERT stops at the first difference, since
  // later ones would add only noise.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(mt_next(), reference()) << "output " << i;
}

// 5489 is the default seed of std::mt19937, and 0 and 0xFFFFFFFF are the ends of the seed range.
// mt_seed takes 0 literally, unlike mt_seed_from_clock.
INSTANTIATE_TEST_SUITE_P(Seeds, MtReference, testing::Values(5489u, 1u, 0u, 0xFFFFFFFFu, 19650218u));

TEST(MtGenerator, KnownValuesForSeed5489) {
  mt_seed(5489);
  EXPECT_EQ(mt_next(), 3499211612u);
  // One value is already drawn, and this loop draws 9998 more, so the next call gives number
  // 10000. The C++ standard names that same value for its default-seeded mt19937.
  for (int i = 2; i < 10000; ++i) mt_next();
  EXPECT_EQ(mt_next(), 4123659995u);  // the 10000th output
}

TEST(MtGenerator, ReseedingRestartsTheSequence) {
  mt_seed(42);
  uint32_t first = mt_next(), second = mt_next();
  mt_seed(42);
  EXPECT_EQ(mt_next(), first);
  EXPECT_EQ(mt_next(), second);
}

// The two seedings follow each other closely, so a seed taken from a coarse clock alone would
// repeat and fail here. Four outputs are compared because a single pair could agree by chance. A
// seed other than 0 is used as given, which the last check shows with 77.
TEST(MtGenerator, SeedZeroDrawsAnUnpredictableSeed) {
  // Seed 0 does not mean the literal seed 0, and two such seedings differ.
  std::mt19937 literal_zero(0);
  mt_seed_from_clock(0);
  uint32_t a[4];
  for (uint32_t& v : a) v = mt_next();
  mt_seed_from_clock(0);
  uint32_t b[4];
  for (uint32_t& v : b) v = mt_next();
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
  EXPECT_NE(a[0], literal_zero());
  mt_seed_from_clock(77);
  std::mt19937 explicit_seed(77);
  EXPECT_EQ(mt_next(), explicit_seed());
}

// The first output is noted, the generator is seeded again, and after two calls with equal bounds
// that same output must still be next.
TEST(MtRange, EqualBoundsAnswerTheBoundWithoutAdvancing) {
  mt_seed(9);
  uint32_t expected = mt_next();
  mt_seed(9);
  EXPECT_EQ(mt_random_range(7, 7), 7);
  EXPECT_EQ(mt_random_range(-3, -3), -3);
  EXPECT_EQ(mt_next(), expected);
}

TEST(MtRange, MapsWithAnUnsignedModuloFromTheLowBound) {
  struct Case {
    int32_t lo, hi;
  };
  // Covers a reversed pair, a range across zero and the widest ranges that still work: the last
  // two hold 4294967295 values each, the largest count that fits in 32 bits.
  for (Case c : {Case{-10, 10}, Case{5, 1}, Case{INT32_MIN, 0}, Case{0, INT32_MAX}, Case{INT32_MIN, INT32_MAX - 1},
                 Case{-2147483647, 2147483647}}) {
    mt_seed(1234);
    uint32_t y = mt_next();
    mt_seed(1234);
    int32_t lo = c.lo < c.hi ? c.lo : c.hi;
    int32_t hi = c.lo < c.hi ? c.hi : c.lo;
    // Unsigned arithmetic wraps where the signed difference of far-apart bounds would overflow.
    // For -10..10 the count is 21.
    uint32_t n = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    // The offset is added to the low bound as unsigned and only then turned back: with low bound
    // -10 and a remainder of 5 the result is -5.
    int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(lo) + y % n);
    EXPECT_EQ(mt_random_range(c.lo, c.hi), expected) << c.lo << ".." << c.hi;
  }
}

TEST(MtRange, ReversedBoundsStayInsideTheRange) {
  mt_seed(3);
  // Indexed by the value itself, so slot 0 stays unused. The ASSERT checks in the loop must come
  // before the write, because a value outside 1 to 5 could fall outside the array.
  bool seen[6] = {};
  for (int i = 0; i < 500; ++i) {
    int32_t v = mt_random_range(5, 1);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
    seen[v] = true;
  }
  for (int v = 1; v <= 5; ++v) EXPECT_TRUE(seen[v]) << v;
}

// The count of values here is 2^32, which wraps to 0 in 32 bits and cannot serve as a divisor. The
// full range therefore has a fixed answer, in either order of the bounds.
TEST(MtRange, TheWholeThirtyTwoBitRangeAnswersZero) {
  mt_seed(3);
  EXPECT_EQ(mt_random_range(INT32_MIN, INT32_MAX), 0);
  EXPECT_EQ(mt_random_range(INT32_MAX, INT32_MIN), 0);
}

// The classic step multiplies the state by 214013, adds 2531011 and answers the 15 bits above the
// lowest 16. For seed 1 the state becomes 2745024, and 2745024 / 65536 gives 41.
TEST(StandardGenerator, FollowsTheClassicFifteenBitSequence) {
  c_srand(1);
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int32_t value : expected) EXPECT_EQ(c_rand(), value);
  c_srand(0);
  EXPECT_EQ(c_rand(), 38);  // 2531011 >> 16
}

TEST(StandardGenerator, StaysInsideZeroTo32767) {
  c_srand(987654321);
  int32_t highest = 0;
  for (int i = 0; i < 100000; ++i) {
    int32_t v = c_rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    if (v > highest) highest = v;
  }
  // Without this a generator stuck at small values would pass the two bounds checks.
  EXPECT_GT(highest, 32000);
}

// seed_c_rand passes a nonzero seed on unchanged, so it starts the same sequence as c_srand. With
// 0 it picks a seed of its own, and two such calls must lead to different values.
TEST(StandardGenerator, ExplicitSeedsRepeatAndSeedZeroDoesNot) {
  seed_c_rand(555);
  int32_t first[6];
  for (int32_t& v : first) v = c_rand();
  c_srand(555);
  for (int32_t v : first) EXPECT_EQ(c_rand(), v);
  seed_c_rand(0);
  int32_t a[6];
  for (int32_t& v : a) v = c_rand();
  seed_c_rand(0);
  int32_t b[6];
  for (int32_t& v : b) v = c_rand();
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
}

// The calls consume the sequence 41, 18467, 6334, 26500 in order, so they cannot be rearranged. A
// modulus of 0 gives the raw value in place of a division by zero; then 18467 % 100 is 67, and the
// reversed range 10..1 gives 1 + 4 = 5.
TEST(StandardGenerator, RangeAndModuloMapRawValues) {
  c_srand(1);
  EXPECT_EQ(c_random_mod(0), 41);
  EXPECT_EQ(c_random_mod(100), 18467 % 100);
  EXPECT_EQ(c_random_range(10, 1), 1 + 6334 % 10);
  EXPECT_EQ(c_random_range(4, 4), 4);
  EXPECT_EQ(c_rand(), 26500);  // the equal bounds drew nothing
  EXPECT_EQ(c_random_range(INT32_MIN, INT32_MAX), 0);
}

// ---- random_text ----

struct TextClass {
  int32_t char_class;
  // Chooses the generator: nonzero draws from the Mersenne Twister, 0 from the standard one. For
  // class 11 the choice also changes which characters can occur.
  int16_t use_mt;
  std::function<bool(unsigned char)> member;
  const char* what;
};

// isxdigit accepts both cases and would miss a letter of the wrong one, so the upper and lower hex
// classes get a test each.
bool is_hex_upper(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool is_hex_lower(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

class RandomTextClass : public testing::TestWithParam<TextClass> {};

TEST_P(RandomTextClass, DrawsOnlyCharactersOfTheClass) {
  const TextClass& c = GetParam();
  // Both generators are seeded because the row decides which one is used; a failure then repeats
  // with the same characters.
  mt_seed(11);
  c_srand(11);
  // One byte more than the count, for the terminator. The 'x' filling makes sure that the zero
  // found at index 2000 was written by random_text.
  std::vector<char> buffer(2001, 'x');
  random_text(buffer.data(), 2000, c.char_class, c.use_mt);
  EXPECT_EQ(buffer[2000], 0);
  for (int i = 0; i < 2000; ++i) {
    unsigned char ch = static_cast<unsigned char>(buffer[i]);
    if (c.char_class == 5) continue;  // any byte
    ASSERT_TRUE(c.member(ch)) << c.what << " drew " << static_cast<int>(ch) << " at " << i;
  }
}

// 17 and -1 lie outside the known classes and fall back to letters and digits, like 4. Classes 8
// and 9 have no row here; their shares of '1' are measured in the weight test below.
INSTANTIATE_TEST_SUITE_P(
    Classes, RandomTextClass,
    testing::Values(
        TextClass{0, 1, [](unsigned char c) { return isalpha(c) != 0; }, "0 letters"},
        TextClass{1, 1, [](unsigned char c) { return c >= 'a' && c <= 'z'; }, "1 lower"},
        TextClass{2, 0, [](unsigned char c) { return c >= 'A' && c <= 'Z'; }, "2 upper"},
        TextClass{3, 0, [](unsigned char c) { return c >= '0' && c <= '9'; }, "3 digits"},
        TextClass{4, 1, [](unsigned char c) { return isalnum(c) != 0; }, "4 alnum"},
        TextClass{6, 1, is_hex_upper, "6 upper hex"}, TextClass{10, 0, is_hex_lower, "10 lower hex"},
        TextClass{7, 1, [](unsigned char c) { return c == '0' || c == '1'; }, "7 bits"},
        TextClass{11, 1, [](unsigned char c) { return c >= 33 && c <= 126 && c != '`'; }, "11 mt printable"},
        TextClass{11, 0, [](unsigned char c) { return c >= 33 && c <= 127; }, "11 c printable"},
        TextClass{12, 1, [](unsigned char c) { return isxdigit(c) != 0; }, "12 mixed hex"},
        TextClass{13, 0, [](unsigned char c) { return c >= '0' && c <= '7'; }, "13 octal"},
        TextClass{14, 1, [](unsigned char c) { return isalnum(c) || strchr(".-:#", c); }, "14 symbols"},
        TextClass{15, 1, [](unsigned char c) { return isalnum(c) && !strchr("lBOQ", c); }, "15 unambiguous"},
        TextClass{16, 0, [](unsigned char c) { return isdigit(c) || isupper(c); }, "16 base36"},
        TextClass{17, 1, [](unsigned char c) { return isalnum(c) != 0; }, "17 acts as 4"},
        TextClass{-1, 0, [](unsigned char c) { return isalnum(c) != 0; }, "-1 acts as 4"}));

// The count excludes the terminator, so the caller's buffer needs count + 1 bytes. A count of 0 or
// less leaves an empty text, and a null buffer is answered with null.
TEST(RandomText, CountsAndTerminator) {
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(random_text(buffer, 5, 3, 1), buffer);
  EXPECT_EQ(strlen(buffer), 5u);
  EXPECT_EQ(buffer[5], 0);
  EXPECT_EQ(buffer[6], 'x');  // nothing past the terminator
  memset(buffer, 'x', sizeof buffer);
  random_text(buffer, 0, 3, 1);
  EXPECT_STREQ(buffer, "");
  random_text(buffer, -4, 3, 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(random_text(nullptr, 5, 3, 1), nullptr);
}

TEST(RandomText, ClassesMixCaseAndWeightTheirDigits) {
  mt_seed(21);
  std::vector<char> buffer(8001);
  struct Weight {
    int32_t char_class;
    double low, high;  // share of the counted character
    char counted;
  };
  // The expected shares of '1' are about a quarter, three quarters and a half. With 8000 draws a
  // margin of 0.05 is many times the usual scatter, so only a wrong weight falls outside it.
  for (Weight w : {Weight{8, 0.20, 0.30, '1'}, Weight{9, 0.70, 0.80, '1'}, Weight{7, 0.45, 0.55, '1'}}) {
    random_text(buffer.data(), 8000, w.char_class, 1);
    // The range ends one before the last element to leave out the terminator.
    double share = static_cast<double>(std::count(buffer.begin(), buffer.end() - 1, w.counted)) / 8000;
    EXPECT_GT(share, w.low) << "class " << w.char_class;
    EXPECT_LT(share, w.high) << "class " << w.char_class;
  }
  random_text(buffer.data(), 8000, 4, 1);
  double digits = static_cast<double>(std::count_if(buffer.begin(), buffer.end() - 1,
                                                    [](char c) { return c >= '0' && c <= '9'; })) /
                  8000;
  // Digits make up about a third of class 4. An even choice among its 62 characters would give
  // only 10/62, about 0.16, and fail this bound.
  EXPECT_GT(digits, 0.28);
  EXPECT_LT(digits, 0.39);
  for (int32_t mixed : {0, 12}) {
    random_text(buffer.data(), 8000, mixed, 1);
    EXPECT_TRUE(std::any_of(buffer.begin(), buffer.end() - 1, [](char c) { return c >= 'a' && c <= 'z'; }));
    EXPECT_TRUE(std::any_of(buffer.begin(), buffer.end() - 1, [](char c) { return c >= 'A' && c <= 'Z'; }));
  }
}

// ---- key_seed and scramble_bytes ----

TEST(KeySeed, SumsCodeTimesPosition) {
  EXPECT_EQ(key_seed("a"), 97u);  // a zero sum gives the first code
  EXPECT_EQ(key_seed("ab"), 98u);
  EXPECT_EQ(key_seed("b"), 98u);  // the collision the scheme has
  EXPECT_EQ(key_seed("abc"), 98u + 2u * 99u);
  EXPECT_EQ(key_seed(""), 0u);
  EXPECT_EQ(key_seed(nullptr), 0u);
  EXPECT_EQ(key_seed("\xff\xff"), 255u);  // bytes count unsigned
}

TEST(Scramble, RoundTripRestoresTheBytes) {
  for (const char* key : {"k", "secret", "a much longer key than the data"}) {
    // The length is given explicitly because the text holds a zero byte, where a plain literal
    // would be cut off.
    std::string original("hello, world\0with a zero byte inside", 36);
    std::string data = original;
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    EXPECT_EQ(scramble_bytes(bytes, static_cast<int32_t>(data.size()), key), bytes);
    EXPECT_NE(data, original) << key;
    // The same call with the same key undoes the first, since each byte is XORed with a stream
    // that depends only on key and position.
    scramble_bytes(bytes, static_cast<int32_t>(data.size()), key);
    EXPECT_EQ(data, original) << key;
  }
}

// Without a key or without bytes there is no work, so the data stays as it was. The array is
// changed in place and its pointer returned, which for a null array means null.
TEST(Scramble, EmptyKeyNullBytesAndZeroCountChangeNothing) {
  unsigned char bytes[] = {1, 2, 3};
  scramble_bytes(bytes, 3, "");
  scramble_bytes(bytes, 3, nullptr);
  scramble_bytes(bytes, 0, "key");
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(scramble_bytes(nullptr, 3, "key"), nullptr);
}

TEST(Scramble, MixesANonZeroValueIntoEveryByteAndKeyBytesOnlyUpFront) {
  // Zero bytes scrambled show the stream: positions past the key's length carry
  // only the generator's value, which is never 0.
  std::vector<unsigned char> zeros(64, 0);
  scramble_bytes(zeros.data(), 64, "xy");
  c_srand(key_seed("xy"));
  for (size_t i = 0; i < zeros.size(); ++i) {
    // Adding 1 after the modulo keeps the value between 1 and 255.
    unsigned char noise = static_cast<unsigned char>(1 + c_rand() % 255);
    const char* key = "xy";
    // The index is the key's length modulo the position counted from 1. For "xy" that is 0 at the
    // first two positions, giving 'x' both times, and 2 from the third on, which is the terminator
    // and changes nothing in the XOR.
    unsigned char key_byte = static_cast<unsigned char>(key[2 % (i + 1)]);
    EXPECT_EQ(zeros[i], noise ^ key_byte) << i;
    // At the first two positions the key byte may cancel the generator's value, so a zero is
    // possible there and is not checked.
    if (i >= 2) {
      EXPECT_NE(zeros[i], 0) << i;
    }
  }
}

// Scrambling seeds the standard generator from the key, so it has to put the previous state back.
// The call sits between the first and second draw, and the second and third must come out as if it
// had not happened.
TEST(Scramble, LeavesTheScriptsRandomSequenceAlone) {
  c_srand(2024);
  int32_t expected[3];
  for (int32_t& v : expected) v = c_rand();
  c_srand(2024);
  EXPECT_EQ(c_rand(), expected[0]);
  unsigned char data[16] = {};
  scramble_bytes(data, 16, "key");
  EXPECT_EQ(c_rand(), expected[1]);
  EXPECT_EQ(c_rand(), expected[2]);
}

}  // namespace
