// Fuzz target: format, printf and scan with arbitrary templates and arguments.
// The first byte picks the command; the rest are its words, separated by zero
// bytes (for scan: the input, the template and the variable names). Each input
// gets a fresh interpreter without commands, so the variables scan sets and the
// console text printf writes are dropped with it.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/language/format.h"
#include "fuzz/input_words.h"
#include "interp/lifecycle.h"
#include "interp/vexa.h"
#include "platform/console.h"
#include "tests/unit/interp_fixture.h"

namespace {

constexpr size_t kMaxInput = 4096;

struct Command {
  const char *word;
  vexaCmdFunc handler;
};

const Command kCommands[] = {
    {"format", vexaCommandFormat},
    {"scan", vexaCommandScan},
    {"printf", vexaCommandPrintf},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const Command &command = kCommands[data[0] % (sizeof kCommands / sizeof kCommands[0])];
  std::vector<std::string> words = fuzz_input_words(data + 1, size - 1);
  words.insert(words.begin(), command.word);
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::string output;
  term_capture_begin(&output);
  vexaInterp interp{};
  vexaInterpInit(&interp);
  command.handler(&interp, static_cast<int32_t>(words.size()), argv.data(), nullptr);
  release_test_interp(&interp);
  vexaReleaseProcessTables();  // the frames and records it kept for reuse go too
  term_capture_end();
  return 0;
}
