// Values that hold bytes past a zero byte (random bytes and wide text written
// with a byte count), which scripts cannot inspect byte by byte, and a splitter
// default that script text cannot spell past the preprocessor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/language/string_commands.h"
#include "incw/md5.h"
#include "interp/variables.h"
#include "tests/unit/interp_fixture.h"

namespace {

struct StringBytes : ::testing::Test {
  InterpFixture fx;
  void SetUp() override { fx.open(); }
  void TearDown() override { fx.close(); }
  vexaVar *var(const char *name) { return vexaGetVar(&fx.interp, name, -1); }
};

std::string md5_of(const char *bytes, size_t count) {
  char digest[33];
  md5_hex_of_buffer(digest, bytes, count);
  return digest;
}

TEST_F(StringBytes, RandomBytesInAVariableAreHashedWhole) {
  // 3000 bytes of every value hold a zero byte all but once in 100,000 runs.
  ASSERT_EQ(fx.eval("randomstr 3000 5 -var b"), VEXA_OK);
  vexaVar *b = var("b");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->size, 3000);
  ASSERT_NE(memchr(b->val, 0, 3000), nullptr);
  std::string expected = md5_of(b->val, 3000);
  ASSERT_EQ(fx.eval("md5 b -var"), VEXA_OK);
  EXPECT_EQ(fx.result(), expected);
}

TEST_F(StringBytes, AValueReplacedAfterRandomBytesIsHashedAsItsText) {
  ASSERT_EQ(fx.eval("randomstr 3000 5 -var b; set b abc; md5 b -var"), VEXA_OK);
  EXPECT_EQ(fx.result(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(StringBytes, WideTextIsStoredAsLittleEndianUnitsWithAZeroUnit) {
  ASSERT_EQ(fx.eval("string to_wchar A\xC3\xA9 w"), VEXA_OK);
  vexaVar *w = var("w");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->size, 6);
  const unsigned char expected[] = {'A', 0, 0xE9, 0, 0, 0};
  EXPECT_EQ(memcmp(w->val, expected, sizeof expected), 0);
  ASSERT_EQ(fx.eval("wchar_length w"), VEXA_OK);
  EXPECT_EQ(fx.result(), "2");
}

TEST_F(StringBytes, MalformedUtf8IsNotConverted) {
  EXPECT_EQ(fx.eval("string to_wchar a\xFF w"), VEXA_ERROR);
  EXPECT_EQ(var("w"), nullptr);
}

TEST(Strsplit, DefaultSeparatorIsBracesQuoteAndBlankAsOneText) {
  InterpFixture fx;
  fx.open();
  char word[] = "strsplit", text[] = "a{}\" b{}\" {c d}";
  char *argv[] = {word, text};
  EXPECT_EQ(vexaCommandStrsplit(&fx.interp, 2, argv, nullptr), VEXA_OK);
  EXPECT_EQ(fx.result(), "a b {{c d}}");
  fx.close();
}

}  // namespace
