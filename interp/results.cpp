// The result setters the commands share: an integer as its decimal text, and a
// text held in a std::string.
#include <charconv>

#include "vexa.h"

int vexaSetIntResult(vexaInterp *interp, int64_t value) {
  char text[24];
  const std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
  vexaSetResult(interp, text, static_cast<int32_t>(done.ptr - text));
  return VEXA_OK;
}

int vexaSetTextResult(vexaInterp *interp, const std::string &text) {
  vexaSetResult(interp, text.c_str(), static_cast<int32_t>(text.size()));
  return VEXA_OK;
}
