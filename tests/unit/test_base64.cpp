// Base64 encoding with and without line breaks, and decoding that skips line
// ends, stops short groups and refuses short texts and filled slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "incw/base64.h"

namespace {

// The slot must be null on entry, and the encoder answers the same pointer it stores there. The
// text is copied before it is freed, so callers own nothing.
std::string encode(const std::string &bytes, int32_t width, int16_t line_end) {
  char *text = nullptr;
  const char *answer =
      EncodeString64(reinterpret_cast<const unsigned char *>(bytes.data()), &text, bytes.size(), width, line_end);
  EXPECT_EQ(answer, text);
  std::string result = text ? text : "<null>";
  free(text);
  return result;
}

// The width counts output characters and is rounded up to whole groups of four; line_end 1 writes
// CR LF and 0 writes LF. A break follows each full line, even the last, but not a shorter
// remainder: at width 4 "ManMan" ends in a break, at width 8 "ManManM" ends in "TQ==".
struct EncodeCase {
  std::string bytes;
  int32_t width;
  int16_t line_end;
  const char *text;
};

class Base64Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Base64Encode, WritesGroupsPaddingAndLineEnds) {
  const EncodeCase &c = GetParam();
  EXPECT_EQ(encode(c.bytes, c.width, c.line_end), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Base64, Base64Encode,
    ::testing::Values(EncodeCase{"Man", 0, 0, "TWFu"}, EncodeCase{"M", 0, 0, "TQ=="}, EncodeCase{"Ma", 0, 0, "TWE="},
                      EncodeCase{"", 76, 1, ""}, EncodeCase{"ManMan", 4, 1, "TWFu\r\nTWFu\r\n"},
                      EncodeCase{"ManMan", 4, 0, "TWFu\nTWFu\n"},
                      EncodeCase{"ManManMan", 6, 1, "TWFuTWFu\r\nTWFu"},  // 6 counts as 8
                      EncodeCase{"ManManM", 3, 1, "TWFuTWFuTQ=="},        // below 4: no breaks
                      EncodeCase{"ManManM", 8, 1, "TWFuTWFu\r\nTQ=="},
                      EncodeCase{std::string("\x00\xff\x10", 3), 0, 0, "AP8Q"}));

TEST(Base64, EncodeRefusesAFilledSlotAndNullBytes) {
  char kept[] = "kept";
  // The slot points to a local array, so the encoder may neither free nor replace what it finds
  // there.
  char *slot = kept;
  EXPECT_EQ(EncodeString64(reinterpret_cast<const unsigned char *>("M"), &slot, 1, 0, 0), nullptr);
  EXPECT_EQ(slot, kept);
  char *empty = nullptr;
  EXPECT_EQ(EncodeString64(nullptr, &empty, 1, 0, 0), nullptr);
  EXPECT_EQ(empty, nullptr);
}

struct DecodeCase {
  const char *text;
  std::string bytes;  // "<none>": nothing allocated
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, ReadsGroupsOfFourAndSkipsTheRest) {
  const DecodeCase &c = GetParam();
  unsigned char *block = nullptr;
  size_t count = DecodeString64(c.text, &block);
  if (c.bytes == "<none>") {
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(block, nullptr);
    return;
  }
  ASSERT_NE(block, nullptr);
  // The string is built from the count because decoded bytes may include zeros, as "AP8Q" does.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(block), count), c.bytes);
  // The block holds one byte more than the count, so text can be used as a C string.
  EXPECT_EQ(block[count], 0);  // terminated
  free(block);
}

INSTANTIATE_TEST_SUITE_P(
    Base64, Base64Decode,
    ::testing::Values(DecodeCase{"TQ==", "M"}, DecodeCase{"TWE=", "Ma"}, DecodeCase{"TWFu", "Man"},
                      DecodeCase{"TQ", "<none>"}, DecodeCase{"TWF", "<none>"}, DecodeCase{nullptr, "<none>"},
                      DecodeCase{"TWFu\r\nTWFu\r\n", "ManMan"}, DecodeCase{"TW Fu TQ", "Man"},  // a short group is dropped
                      DecodeCase{"AP8Q", std::string("\x00\xff\x10", 3)}, DecodeCase{"!!!!", ""}));

TEST(Base64, DecodeRefusesAFilledSlot) {
  unsigned char kept[] = "kept";
  unsigned char *slot = kept;
  EXPECT_EQ(DecodeString64("TWFu", &slot), 0u);
  EXPECT_EQ(slot, kept);
}

}  // namespace
