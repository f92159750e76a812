// The format, printf and scan commands. Every specifier of a template is parsed
// here; the C library only ever sees a specifier rebuilt from checked pieces (flags,
// bounded width and precision, one conversion letter) with the argument type that
// letter needs, and numbers are read by the interpreter's own readers.
#include "commands/language/format.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands/system/option_commands.h"
#include "incw/char_class.h"
#include "incw/console.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "incw/size_limit.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// Widest field width or precision a template may ask for. Larger requests are a
// fault of the template (format) or a refused specifier (scan), so no template
// can make one conversion's output unbounded.
constexpr int32_t kMaxField = 1000000;


// A decimal text as a 32-bit integer; out-of-range values saturate as the
// platform's 32-bit atol does.
int32_t read_int32(const char *text) {
  const int64_t value = read_int64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Prints one value with a specifier built in this file into a buffer that grows
// to fit. The answer is a C text: a NUL written by "%c" ends it.
template <typename T>
std::string print_value(const std::string &spec, T value) {
  const int length = snprintf(nullptr, 0, spec.c_str(), value);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
  return std::string(buffer.data());
}

// Infinities and NaN in the system's own style ("1.#INF00000000000" ...).
std::string special_real_text(double value) {
  char text[kDouble15TextSize];
  format_double15(value, text, sizeof text);
  return text;
}

// ---------------------------------------------------------------- format

// One format specifier as read from the template.
struct FormatSpec {
  bool left = false;       // "-"
  bool zero = false;       // "0"
  int32_t width = -1;      // -1: none
  int32_t precision = -1;  // -1: none
  bool wide = false;       // "ll" or "I64": 64-bit integers
  char conversion = 0;
};

// The words the specifiers take, in order.
struct FormatArgs {
  const char *const *words;
  int32_t count;
  int32_t next = 0;
  bool remain() const { return next < count; }
  const char *take() { return words[next++]; }
};

// Reads a width or precision at p: digits, or a "*" that takes the next word
// (read as a decimal integer) while words remain. False when neither is there; a
// "*" with no word left stays in place to become the conversion character.
bool read_field(const char *&p, FormatArgs &args, int64_t &value) {
  if (*p == '*') {
    if (!args.remain()) return false;
    ++p;
    value = read_int32(args.take());
    return true;
  }
  if (!vexaIsDigit(*p)) return false;
  value = 0;
  for (; vexaIsDigit(*p); ++p)
    if (value <= kMaxField) value = value * 10 + (*p - '0');
  return true;
}

// Reads the specifier after a "%" (p just past it) and leaves p on its conversion
// character. False when a width or precision passes kMaxField.
bool read_format_spec(const char *&p, FormatArgs &args, FormatSpec &spec) {
  if (*p == '-') {
    spec.left = true;
    ++p;
  } else if (*p == '+') {
    ++p;  // accepted and dropped
  }
  if (*p == '0') {
    spec.zero = true;
    ++p;
  }
  int64_t width = 0;
  if (read_field(p, args, width)) {
    if (width < 0) {  // as in C: a negative width from an argument left-aligns
      spec.left = true;
      width = -width;
    }
    if (width > kMaxField) return false;
    spec.width = static_cast<int32_t>(width);
  }
  if (*p == '.') {
    ++p;
    int64_t precision = 0;  // "." alone is precision 0
    read_field(p, args, precision);
    if (precision > kMaxField) return false;
    spec.precision = precision < 0 ? -1 : static_cast<int32_t>(precision);  // negative: none, as in C
  }
  if (downcase_char(p[0]) == 'l' && downcase_char(p[1]) == 'l') {
    spec.wide = true;
    p += 2;
  } else if (downcase_char(p[0]) == 'i' && p[1] == '6' && p[2] == '4') {
    spec.wide = true;
    p += 3;
  } else if (p[0] == 'l') {
    ++p;  // "long" is 32 bits, as the default
  }
  spec.conversion = *p;
  return true;
}

// The specifier for snprintf: "%", the kept flags, width, precision and letters.
std::string build_spec(const FormatSpec &spec, bool zero_allowed, bool precision_allowed, const char *letters) {
  std::string out = "%";
  if (spec.left) out += '-';
  if (spec.zero && zero_allowed) out += '0';
  if (spec.width >= 0) out += std::to_string(spec.width);
  if (spec.precision >= 0 && precision_allowed) out += "." + std::to_string(spec.precision);
  out += letters;
  return out;
}

// An integer conversion ("d", "i", "u", "o", "x", "X") as printf writes it with
// these flags, width and precision: the magnitude's digits (at least precision of
// them; none for 0 with precision 0), the sign, then the width filled with zeros
// after the sign ("0" without precision) or with blanks on the left or right.
void append_integer_text(std::string &out, const FormatSpec &spec, bool negative, uint64_t magnitude) {
  const char c = spec.conversion;
  const unsigned base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
  const char *digit_chars = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The digits are written from the end of the buffer back, so they stand in order.
  char digits[24];
  char *first = digits + sizeof digits;
  for (; magnitude > 0; magnitude /= base) *--first = digit_chars[magnitude % base];
  if (first == digits + sizeof digits && spec.precision != 0) *--first = '0';
  const size_t count = static_cast<size_t>(digits + sizeof digits - first);
  const size_t precision = spec.precision > 0 ? static_cast<size_t>(spec.precision) : 0;
  const size_t zeros = precision > count ? precision - count : 0;
  const size_t body = (negative ? 1 : 0) + zeros + count;
  const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  const size_t fill = width > body ? width - body : 0;
  const bool zero_fill = spec.zero && !spec.left && spec.precision < 0;
  out.reserve(out.size() + body + fill);
  if (!spec.left && !zero_fill) out.append(fill, ' ');
  if (negative) out += '-';
  if (zero_fill) out.append(fill, '0');
  out.append(zeros, '0');
  out.append(first, count);
  if (spec.left) out.append(fill, ' ');
}

// Appends an integer conversion ("d", "i", "o", "u", "x", "X", "c") of arg.
void append_integer(std::string &out, const FormatSpec &spec, const char *arg) {
  const char c = spec.conversion;
  if (c == 'c') {
    const int64_t code = spec.wide ? read_int64(arg) : read_int32(arg);
    out += print_value(build_spec(spec, false, false, "c"), static_cast<int>(static_cast<unsigned char>(code)));
    return;
  }
  const bool is_signed = c == 'd' || c == 'i';
  if (spec.wide) {
    const int64_t value = read_int64(arg);
    if (is_signed && value < 0) return append_integer_text(out, spec, true, ~static_cast<uint64_t>(value) + 1);
    return append_integer_text(out, spec, false, static_cast<uint64_t>(value));
  }
  const int32_t value = read_int32(arg);
  if (is_signed && value < 0)
    return append_integer_text(out, spec, true, ~static_cast<uint64_t>(static_cast<int64_t>(value)) + 1);
  append_integer_text(out, spec, false, is_signed ? static_cast<uint64_t>(value) : static_cast<uint32_t>(value));
}

// Binary digits without leading zeros; nothing for 0.
std::string format_binary(int64_t value) {
  if (value == 0) return std::string();
  char digits[65];
  int64_to_binary_text(value, digits, 64);
  const char *first = digits;
  while (*first == '0') ++first;
  return first;
}

std::string format_real(const FormatSpec &spec, double value) {
  if (!std::isfinite(value)) return print_value(build_spec(spec, false, false, "s"), special_real_text(value).c_str());
  const char letters[2] = {spec.conversion, 0};
  return print_value(build_spec(spec, true, true, letters), value);
}

std::string format_string(const FormatSpec &spec, const char *arg) {
  std::string text = arg;
  if (opt_escape) {
    vexaUnescape(text.data());
    text.resize(strlen(text.c_str()));
  }
  return print_value(build_spec(spec, false, true, "s"), text.c_str());
}

// Appends the text of one conversion of arg.
void append_conversion(std::string &out, const FormatSpec &spec, const char *arg) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    case 'c':
      return append_integer(out, spec, arg);
    case 'b':
      out += format_binary(read_int64(arg));
      return;
    case 'e':
    case 'f':
    case 'g':
      out += format_real(spec, read_decimal(arg));
      return;
    case 's':
      out += format_string(spec, arg);
      return;
    default:  // any other character gives the argument's first character
      out.append(arg, *arg ? 1 : 0);
      return;
  }
}

// Walks a template: its literal text goes to on_text, each conversion that
// takes a word goes to on_conversion with the word. False after a fault of the
// template (a width or precision beyond kMaxField).
template <typename OnText, typename OnConversion>
bool walk_template(const char *p, FormatArgs &args, OnText on_text, OnConversion on_conversion) {
  while (*p) {
    const char *percent = strchr(p, '%');
    if (!percent) {
      on_text(p, strlen(p));
      break;
    }
    on_text(p, static_cast<size_t>(percent - p));
    p = percent + 1;
    if (*p == '%') {
      on_text("%", 1);
      ++p;
      continue;
    }
    FormatSpec spec;
    if (!read_format_spec(p, args, spec)) return false;
    const char c = spec.conversion;
    if (c == 0 || vexaIsBlank(c)) break;  // formatting stops here
    ++p;
    if (c == '%' || !args.remain()) continue;  // no argument: the specifier gives nothing
    on_conversion(spec, args.take());
  }
  return true;
}

// More than any number conversion gives without width or precision ("%f" of
// the largest double has 316 characters).
constexpr int64_t kLongestNumber = 400;

// Whether the text of a template of template_length characters and these words
// fits the block limit however its conversions read: each word gives at most
// one conversion (or one width or precision), and no conversion passes two
// widest fields, a longest number and its word.
bool surely_fits(size_t template_length, const FormatArgs &args) {
  int64_t most = static_cast<int64_t>(template_length);
  for (int32_t k = 0; k < args.count; ++k)
    most += 2 * int64_t{kMaxField} + kLongestNumber + static_cast<int64_t>(strlen(args.words[k]));
  return vexaBlockFits(most);
}

// Builds the text of format's words into out. False after a fault of the
// template; std::bad_alloc before anything is built when the text could pass
// the block limit (each width is bounded, but many of them add up).
bool format_words(int32_t argc, char **argv, std::string &out) {
  SOURCE_LINE();
  const char *templ = argv[1];
  std::string unescaped;  // the template without escapes, when it has any
  if (opt_escape && strchr(templ, '\\')) {
    unescaped = templ;
    vexaUnescape(unescaped.data());
    unescaped.resize(strlen(unescaped.c_str()));
    templ = unescaped.c_str();
  }
  // With no arguments the template itself is the one argument. It is a copy, so
  // a "%s" that unescapes it never touches the text being walked.
  std::string self;
  const char *self_word = nullptr;
  if (argc <= 2) {
    self = templ;
    self_word = self.c_str();
  }
  FormatArgs args = argc > 2 ? FormatArgs{argv + 2, argc - 2} : FormatArgs{&self_word, 1};

  if (!surely_fits(strlen(templ), args)) {
    FormatArgs measured = args;
    int64_t most = 0;
    walk_template(
        templ, measured, [&most](const char *, size_t length) { most += static_cast<int64_t>(length); },
        [&most](const FormatSpec &spec, const char *word) {
          most += std::max(spec.width, 0) + std::max(spec.precision, 0) + static_cast<int64_t>(strlen(word)) +
                  kLongestNumber;
        });
    if (!vexaBlockFits(most)) throw std::bad_alloc();
  }
  return walk_template(
      templ, args, [&out](const char *text, size_t length) { out.append(text, length); },
      [&out](const FormatSpec &spec, const char *word) { append_conversion(out, spec, word); });
}

// format's words into out; VEXA_OK, or VEXA_ERROR after reporting a fault or
// refusing a text past the block limit.
int run_format(vexaInterp *interp, int32_t argc, char **argv, std::string &out) {
  try {
    if (format_words(argc, argv, out)) return VEXA_OK;
  } catch (const std::bad_alloc &) {
    out.clear();
    return vexaRefuseBlock(interp, argv[0]);
  } catch (const std::exception &) {
  }
  out.clear();
  report_exception(argv[0], "format string");
  return VEXA_ERROR;
}

// ---------------------------------------------------------------- scan

// The conversion characters that end a scan specifier.
const char kScanEnds[] = "%cdefgiosxnCSXbq";

// Integer sizes a scan specifier can name.
enum ScanLength { kLengthInt, kLengthChar, kLengthShort, kLengthWide };

// A scan specifier with its "*" removed.
struct ScanSpec {
  bool suppress = false;
  ScanLength length = kLengthInt;
  char conversion = 0;
  bool well_formed = false;  // "%", optional width digits and length, conversion
};

ScanSpec parse_scan_spec(std::string text) {
  ScanSpec spec;
  spec.suppress = scanStripSuppress(text.data()) != 0;
  text.resize(strlen(text.c_str()));
  spec.conversion = text.back();
  const char *p = text.c_str() + 1;
  while (vexaIsDigit(*p)) ++p;
  if (p[0] == 'h' && p[1] == 'h') {
    spec.length = kLengthChar;
    p += 2;
  } else if (p[0] == 'h') {
    spec.length = kLengthShort;
    ++p;
  } else if (p[0] == 'l' && p[1] == 'l') {
    spec.length = kLengthWide;
    p += 2;
  } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
    spec.length = kLengthWide;
    p += 3;
  } else if (p[0] == 'l') {
    ++p;
  }
  spec.well_formed = text.size() >= 2 && p == text.c_str() + text.size() - 1;
  return spec;
}

// What one conversion read: its value text and how far the input moves.
struct ScanRead {
  bool matched = false;
  std::string value;
  size_t advance = 0;
};

// The integer stored into a zeroed 32-bit slot of the specifier's size.
int32_t store_narrowed(uint32_t bits, ScanLength length) {
  if (length == kLengthChar) return static_cast<int32_t>(bits & 0xFFu);
  if (length == kLengthShort) return static_cast<int32_t>(bits & 0xFFFFu);
  return static_cast<int32_t>(bits);
}

size_t width_advance(const char *in, int32_t width) {
  return width > 0 ? strnlen(in, static_cast<size_t>(width)) : static_cast<size_t>(scanTokenLength(in));
}

// "x", "X", "o", "i": an optional sign, a "0x" prefix for "x" and "i", digits of
// the base ("i" takes a leading "0" as octal); the value wraps to 32 bits.
ScanRead read_scan_integer(const ScanSpec &spec, const char *in, int32_t width) {
  const size_t limit = width > 0 ? static_cast<size_t>(width) : SIZE_MAX;
  size_t pos = 0;
  bool negative = false;
  if (pos < limit && (in[0] == '+' || in[0] == '-')) {
    negative = in[0] == '-';
    ++pos;
  }
  int32_t base = spec.conversion == 'o' ? 8 : spec.conversion == 'i' ? 0 : 16;
  const bool hex_prefix = base != 8 && pos + 2 < limit && in[pos] == '0' && downcase_char(in[pos + 1]) == 'x' &&
                          hex_digit_value(static_cast<unsigned char>(in[pos + 2])) >= 0;
  if (hex_prefix) {
    pos += 2;
    base = 16;
  } else if (base == 0) {
    base = in[pos] == '0' ? 8 : 10;
  }
  uint32_t value = 0;
  size_t digits = 0;
  for (; pos < limit; ++pos, ++digits) {
    const int32_t digit = hex_digit_value(static_cast<unsigned char>(in[pos]));
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  ScanRead read;
  if (digits == 0) return read;
  if (negative) value = 0u - value;
  read.matched = true;
  read.value = std::to_string(store_narrowed(value, spec.length));
  read.advance = width_advance(in, width);
  return read;
}

// "b": up to 64 binary digits, printed unsigned.
ScanRead read_scan_binary(const char *in) {
  size_t count = 0;
  while (count < 64 && (in[count] == '0' || in[count] == '1')) ++count;
  ScanRead read;
  if (count == 0) return read;
  const std::string digits(in, count);
  read.matched = true;
  read.value = print_value("%" PRIu64, static_cast<uint64_t>(binary_text_to_int64(digits.c_str())));
  read.advance = count;
  return read;
}

// "c": the code of one character.
ScanRead read_scan_char(const char *in) {
  ScanRead read;
  if (!*in) return read;
  read.matched = true;
  read.value = std::to_string(static_cast<unsigned char>(*in));
  read.advance = 1;
  return read;
}

// "d": signs then digits, up to 64 characters, are collected; the field (cut to
// the width) must hold one optional sign and a digit. Printed with the width.
ScanRead read_scan_decimal(const ScanSpec &spec, const char *in, int32_t width) {
  size_t count = 0;
  while (count < 64 && (in[count] == '+' || in[count] == '-')) ++count;
  while (count < 64 && vexaIsDigit(in[count])) ++count;
  std::string field(in, count);
  if (width > 0 && field.size() > static_cast<size_t>(width)) field.resize(static_cast<size_t>(width));
  const size_t first_digit = !field.empty() && (field[0] == '+' || field[0] == '-') ? 1 : 0;
  ScanRead read;
  if (first_digit >= field.size() || !vexaIsDigit(field[first_digit])) return read;
  int64_t value = read_int64(field.c_str());
  if (spec.length == kLengthChar) value = static_cast<int8_t>(value);
  else if (spec.length == kLengthShort) value = static_cast<int16_t>(value);
  else if (spec.length == kLengthInt) value = static_cast<int32_t>(value);
  const std::string format = "%" + (width > 0 ? std::to_string(width) : std::string()) + PRId64;
  read.matched = true;
  read.value = print_value(format, value);
  read.advance = count;
  return read;
}

// "f", "g": a decimal number (cut to the width) as single precision. Without a
// width printed with its own letter; with width w as "%w.wf", cut to w characters
// when the point comes before position w.
ScanRead read_scan_real(const ScanSpec &spec, const char *in, int32_t width) {
  const std::string field(in, width > 0 ? strnlen(in, static_cast<size_t>(width)) : strlen(in));
  const char *end = nullptr;
  const double number = read_decimal(field.c_str(), &end);
  ScanRead read;
  if (end == field.c_str()) return read;
  // Beyond the single-precision range the value is an infinity, as the library stores it.
  const double value = std::fabs(number) > FLT_MAX ? std::copysign(INFINITY, number)
                                                   : static_cast<double>(static_cast<float>(number));
  std::string text;
  if (!std::isfinite(value)) {
    text = special_real_text(value);
  } else if (width > 0) {
    text = print_value("%" + std::to_string(width) + "." + std::to_string(width) + "f", value);
  } else {
    text = print_value(spec.conversion == 'g' ? std::string("%g") : std::string("%f"), value);
  }
  const size_t point = text.find('.');
  if (width > 0 && point != std::string::npos && point < static_cast<size_t>(width) &&
      text.size() > static_cast<size_t>(width))
    text.resize(static_cast<size_t>(width));
  read.matched = true;
  read.value = text;
  read.advance = static_cast<size_t>(scanTokenLength(in));
  return read;
}

// "s": a run of non-space characters, at most width of them.
ScanRead read_scan_string(const char *in, int32_t width) {
  size_t start = 0;
  while (in[start] && isspace(static_cast<unsigned char>(in[start]))) ++start;
  size_t end = start;
  while (in[end] && !isspace(static_cast<unsigned char>(in[end])) &&
         (width <= 0 || end - start < static_cast<size_t>(width)))
    ++end;
  ScanRead read;
  if (end == start) return read;
  read.matched = true;
  read.value.assign(in + start, end - start);
  read.advance = vexaIsBlank(*in) ? read.value.size() : static_cast<size_t>(scanTokenLength(in));
  return read;
}

ScanRead read_conversion(const ScanSpec &spec, const char *in, int32_t width) {
  switch (spec.conversion) {
    case 'b': return read_scan_binary(in);
    case 'c': return read_scan_char(in);
    case 'd': return read_scan_decimal(spec, in, width);
    case 'f':
    case 'g': return read_scan_real(spec, in, width);
    case 's': return read_scan_string(in, width);
    default: return read_scan_integer(spec, in, width);
  }
}

// Whether the specifier's width refuses the conversion.
bool width_refused(char conversion, int32_t width) {
  if (conversion == 'c') return width != 0;
  if (conversion == 'b') return false;
  return width < 0 || width > kMaxField;
}

struct ScanState {
  vexaInterp *interp;
  int32_t argc;
  char **argv;
  const char *in;
  int32_t conversions = 0;
  int32_t consumed = 0;
  int32_t next_var = 3;
};

// Stores a converted value. Sets done (with the value as the result) when no
// variable word is left; a failing store gives its status.
int store_scan_value(ScanState &scan, const std::string &value, bool &done) {
  if (scan.next_var >= scan.argc) {
    vexaSetResult(scan.interp, value.c_str(), static_cast<int32_t>(value.size()));
    done = true;
    return VEXA_OK;
  }
  if (set_var(scan.interp, scan.argv[scan.next_var++], value.c_str(), nullptr) != 0) return VEXA_ERROR;
  ++scan.conversions;
  return VEXA_OK;
}

// Runs one specifier (spec is its text); sets done when scanning ends with a value.
int scan_specifier(ScanState &scan, const std::string &spec_text, bool &done) {
  vexaInterp *interp = scan.interp;
  const char conversion = spec_text.back();
  if (conversion == '%' || conversion == 'q') return VEXA_OK;
  if (conversion == 'n') {
    if (parse_scan_spec(spec_text).suppress) return VEXA_OK;
    if (scan.next_var >= scan.argc) {  // counts even without a variable word
      ++scan.conversions;
      return VEXA_OK;
    }
    return store_scan_value(scan, std::to_string(scan.consumed), done);
  }
  if (!strchr("xXoibdcfgs", conversion)) return vexaReportErrorAt(interp, "scan: Unhandled specifier %%%c", conversion);
  if (conversion != 'c') {
    for (; vexaIsBlank(*scan.in); ++scan.in) ++scan.consumed;
    if (!*scan.in) return vexaReportErrorAt(interp, "%s: String exhausted at '%s'", scan.argv[0], spec_text.c_str());
  }
  const int32_t width = scanSpecWidth(spec_text.c_str());
  if (width_refused(conversion, width))
    return vexaReportErrorAt(interp, "%s: Invalid format specifier '%s'", scan.argv[0], spec_text.c_str());
  const ScanSpec spec = parse_scan_spec(spec_text);
  if (!spec.well_formed) return VEXA_OK;  // the library would match nothing
  const ScanRead read = read_conversion(spec, scan.in, width);
  if (!read.matched) return VEXA_OK;
  scan.in += read.advance;
  if (spec.suppress) return VEXA_OK;  // read and discarded, not counted
  return store_scan_value(scan, read.value, done);
}

int scan_words(vexaInterp *interp, int32_t argc, char **argv) {
  SOURCE_LINE();
  ScanState scan{interp, argc, argv, argv[1]};
  while (vexaIsBlank(*scan.in)) ++scan.in;
  const char *t = argv[2];
  while (*t) {
    if (*t != '%') {
      if (*t == *scan.in) ++scan.in;  // a mismatch is not an error
      ++t;
      ++scan.consumed;
      continue;
    }
    const int32_t length = scanSpecLength(t);
    const std::string spec_text(t, static_cast<size_t>(length));
    bool done = false;
    const int status = scan_specifier(scan, spec_text, done);
    if (status != VEXA_OK || done) return status;
    t += length;
  }
  const std::string count = std::to_string(scan.conversions);
  vexaSetResult(interp, count.c_str(), static_cast<int32_t>(count.size()));
  return VEXA_OK;
}

}  // namespace

int32_t scanSpecLength(const char *spec) {
  if (!spec || *spec != '%') return 0;
  const size_t before = strcspn(spec + 1, kScanEnds);
  return static_cast<int32_t>(spec[1 + before] ? before + 2 : before + 1);
}

int32_t scanSpecWidth(const char *spec) {
  if (!spec || *spec != '%') return 0;
  const char *p = spec + 1;
  if (*p == '*') ++p;
  if (*p == '-' || strchr(spec, '.')) return -1;
  int64_t width = 0;
  for (; vexaIsDigit(*p); ++p)
    if (width <= INT32_MAX) width = width * 10 + (*p - '0');
  return static_cast<int32_t>(width > INT32_MAX ? INT32_MAX : width);
}

int32_t scanTokenLength(const char *text) {
  if (!text) return 0;
  int32_t length = 0;
  while (text[length] && !vexaIsBlank(text[length])) ++length;
  return length;
}

int32_t scanStripSuppress(char *spec) {
  char *star = spec ? strchr(spec, '*') : nullptr;
  if (!star) return 0;
  memmove(star, star + 1, strlen(star + 1) + 1);
  return 1;
}

int vexaCommandFormat(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::string text;
  const int status = run_format(interp, argc, argv, text);
  if (status == VEXA_OK) vexaSetResult(interp, text.c_str(), static_cast<int32_t>(text.size()));
  return status;
}

int vexaCommandPrintf(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::string text;
  const int status = run_format(interp, argc, argv, text);
  if (status != VEXA_OK) return status;
  const int written = text.empty() ? 0 : static_cast<int>(strlen(text.c_str()));
  if (written > 0 && !SafeWriteFile(text.c_str())) return vexaWriteFailed(interp, argv[0], console_last_write_error());
  const std::string count = std::to_string(written);
  vexaSetResult(interp, count.c_str(), static_cast<int32_t>(count.size()));
  return VEXA_OK;
}

int vexaCommandScan(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  try {
    return scan_words(interp, argc, argv);
  } catch (const std::exception &) {
    report_exception("vexaCommandScan", nullptr);
    return VEXA_ERROR;
  }
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"format", vexaCommandFormat},
    {"printf", vexaCommandPrintf},
    {"scan", vexaCommandScan},
};

}  // namespace

const vexaBuiltinTable vexaFormatCommands = vexaTableOf(builtins);
