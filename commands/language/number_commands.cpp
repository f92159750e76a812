// Number commands: ++, --, incr, decr and +++ on variables, array elements,
// struct members and plain numbers; mode, median, mean, min and max over the
// arguments; ceil, atof, ftoa and precision; the tests inrange, all and any.
#include "commands/language/number_commands.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "commands/language/memory_blocks.h"
#include "commands/language/structs.h"
#include "incw/dynamic_strings.h"
#include "incw/keyvalue_list.h"
#include "incw/number_text.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/set_core.h"
#include "interp/variables.h"

namespace {

int report_unknown_type(vexaInterp *interp, const char *word, const char *text) {
  return vexaReportErrorAt(interp, "%s: Unknown type %s", word, text);
}

bool looks_numeric(const char *text) { return is_number_chars(text) || is_numeric_text(text); }

// Constants stay as they are, also through a link: counting one up is refused
// as `set` refuses it.
bool is_constant_var(const vexaVar *var) {
  for (const vexaVar *link = var; link; link = link->parent)
    if (link->is_constant) return true;
  return false;
}

int report_constant(vexaInterp *interp, const char *word, const char *name) {
  int status = vexaReportErrorAt(interp, "%s: Variable '%s', object type '%s' not handled", word, name, "const");
  vexaSetResult(interp, "", 0);
  return status;
}

// ---- ++ and its kin ----

enum class Target { kVariable, kMember, kElement, kNumber };

struct IncrOptions {
  bool is_unsigned = false;
  int32_t width = 0;  // 0: full width
};

IncrOptions read_incr_options(int32_t argc, char **argv) {
  IncrOptions options;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-unsigned") == 0) {
      options.is_unsigned = true;
    } else if (strcmp(argv[k], "-width") == 0 && k + 1 < argc) {
      options.width = std::max<int32_t>(0, read_long_word(argv[++k]));
    }
  }
  return options;
}

// An integer in decimal, without the cost of a formatted print.
template <typename Integer>
std::string decimal_text(Integer value) {
  char text[24];
  const std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
  return std::string(text, static_cast<size_t>(done.ptr - text));
}

// The counted value as text: unsigned, or cut to the width; another non-zero
// width than 8, 16 and 32 gives "".
std::string incr_text(int64_t value, const IncrOptions &options) {
  uint64_t bits = static_cast<uint64_t>(value);
  if (options.is_unsigned) return decimal_text(bits);
  if (options.width == 8) return decimal_text(bits & 0xFFu);
  if (options.width == 16) return decimal_text(bits & 0xFFFFu);
  if (options.width == 32) return decimal_text(static_cast<uint32_t>(bits));
  if (options.width == 0) return decimal_text(value);
  return std::string();
}

// The member's content: its field bytes up to the field size or the first zero
// byte, read through the memory reference its value holds. An empty text when
// the reference no longer resolves.
std::string member_text(const vexaVar *var) {
  VexaMemView view{};
  int64_t size = var->size > 0 ? var->size : 0;
  if (!var->val || !vexaMemResolve(read_int64(var->val), size, &view) || !view.bytes) return "";
  const char *bytes = reinterpret_cast<const char *>(view.bytes + view.offset);
  return std::string(bytes, strnlen(bytes, static_cast<size_t>(size)));
}

// Writes a member through "=>" with the words "set", the name and the text; its status.
int write_member_text(vexaInterp *interp, const char *name, const std::string &text) {
  std::string words[] = {"set", name, text};
  char *argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  return vexaCommandStructPut(interp, 3, argv, nullptr);
}

// An element reference split once, for the read and the write after it; split is
// false when the reference was read whole (a leading "$", or no subscript).
struct ElementRef {
  std::string array, subscript;
  bool split = false;
};

// The element a reference names: 1 when it exists, with *value its text.
int read_element(vexaInterp *interp, const char *name, ElementRef *ref, char **value) {
  ref->split = *name != '$' && vexaSplitArrayRef(name, ref->array, ref->subscript);
  if (!ref->split) return vexaArrayGetByRef(interp, name, value, 0);
  return vexaArrayGet(interp, ref->array.c_str(), ref->subscript.c_str(), value, 0);
}

int write_element(vexaInterp *interp, const char *name, const ElementRef &ref, const char *text) {
  if (!ref.split || ref.array.empty() || ref.subscript.empty()) return vexaArraySetByRef(interp, name, text, 0, 0, 0);
  return vexaArraySet(interp, ref.array.c_str(), ref.subscript.c_str(), text, 0, 0, 0);
}

// Finds what word 1 names and its current text. False after a report (the
// report's status in *status: 0 when an on_error command took it over).
bool find_incr_target(vexaInterp *interp, const char *word, const char *name, Target *target, std::string *current,
                      ElementRef *ref, int *status) {
  if (vexaVar *var = vexaGetVar(interp, name, -1)) {
    if (is_constant_var(var)) {
      *status = report_constant(interp, word, name);
      return false;
    }
    if (var->type == VAR_FIELD) {
      *target = Target::kMember;
      *current = member_text(var);
      if (!current->empty()) return true;
      *status = vexaReportError(interp, "%s: Bad rvalue\r\n", word);
      return false;
    }
    *target = Target::kVariable;
    *current = var->val ? var->val : "";
    return true;
  }
  char *element = nullptr;
  if (read_element(interp, name, ref, &element)) {
    const char *text = element ? element : "";
    if (!looks_numeric(text)) {
      *status = vexaReportErrorAt(interp, "%s: Array argument '%s' is not a number", word, text);
      return false;
    }
    *target = Target::kElement;
    *current = text;
    return true;
  }
  if (!looks_numeric(name)) {
    *status = vexaReportErrorAt(interp, "%s: '%s' is neither scalar or number", word, name);
    return false;
  }
  *target = Target::kNumber;
  *current = name;
  return true;
}

// The usual count: a plain variable holding a plain integer, a plain integer
// step or none, no options. False when the words are of any other kind, and
// nothing was done; else *status is the command's.
bool count_plain_variable(vexaInterp *interp, int32_t argc, char **argv, int *status) {
  int64_t step = 1;
  if (argc > 3 || (argc == 3 && !read_plain_int64(argv[2], &step))) return false;
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  return var && vexaCountPlain(interp, var, argv[1], step, vexaCountsDown(argv[0]), status);
}

}  // namespace

int vexaReadPrefixed(vexaInterp *interp, const char *word, const char *text, int64_t *value) {
  if (parse_int_prefixed(interp, text, value) == 0) return VEXA_OK;
  report_unknown_type(interp, word, text);
  return VEXA_ERROR;
}

// "++", "--", "incr", "decr": name ?step? ?-unsigned? ?-width bits?
static int vexaCommandIncr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int counted = VEXA_OK;
  if (count_plain_variable(interp, argc, argv, &counted)) return counted;
  const char *word = argv[0], *name = argv[1];
  IncrOptions options = read_incr_options(argc, argv);
  int64_t step = argc >= 3 ? read_int64(argv[2]) : 1;

  Target target = Target::kNumber;
  std::string current;
  ElementRef ref;
  int status = VEXA_OK;
  if (!find_incr_target(interp, word, name, &target, &current, &ref, &status)) return status;

  int64_t value = 0;
  if (target == Target::kElement) {
    value = read_int64(current.c_str());
  } else if ((status = vexaReadPrefixed(interp, word, current.c_str(), &value)) != VEXA_OK) {
    return status;
  }
  uint64_t bits = static_cast<uint64_t>(value);
  bits = vexaCountsDown(word) ? bits - static_cast<uint64_t>(step) : bits + static_cast<uint64_t>(step);
  std::string text = incr_text(static_cast<int64_t>(bits), options);

  switch (target) {
    case Target::kElement:
      status = write_element(interp, name, ref, text.c_str());
      if (status != VEXA_OK) {
        vexaSetResult(interp, "", 0);
        return status;
      }
      break;
    case Target::kMember:
      status = write_member_text(interp, name, text);
      if (status != VEXA_OK) return status;
      break;
    case Target::kVariable:
      status = set_var(interp, name, text.c_str(), nullptr);
      if (status != VEXA_OK) return status;
      break;
    case Target::kNumber:
      break;
  }
  return vexaSetTextResult(interp, text);
}

// "+++": name-or-number
static int vexaCommandIncrFast(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (var && is_constant_var(var)) return report_constant(interp, argv[0], argv[1]);
  const char *current = var ? (var->val ? var->val : "") : argv[1];
  int64_t value = 0;
  int status = vexaReadPrefixed(interp, argv[0], current, &value);
  if (status != VEXA_OK) return status;
  char text[24];
  const std::to_chars_result done =
      std::to_chars(text, text + sizeof text - 1, static_cast<int64_t>(static_cast<uint64_t>(value) + 1));
  *done.ptr = 0;
  if (var && (status = set_var(interp, argv[1], text, nullptr)) != VEXA_OK) return status;
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// ---- Statistics ----

// "precision": number
static int vexaCommandPrecision(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
  int32_t places = 0;
  // The first character is never taken for the point.
  for (size_t point = length; point-- > 1;) {
    if (text[point] != '.') continue;
    for (size_t k = length; k-- > point + 1;) {
      if (text[k] >= '1' && text[k] <= '9') {
        places = static_cast<int32_t>(k - point);
        break;
      }
    }
    break;
  }
  char out[16];
  snprintf(out, sizeof out, "%" PRId32, places);
  vexaSetResult(interp, out, 0);
  return VEXA_OK;
}

// "mode": value ?value ...?
static int vexaCommandMode(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  KeyValueList counts;
  for (int32_t k = 1; k < argc; ++k) counts.setint(argv[k], counts.getint(argv[k]) + 1);
  const char *mode = nullptr;
  intptr_t best = 1;
  for (int32_t k = 1; k < argc; ++k) {
    intptr_t count = counts.getint(argv[k]);
    if (count > best) {
      best = count;
      mode = argv[k];
    }
  }
  if (!mode) return vexaReportErrorAt(interp, "%s: Series has no mode", argv[0]);
  vexaSetResult(interp, mode, static_cast<int32_t>(std::min<size_t>(strlen(mode), 42)));
  return VEXA_OK;
}

// "median": number ?number ...?
static int vexaCommandMedian(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::vector<double> values;
  try {
    values.reserve(static_cast<size_t>(argc - 1));
  } catch (const std::bad_alloc &) {
    vexaSetResult(interp, "0", 1);
    return VEXA_ERROR;
  }
  for (int32_t k = 1; k < argc; ++k) values.push_back(read_decimal(argv[k]));
  std::sort(values.begin(), values.end());
  // The lower of the two middle values for an even count.
  return vexaSetDecimalResult(interp, values[(values.size() + 1) / 2 - 1]);
}

// "mean": number ?number ...?
static int vexaCommandMean(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  double sum = 0;
  for (int32_t k = 1; k < argc; ++k) sum += read_decimal(argv[k]);
  return vexaSetDecimalResult(interp, sum / (argc - 1));
}

// ---- Real conversions ----

// "ceil": number
static int vexaCommandCeil(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetIntResult(interp, trunc_to_int64(std::ceil(read_decimal(argv[1]))));
}

// "atof": number
static int vexaCommandAtof(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetDecimalResult(interp, read_decimal(argv[1]));
}

// "ftoa": number
static int vexaCommandFtoa(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetTextResult(interp, format_exponent15(read_decimal(argv[1])));
}

// ---- Integer tests ----

// "min", "max": integer ?integer ...?
static int vexaCommandMinMax(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool want_min = strcmp(argv[0], "min") == 0;
  int64_t best = 0;
  for (int32_t k = 1; k < argc; ++k) {
    int64_t value = 0;
    int status = vexaReadPrefixed(interp, argv[0], argv[k], &value);
    if (status != VEXA_OK) return status;
    if (k == 1 || (want_min ? value < best : value > best)) best = value;
  }
  return vexaSetIntResult(interp, best);
}

// "inrange": value target ?percent?
static int vexaCommandInRange(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int64_t value = read_int64(argv[1]);
  int32_t target = read_long_word(argv[2]);
  double percent = argc > 3 ? read_decimal(argv[3]) : 10.0;
  if (percent < 0) percent = 0;
  // Wide enough that no bound wraps, whatever the tolerance.
  __int128 tolerance = trunc_to_int64(percent * 0.01 * target);
  __int128 low = target - tolerance, high = target + tolerance;
  if (low > high) std::swap(low, high);
  bool inside = value >= low && value <= high;
  vexaSetResult(interp, inside ? "1" : "0", 1);
  return VEXA_OK;
}

// "all", "any": integer ?integer ...?
static int vexaCommandAll(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool all = true;
  for (int32_t k = 1; k < argc && all; ++k) all = read_long_word(argv[k]) != 0;
  vexaSetResult(interp, all ? "1" : "0", 1);
  return VEXA_OK;
}

static int vexaCommandAny(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool any = false;
  for (int32_t k = 1; k < argc && !any; ++k) any = read_long_word(argv[k]) != 0;
  vexaSetResult(interp, any ? "1" : "0", 1);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"++", vexaCommandIncr, VEXA_CMD_COUNTER},
    {"+++", vexaCommandIncrFast},
    {"--", vexaCommandIncr, VEXA_CMD_COUNTER},
    {"all", vexaCommandAll},
    {"any", vexaCommandAny},
    {"atof", vexaCommandAtof},
    {"ceil", vexaCommandCeil},
    {"decr", vexaCommandIncr, VEXA_CMD_COUNTER},
    {"ftoa", vexaCommandFtoa},
    {"incr", vexaCommandIncr, VEXA_CMD_COUNTER},
    {"inrange", vexaCommandInRange},
    {"max", vexaCommandMinMax},
    {"mean", vexaCommandMean},
    {"median", vexaCommandMedian},
    {"min", vexaCommandMinMax},
    {"mode", vexaCommandMode},
    {"precision", vexaCommandPrecision},
};

}  // namespace

const vexaBuiltinTable vexaNumberCommands = vexaTableOf(builtins);
