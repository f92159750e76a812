// Bracketed commands nested deeper than a few levels: the ends that one scan
// notes for the evaluations nested in it are the ends a scan of their own finds.
#include <gtest/gtest.h>

#include <string>

#include "interp/vexa.h"

namespace {

std::string repeat(const std::string &piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

// The bracketed command at from, in a text that ends at to: its text and where
// the parser stands after it.
std::string command_at(const char *from, const char *to) {
  vexaParser p;
  vexaParserInit(&p, nullptr);
  p.text = p.p = from;
  p.len = (int32_t)(to - from);
  if (vexaGetToken(&p) || p.type != PT_CMD) return "not a command";
  return std::string(p.start, (size_t)(p.end - p.start + 1)) + "|" + std::to_string(p.p - from);
}

// Every "[" of text that a scan counts, read with every end of the text after it.
std::string every_command(const std::string &text) {
  std::string out;
  const char *base = text.c_str(), *stop = base + text.size();
  for (const char *open = base; open < stop; ++open) {
    if (*open != '[') continue;
    for (const char *to = open + 1; to <= stop; ++to) out += command_at(open, to) + "\n";
  }
  return out;
}

struct DeepText {
  const char *name;
  std::string text;
};

class NestedBrackets : public ::testing::TestWithParam<DeepText> {};

// The parser that evaluates the text notes the ends inside its first token;
// while it lives, parsers started inside that token find them. What they find
// must be what they find with nothing noted.
TEST_P(NestedBrackets, NotedEndsAreTheScannedEnds) {
  const std::string &text = GetParam().text;
  std::string scanned = every_command(text);
  std::string noted;
  {
    vexaParser outer;
    vexaParserInit(&outer, text.c_str());
    vexaBracketScope scope(&outer);
    ASSERT_EQ(vexaGetToken(&outer), 0);
    ASSERT_EQ(outer.type, PT_CMD);
    noted = every_command(text);
  }
  EXPECT_EQ(noted, scanned);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NestedBrackets,
    ::testing::Values(
        DeepText{"Balanced", repeat("[", 40) + "list x" + repeat("]", 40)},
        DeepText{"Siblings", repeat("[a [b] ", 36) + "x" + repeat("]", 36)},
        DeepText{"Unclosed", repeat("[", 40) + "list x"},
        DeepText{"HalfClosed", repeat("[", 40) + "x" + repeat("]", 20)},
        DeepText{"QuotesBetween", repeat("[\"", 40) + "x" + repeat("\"]", 40)},
        DeepText{"QuotedBraces", repeat("[list \"{\" ", 36) + "x" + repeat("]", 36)},
        DeepText{"QuoteThenBrace", repeat("[\"", 36) + "{x]" + repeat("\"]", 36)},
        DeepText{"BracesHideBrackets", repeat("[a {[} ", 36) + "x" + repeat("]", 36)},
        DeepText{"BracesUnclosed", repeat("[{", 36) + "x" + repeat("]", 36)},
        DeepText{"Backslashes", repeat("[\\[\\\" ", 36) + "x\\" + repeat("]", 36)},
        DeepText{"BackslashAtEnd", repeat("[", 36) + "x\\"}),
    [](const ::testing::TestParamInfo<DeepText> &info) { return std::string(info.param.name); });

// What is noted goes with the scope: the same bytes changed afterwards are
// scanned as they now read.
TEST(NestedBracketsScope, NothingNotedOutlivesItsScope) {
  std::string text = repeat("[", 40) + "x" + repeat("]", 40);
  {
    vexaParser outer;
    vexaParserInit(&outer, text.c_str());
    vexaBracketScope scope(&outer);
    ASSERT_EQ(vexaGetToken(&outer), 0);
    EXPECT_EQ(command_at(text.c_str() + 1, text.c_str() + text.size()), repeat("[", 38) + "x" + repeat("]", 38) + "|79");
  }
  text[50] = ' ';  // one "]" less: the inner "[" now closes at the last "]"
  EXPECT_EQ(command_at(text.c_str() + 1, text.c_str() + text.size()),
            repeat("[", 38) + "x" + repeat("]", 9) + " " + repeat("]", 29) + "|80");
}

}  // namespace
