// The result setters the commands share: a text (given, held in a std::string,
// taken over, or formatted), an integer, a decimal and a truth value.
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "incw/number_text.h"
#include "interp/list_cache.h"
#include "vexa.h"

int vexaSetIntResult(vexaInterp *interp, int64_t value) {
  // The digits go straight into a result block that takes any of them (as
  // vexaSetResult would keep it); otherwise through vexaSetResult.
  if (interp->result && interp->result_cap >= 24 && interp->result_cap <= 4096 && vexaMirrorShownBy != interp) {
    char *end = std::to_chars(interp->result, interp->result + 23, value).ptr;
    *end = 0;
    interp->result_len = static_cast<int32_t>(end - interp->result);
    return VEXA_OK;
  }
  char text[24];
  const std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
  vexaSetResult(interp, text, static_cast<int32_t>(done.ptr - text));
  return VEXA_OK;
}

int vexaSetUnsignedResult(vexaInterp *interp, uint64_t value) {
  char text[24];
  const std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
  vexaSetResult(interp, text, static_cast<int32_t>(done.ptr - text));
  return VEXA_OK;
}

int vexaSetDecimalResult(vexaInterp *interp, double value) {
  char text[kDouble15TextSize];
  format_double15(value, text, sizeof text);
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

int vexaSetFlagResult(vexaInterp *interp, bool value) {
  vexaSetResult(interp, value ? "1" : "0", 1);
  return VEXA_OK;
}

int vexaSetTextResult(vexaInterp *interp, const std::string &text) {
  vexaSetResult(interp, text.c_str(), static_cast<int32_t>(text.size()));
  return VEXA_OK;
}

int vexaSetOwnedResult(vexaInterp *interp, char *text) {
  vexaSetResult(interp, text ? text : "", 0);
  free(text);
  return VEXA_OK;
}

int vexaSetFormattedResult(vexaInterp *interp, const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) < sizeof text) {
    vexaSetResult(interp, text, 0);
    return VEXA_OK;
  }
  std::string long_text(static_cast<size_t>(length), '\0');
  va_start(args, format);
  vsnprintf(long_text.data(), long_text.size() + 1, format, args);
  va_end(args);
  vexaSetResult(interp, long_text.c_str(), 0);
  return VEXA_OK;
}
