// The parser's tokens for tricky scripts: types and texts, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/vexa.h"

namespace {

// Feeds scripts to the parser one token at a time and writes the tokens as a single string, so
// that a mismatch shows the whole sequence. Each case pairs a script with that string, which
// tokens_of builds with the help of type_name. It stops at the end of the first command, so a
// separate test covers what follows up to the end of the script.
struct TokenCase {
  const char *script;
  const char *tokens;  // "TYPE:text|TYPE:text|..." up to and including the first PT_EOL
};

// An unexpected type becomes a question mark, which matches no expected string.
const char *type_name(int type) {
  switch (type) {
    case PT_ESC: return "ESC";
    case PT_STR: return "STR";
    case PT_CMD: return "CMD";
    case PT_VAR: return "VAR";
    case PT_SEP: return "SEP";
    case PT_EOL: return "EOL";
    case PT_EOF: return "EOF";
    case PT_EXPAND: return "EXP";
    default: return "?";
  }
}

std::string tokens_of(const char *script) {
  vexaParser p;
  vexaParserInit(&p, script);
  std::string out;
  // The limit ends the loop if the parser stops making progress.
  for (int guard = 0; guard < 100; ++guard) {
    if (vexaGetToken(&p)) return out + (out.empty() ? "" : "|") + "ERROR";
    if (!out.empty()) out += "|";
    out += type_name(p.type);
    if (p.type != PT_SEP && p.type != PT_EOL && p.type != PT_EOF) {
      // The end pointer is on the token's last character, hence the + 1. An empty token has its
      // end before its start and gives no text, as in "EXP:".
      out += ":" + std::string(p.start, p.end >= p.start ? (size_t)(p.end - p.start + 1) : 0);
      if (p.type == PT_VAR && p.is_subscript) out += "(" + std::string(p.sub_start, (size_t)p.sub_len) + ")";
    }
    // An EOL that comes first doesn't stop the loop, so "# note\nputs a" goes on to its command,
    // while "a;b" stops after a.
    if ((p.type == PT_EOL && out != "EOL") || p.type == PT_EOF) break;
  }
  return out;
}

class ParserTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ParserTokens, ScansAsWritten) { EXPECT_EQ(tokens_of(GetParam().script), GetParam().tokens); }

// An unclosed bracket after a name is plain text, but an unclosed ${ is an error. A quote inside a
// word stays in the text, and {*} must be followed directly by a word.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ParserTokens,
    ::testing::Values(
        TokenCase{"set x 1", "ESC:set|SEP|ESC:x|SEP|ESC:1|EOL"},
        TokenCase{"# note\nputs a", "EOL|ESC:puts|SEP|ESC:a|EOL"},
        TokenCase{"a#b", "ESC:a#b|EOL"},
        TokenCase{"puts {a {b} c}", "ESC:puts|SEP|STR:a {b} c|EOL"},
        TokenCase{"x {puts \"}\"}", "ESC:x|SEP|STR:puts \"}\"|EOL"},
        TokenCase{"x [a [b] {]}]", "ESC:x|SEP|CMD:a [b] {]}|EOL"},
        TokenCase{"x $a(1 2)b", "ESC:x|SEP|VAR:a(1 2)|ESC:b|EOL"},
        TokenCase{"x $a(", "ESC:x|SEP|VAR:a|ESC:(|EOL"},
        TokenCase{"x $ y", "ESC:x|SEP|STR:$|SEP|ESC:y|EOL"},
        TokenCase{"x $$v", "ESC:x|SEP|VAR:$v|EOL"},
        TokenCase{"x ${a b}c", "ESC:x|SEP|VAR:{a b}|ESC:c|EOL"},
        TokenCase{"x $::g", "ESC:x|SEP|VAR:::g|EOL"},
        TokenCase{"x \"a $v b\"", "ESC:x|SEP|ESC:a |VAR:v|ESC: b|EOL"},
        TokenCase{"x a\"b c\"d", "ESC:x|SEP|ESC:a\"b c|ESC:d|EOL"},
        TokenCase{"x \"a\"b", "ESC:x|SEP|ESC:a|ESC:b|EOL"},
        TokenCase{"x {*}$l", "ESC:x|SEP|EXP:|VAR:l|EOL"},
        TokenCase{"x {*} y", "ESC:x|SEP|ERROR"},
        TokenCase{"x a\\ b", "ESC:x|SEP|ESC:a\\ b|EOL"},
        TokenCase{"a;b", "ESC:a|EOL"},
        TokenCase{"x $(a)", "ESC:x|SEP|ERROR"},
        TokenCase{"x ${a", "ESC:x|SEP|ERROR"}));

TEST(Parser, LastCommandEndsWithEolBeforeEof) {
  vexaParser p;
  vexaParserInit(&p, "a");
  std::vector<int> types;
  do {
    // Leaves the test on an error; the loop might otherwise never see PT_EOF.
    ASSERT_EQ(vexaGetToken(&p), 0);
    types.push_back(p.type);
  } while (p.type != PT_EOF);
  EXPECT_EQ(types, (std::vector<int>{PT_ESC, PT_EOL, PT_EOF}));
}

}  // namespace
