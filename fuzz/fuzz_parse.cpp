// Fuzz target: the script tokenizer over arbitrary bytes. Every token and every
// subscript must lie inside the text, the parser's position and remaining length
// must stay in step, and the scan must end (at PT_EOF or a parse error).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interp/vexa.h"

namespace {

[[noreturn]] void fail(const char *what) {
  fprintf(stderr, "fuzz_parse: %s\n", what);
  abort();
}

// The evaluator hands the parser a length (a bracketed command is parsed in place),
// so the buffer here has no terminator: a read past the length is an overflow.
void scan(const char *text, int32_t len) {
  vexaParser parser;
  vexaParserInit(&parser, nullptr);
  parser.text = parser.p = text;
  parser.len = len;
  const char *stop = text + len;
  // Each token but the final line end and end of text consumes a character, and
  // a "{*}" marker is never followed by another one without a character between.
  int64_t budget = 2 * static_cast<int64_t>(len) + 4;
  for (;;) {
    if (--budget < 0) fail("the scan does not end");
    const char *before = parser.p;
    if (vexaGetToken(&parser)) return;  // a parse error ends the scan
    if (parser.p < before) fail("the position went backwards");
    if (parser.p + parser.len != stop) fail("position and remaining length disagree");
    if (parser.len < 0) fail("negative remaining length");
    if (parser.type == PT_EOF) return;
    if (parser.type == PT_SEP || parser.type == PT_EOL) continue;
    if (parser.start < text || parser.start > stop) fail("token starts outside the text");
    if (parser.end < parser.start - 1 || parser.end >= stop) fail("token ends outside the text");
    if (parser.type == PT_VAR && parser.is_subscript) {
      if (parser.sub_start < text || parser.sub_end > stop || parser.sub_end < parser.sub_start)
        fail("subscript outside the text");
      if (parser.sub_len != parser.sub_end - parser.sub_start) fail("subscript length disagrees");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<char> bytes(data, data + size);
  scan(bytes.data(), static_cast<int32_t>(size));
  // The same text as a C string, as vexaParserInit prepares it.
  std::vector<char> text(data, data + size);
  text.push_back(0);
  vexaParser parser;
  vexaParserInit(&parser, text.data());
  scan(text.data(), parser.len);
  return 0;
}
