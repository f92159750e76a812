// Fuzz target: the macro preprocessor (mppRun) over arbitrary script text, then
// the radix rewriter over what it left, and the rewriter alone over the raw text.
// The first byte chooses whether "#if" and "#exec" are evaluated; they run in the
// preprocessor's own interpreter, which the evaluation wrapper strips of the
// commands that reach outside and holds to the work budget.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/option_commands.h"
#include "fuzz/sandbox.h"
#include "interp/lifecycle.h"
#include "interp/preprocessor.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

// Runs the rewriter on a copy of text.
void rewrite_radix(const std::string &text) {
  char *slot = strdup(text.c_str());
  vexaConvertRadixLiterals(&slot);
  free(slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  int16_t conditions = data[0] & 1;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  text.resize(strlen(text.c_str()));  // a script is a C string

  vexaOptionsResetForTests();
  std::string output;
  fuzz_capture_begin(&output);
  fuzz_budget_reset();
  char *slot = strdup(text.c_str());
  if (mppRun(&slot, "", conditions, 1) > 0) vexaConvertRadixLiterals(&slot);
  free(slot);
  rewrite_radix(text);
  fuzz_capture_end();
  vexaOptionsResetForTests();
  vexaReleaseProcessTables();  // the next input finds no cache or kept record of this one
  return 0;
}
