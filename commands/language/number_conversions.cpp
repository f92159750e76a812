// Number conversions: radix and byte texts, bit reversal, digit groups, IPv4
// addresses and date numbers, the random-number commands, cuts, rounding and
// vulgar fractions of reals, type casts, Fibonacci numbers, booleans, character
// codes, packed digits and enumerated constants.
#include "commands/language/number_conversions.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/language/number_commands.h"
#include "incw/calendar.h"
#include "incw/char_class.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/radix.h"
#include "incw/random.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {


// Turns the argument texts of the conversion words into numbers, bytes or dates and leaves the
// answer as a text result in the interpreter. A handler typically checks argc, reads its operands
// through the shared readers, computes in a fixed width and then sets the result. Words that share
// a handler are told apart by argv[0], so the table at the end and the tests inside those handlers
// have to agree. Texts that a helper allocates are freed by the handler once the result has been
// set from them. The one variable kept here between calls is last_rndseq.
int64_t low32_signed(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The radix input of inttooct, inttobin and inttohex: "0x"/"&h" hexadecimal,
// "0b"/"&b" binary and "0o" (exact case) octal keep their low 32 bits,
// sign-extended; anything else is a 64-bit decimal.
int64_t read_radix_input(const char *text) {
  // Lowering the second character lets "0X" and "&H" match too; the test on first keeps an empty
  // text from being read past its terminator.
  char first = text[0], second = first ? downcase_char(text[1]) : 0;
  // The cut comes after the full read, so "0xFFFFFFFF" gives -1 and "0x100000001" gives 1.
  if ((first == '0' && second == 'x') || (first == '&' && second == 'h')) return low32_signed(hex_text_to_int64(text));
  if ((first == '0' || first == '&') && second == 'b') return low32_signed(binary_text_to_int64(text));
  if (first == '0' && text[1] == 'o') return low32_signed(octal_text_to_int64(text));
  return read_int64(text);
}

// A base word must be 2 to 16; reports otherwise. VEXA_OK or the error status.
int check_base(vexaInterp *interp, const char *word, const char *base_text, int32_t *base) {
  *base = read_long_word(base_text);
  // *base has been written even when the word is refused, so callers must look at the status
  // before they use it.
  if (*base >= 2 && *base <= 16) return VEXA_OK;
  return vexaReportErrorAt(interp, "%s: Base 2 to 16 only allowed", word);
}

}  // namespace

// ---- Radix and byte-text conversions ----

// "inttooct": value
static int vexaCommandIntToOct(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // argc counts the command word itself, so 2 means exactly one argument.
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  char *text = int64_to_octal_text(read_radix_input(argv[1]), 1);
  // A null text is taken as a failed allocation and leaves by exception, not by a status.
  if (!text) throw std::bad_alloc();
  vexaSetResult(interp, text, 0);
  // The result has to be set before this point, because the text it was made from is released
  // here.
  free(text);
  return VEXA_OK;
}

// "inttobin": value ?-full? ?-noprefix?
static int vexaCommandIntToBin(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Room for 64 binary digits and the terminator.
  char digits[65];
  int64_to_binary_text(read_radix_input(argv[1]), digits, 64);
  const char *start = digits;
  // Without -full the leading zeros are skipped, so 5 prints as "0b101"; with it the 64 digits
  // stay as they are.
  if (!vexaHasWord(argc, argv, 2, "-full")) {
    while (*start == '0') ++start;
    if (!*start) --start;  // 0 keeps one digit
  }
  std::string text = vexaHasWord(argc, argv, 2, "-noprefix") ? "" : "0b";
  return vexaSetTextResult(interp, text + start);
}

// "inttohex": value ?-noprefix? ?-full?
static int vexaCommandIntToHex(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The unsigned view makes a negative number print as its two's complement bits. Since the reader
  // sign-extends prefixed input, "0xFFFFFFFF" comes out as sixteen f digits, the same as -1.
  uint64_t value = static_cast<uint64_t>(read_radix_input(argv[1]));
  const char *prefix = vexaHasWord(argc, argv, 2, "-noprefix") ? "" : "0x";
  char text[40];
  // -full pads with zeros to 16 digits, so 255 gives "0x00000000000000ff" instead of "0xff".
  if (vexaHasWord(argc, argv, 2, "-full"))
    snprintf(text, sizeof text, "%s%016" PRIx64, prefix, value);
  else
    snprintf(text, sizeof text, "%s%" PRIx64, prefix, value);
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// "bintoint": binary-text
static int vexaCommandBinToInt(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  // The prefix is dropped here in either case; text[1] may be read because text[0] is known not to
  // be the terminator.
  if (text[0] == '0' && downcase_char(text[1]) == 'b') text += 2;
  // The unsigned setter keeps a pattern with bit 63 set positive: 64 ones print as
  // 18446744073709551615, not -1.
  return vexaSetUnsignedResult(interp, static_cast<uint64_t>(binary_text_to_int64(text)));
}

// "octtoint": octal-text
static int vexaCommandOctToInt(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetIntResult(interp, octal_text_to_int64(argv[1]));
}

// "hextoint": hex-text
static int vexaCommandHexToInt(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int64_t value = hex_text_to_int64(argv[1]);
  // A value that reads as negative, that is with bit 63 set, is answered with 0.
  return vexaSetIntResult(interp, value < 0 ? 0 : value);
}

// "convbase": text base
static int vexaCommandConvBase(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  int32_t base = 0;
  int status = check_base(interp, argv[0], argv[2], &base);
  // check_base has already reported the error, so its status is only passed up.
  if (status != VEXA_OK) return status;
  return vexaSetIntResult(interp, base_text_to_int64(argv[1], base));
}

// "baseconv": number base ?-ucase?
static int vexaCommandBaseConv(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int32_t base = 0;
  int status = check_base(interp, argv[0], argv[2], &base);
  if (status != VEXA_OK) return status;
  char *text = int64_to_base_text(read_int64(argv[1]), base, 0);
  // Null and empty both count as failure, and no message is set here; free accepts the null case.
  if (!text || !*text) {
    free(text);
    return VEXA_ERROR;
  }
  // The digits are lowered in place unless -ucase is given, so 255 in base 16 prints as "ff". The
  // search starts at 3 because words 1 and 2 are the operands.
  if (!vexaHasWord(argc, argv, 3, "-ucase"))
    for (char *c = text; *c; ++c) *c = downcase_char(*c);
  vexaSetResult(interp, text, 0);
  free(text);
  return VEXA_OK;
}

// "tohex": text ?length?
static int vexaCommandToHex(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  int64_t length = static_cast<int64_t>(strlen(text));
  // The length can only shorten the text: for "abc", 2 takes two bytes, 10 is clipped to three and
  // a negative count becomes 0.
  if (argc > 2) length = std::min<int64_t>(std::max<int32_t>(0, read_long_word(argv[2])), length);
  // Zero bytes end here with VEXA_OK, before any result is set.
  if (length == 0) return VEXA_OK;
  // Two digits for each byte and one terminator, so three bytes need 7 characters.
  std::vector<char> hex(static_cast<size_t>(length) * 2 + 1);
  bytes_to_hex_text(reinterpret_cast<const uint8_t *>(text), static_cast<int32_t>(length), hex.data(),
                    static_cast<int32_t>(hex.size()));
  vexaSetResult(interp, hex.data(), 0);
  return VEXA_OK;
}

// "fromhex": hex-text
static int vexaCommandFromHex(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  if (text[0] == '0' && downcase_char(text[1]) == 'x') text += 2;
  size_t length = strlen(text);
  // Measured after the prefix is gone: "0x4" has a single digit left and fails, without a message.
  if (length < 2) return VEXA_ERROR;
  // An odd digit count rounds up and one more zero byte follows as the terminator: 5 digits need 3
  // bytes, so 4 are reserved. The zero fill matters, because the result below is read as a
  // zero-ended text.
  std::vector<uint8_t> bytes((length + 1) / 2 + 1, 0);
  hex_text_to_bytes(text, bytes.data(), static_cast<int32_t>(bytes.size()));
  // The bytes up to the first zero byte.
  vexaSetResult(interp, reinterpret_cast<const char *>(bytes.data()), 0);
  return VEXA_OK;
}

// "bit": invert value ?-8? ?-16? ?-32? ?-64?
static int vexaCommandBit(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // "invert" is the only operation known; another word fails without a message.
  if (strcmp(argv[1], "invert") != 0) return VEXA_ERROR;
  int64_t value = 0;
  int status = vexaReadPrefixed(interp, argv[0], argv[2], &value);
  if (status != VEXA_OK) return status;
  int32_t width = 64;
  // The loop does not stop at a match, so the last width word wins; words it does not know are
  // ignored and the width stays at 64.
  for (int32_t k = 3; k < argc; ++k) {
    if (strcmp(argv[k], "-8") == 0) width = 8;
    if (strcmp(argv[k], "-16") == 0) width = 16;
    if (strcmp(argv[k], "-32") == 0) width = 32;
    if (strcmp(argv[k], "-64") == 0) width = 64;
  }
  uint64_t bits = static_cast<uint64_t>(value);
  uint32_t low = static_cast<uint32_t>(bits);
  // Bits are mirrored inside the chosen width, so 1 becomes 128 with -8 and 32768 with -16. The
  // results are set as unsigned because at 64 bits the same 1 becomes 9223372036854775808.
  switch (width) {
    case 8:
      return vexaSetUnsignedResult(interp, reverse_bits8(low));
    case 16:
      return vexaSetUnsignedResult(interp, reverse_bits16(low));
    case 32:
      return vexaSetUnsignedResult(interp, reverse_bits32(low));
    default:
      return vexaSetUnsignedResult(interp, reverse_bits64(bits));
  }
}

// ---- Grouping, addresses and dates ----

// "comma": number ?separator? ?-round n?
static int vexaCommandComma(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t decimals = 2;
  // The bound k + 1 < argc guarantees a word after "-round". A count that is not numeric leaves
  // the earlier value in place, and a negative one becomes 0.
  for (int32_t k = 2; k + 1 < argc; ++k)
    if (strcmp(argv[k], "-round") == 0 && is_numeric_text(argv[k + 1]))
      decimals = std::max<int32_t>(0, read_long_word(argv[k + 1]));
  // An empty separator word keeps the default: a zero byte would cut the text.
  char separator = ',';
  // Only the first character of the word is used, and "-round" in this position is an option, not
  // a separator.
  if (argc > 2 && strcmp(argv[2], "-round") != 0 && argv[2][0]) separator = argv[2][0];
  char buffer[kDigitGroupsSize];
  const char *grouped = format_digit_groups(argv[1], buffer, decimals, separator, 3);
  // The result is set while buffer is still in scope, since grouped may point into it; null gives
  // an empty text.
  vexaSetResult(interp, grouped ? grouped : "", 0);
  return VEXA_OK;
}

// "ip_to_long": dotted-address
static int vexaCommandIpToLong(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The unsigned setter keeps values with the top bit set from printing as negative.
  return vexaSetUnsignedResult(interp, text_to_ip(argv[1]));
}

// "long_to_ip": number
static int vexaCommandLongToIp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  char text[16];
  // The number is read in 64 bits and then cut to 32, so 4294967295 and -1 name the same address.
  vexaSetResult(interp, ip_to_text(text, static_cast<uint32_t>(read_int64(argv[1]))), 0);
  return VEXA_OK;
}

// "iso_to_double": date-text
static int vexaCommandIsoToDouble(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  double day_number = date_text_to_day_number(argv[1]);
  // kInvalidDayNumber is a marker, not a result of arithmetic, so it can be compared exactly; this
  // must come before the value is formatted.
  if (day_number == kInvalidDayNumber) return vexaReportErrorAt(interp, "%s: Invalid date '%s'", argv[0], argv[1]);
  return vexaSetTextResult(interp, format_fixed(day_number, 6));
}

// "double_to_ctime": day-number
static int vexaCommandDoubleToCtime(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return vexaSetIntResult(interp, day_number_to_time_t_local(read_decimal(argv[1])));
}

// "ctime_to_double": seconds
static int vexaCommandCtimeToDouble(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // The seconds are read as a decimal, so a fractional part reaches the conversion.
  return vexaSetDecimalResult(interp, time_t_to_day_number(read_decimal(argv[1])));
}

// ---- Random numbers ----

namespace {

// Reads both bounds of rnd and rnd64 as prefixed integers. VEXA_OK or 1.
int read_bounds(vexaInterp *interp, char **argv, int64_t *low, int64_t *high) {
  int status = vexaReadPrefixed(interp, argv[0], argv[1], low);
  // The second bound is read only after the first succeeded, so at most one error is reported. The
  // callers have made sure that argv[1] and argv[2] exist.
  if (status == VEXA_OK) status = vexaReadPrefixed(interp, argv[0], argv[2], high);
  return status;
}

// The absolute value of the low 32 bits, wrapping as the 32-bit abs does.
int32_t abs_low32(int64_t value) {
  // Widening to 64 bits makes the negation defined for -2147483648. It becomes 2147483648, and the
  // casts below turn that back into -2147483648, so this one input stays negative.
  int64_t low = static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int32_t>(static_cast<uint32_t>(low < 0 ? -low : low));
}

// A uniform number in [0, span] from two MT19937 words per draw.
uint64_t mt_random_span64(uint64_t span) {
  uint64_t count = span + 1;  // span is below 2^63, so this never wraps
  // limit is a multiple of count, and draws at or above it are thrown away, since they would
  // favour the low remainders. On a small scale, with a largest draw of 10 and a count of 4, limit
  // is 8: draws 0 to 7 hit each remainder twice, and 8 to 10 are drawn again.
  uint64_t limit = UINT64_MAX - UINT64_MAX % count;
  for (;;) {
    // The word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    uint64_t draw = (static_cast<uint64_t>(mt_next()) << 32) | mt_next();
    // As count is at most 2^63, limit is at least 2^63, so at least half of the draws are accepted
    // and the loop ends quickly.
    if (draw < limit) return draw % count;
  }
}

// It starts at 0, so a very first draw of 0 already counts as a repeat and is drawn again.
int32_t last_rndseq = 0;  // the previous rndseq result, process-wide

// A negative bound stands for the largest value, not for 0: "-5" gives 2147483647.
int32_t rndseq_bound(const char *text) {
  int32_t bound = read_long_word(text);
  return (bound < 0 || bound >= INT32_MAX) ? INT32_MAX : bound;
}

}  // namespace

// "srand": ?seed?
static int vexaCommandSrand(vexaInterp *, int32_t argc, char **argv, void *) {
  // Without an argument the seed is 0, not a changing value such as the time. A negative seed
  // wraps into the unsigned range, -1 giving 4294967295.
  seed_c_rand(argc > 1 ? static_cast<uint32_t>(read_long_word(argv[1])) : 0);
  return VEXA_OK;
}

// "rnd": low high
static int vexaCommandRnd(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  int64_t low = 0, high = 0;
  int status = read_bounds(interp, argv, &low, &high);
  if (status != VEXA_OK) return status;
  // Signs and high bits are dropped first, so bounds of -1 and -6 work as 1 and 6, and 4294967297
  // works as 1.
  return vexaSetIntResult(interp, mt_random_range(abs_low32(low), abs_low32(high)));
}

// "rnd64": low high
static int vexaCommandRnd64(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  int64_t low = 0, high = 0;
  int status = read_bounds(interp, argv, &low, &high);
  if (status != VEXA_OK) return status;
  low = abs_int64(low);
  high = abs_int64(high);
  // The order is settled only after the signs are gone: -10 and 5 become 10 and 5, then 5 and 10.
  // The unsigned span below relies on high not being less than low.
  if (low > high) swap_int64(&low, &high);
  // low is not above high by now, so testing high alone covers both casts to 32 bits.
  if (high <= INT32_MAX)
    return vexaSetIntResult(interp, mt_random_range(static_cast<int32_t>(low), static_cast<int32_t>(high)));
  // Wider bounds draw a whole 64-bit number inside them.
  return vexaSetIntResult(interp, low + static_cast<int64_t>(mt_random_span64(static_cast<uint64_t>(high - low))));
}

// "rndseq": low high
static int vexaCommandRndSeq(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  int32_t low = rndseq_bound(argv[1]), high = rndseq_bound(argv[2]);
  int32_t value = mt_random_range(low, high);
  // Draws again while the value equals the previous result. The cap of 1000 ends the loop when the
  // range holds a single value, and then the repeat is returned.
  for (int32_t retry = 0; value == last_rndseq && retry < 1000; ++retry) value = mt_random_range(low, high);
  last_rndseq = value;
  return vexaSetIntResult(interp, value);
}

// ---- Real numbers ----

// "fmod": x y
static int vexaCommandFMod(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // Negative operands are raised to 0 before anything else, so -7 and 3 give 0.000000, and a
  // divisor of -3 is reported as a division by zero.
  double x = std::max(0.0, read_decimal(argv[1])), y = std::max(0.0, read_decimal(argv[2]));
  if (y == 0) return vexaReportErrorAt(interp, "%s: Division by zero", argv[0]);
  return vexaSetTextResult(interp, format_fixed(std::fmod(x, y), 6));
}

// "fpart": x ?places?
static int vexaCommandFPart(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t places = 10;
  // Staying within 1 to 10 places also guarantees a decimal point in the text, which ends the
  // zero-skipping loop below.
  if (argc > 2) places = std::min<int32_t>(10, std::max<int32_t>(1, read_long_word(argv[2])));
  double whole = 0;
  // modf keeps the sign of x, so -3.25 with 2 places gives the text "-0.25".
  std::string text = format_fixed(std::modf(read_decimal(argv[1]), &whole), places);
  size_t start = 0;
  // Sign, leading zeros and point are removed in exactly this order, which turns "-0.25" into
  // "25".
  if (text[start] == '-') ++start;
  while (text[start] == '0') ++start;
  // Zeros after the point are digits of the answer and stay: 3.05 with 2 places gives "05".
  if (text[start] == '.') ++start;
  return vexaSetTextResult(interp, text.substr(start));
}

// "fraction", "integral": x
static int vexaCommandFraction(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // Both parts carry the sign of x: -2.75 splits into -2 and -0.75.
  double whole = 0, fraction = std::modf(read_decimal(argv[1]), &whole);
  if (strcmp(argv[0], "integral") == 0) return vexaSetTextResult(interp, format_fixed(whole, 0));
  return vexaSetDecimalResult(interp, fraction);
}

// "round": x ?places?
static int vexaCommandRound(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // A negative count rounds to whole numbers and prints none (a negative
  // precision has no format); the count is the rounding routine's 16 bits.
  int32_t places = argc > 2 ? std::min<int32_t>(INT16_MAX, std::max<int32_t>(0, read_long_word(argv[2]))) : 0;
  // The cast loses nothing, as places was held between 0 and INT16_MAX.
  double value = round_places(read_decimal(argv[1]), static_cast<int16_t>(places));
  // Printing with the same count pads short values, so 2.5 with 3 places gives "2.500".
  return vexaSetTextResult(interp, format_fixed(value, places));
}

// "trunc": number places
static int vexaCommandTrunc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  // The check comes first because the rest works on the characters alone; nothing is converted or
  // rounded.
  if (!is_numeric_text(text) && !is_integer_text(text))
    return vexaReportErrorAt(interp, "%s: Expected real number. Got %s", argv[0], text);
  const char *point = strchr(text, '.');
  if (!point) {
    vexaSetResult(interp, text, 0);
    return VEXA_OK;
  }
  size_t places = static_cast<size_t>(std::max<int32_t>(0, read_long_word(argv[2])));
  // Keeps everything up to the point, the point itself and the wanted places, but never more than
  // the text has. "3.14159" with 2 places keeps 1 + 1 + 2 = 4 characters, "3.14"; with 0 places
  // the point still stays, "3.".
  size_t keep = std::min(strlen(text), static_cast<size_t>(point - text) + 1 + places);
  // The third argument is a length here, while 0 elsewhere means the whole text. keep is at least
  // 1, so the two cannot be confused.
  vexaSetResult(interp, text, static_cast<int32_t>(keep));
  return VEXA_OK;
}

// "vfract": x ?places? ?-float?
static int vexaCommandVFract(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool as_float = false;
  int32_t places = 6;
  // Options come in any order: a word other than -float is a count of places, held between 1 and
  // 15, and the last count wins.
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-float") == 0) {
      as_float = true;
    } else {
      int32_t count = read_long_word(argv[k]);
      places = count < 1 ? 1 : (count > 14 ? 15 : count);
    }
  }
  std::string copy = argv[1];
  // For a text made only of signs the search finds nothing and returns npos; min turns that into
  // the size, and the copy becomes empty.
  copy.erase(0, std::min(copy.size(), copy.find_first_not_of("-+")));
  while (!copy.empty() && copy.back() == '0') copy.pop_back();
  // whole only satisfies modf and must not be used: cutting trailing zeros may have changed it, as
  // "100" becomes "1", while the fraction is unaffected.
  double whole = 0;
  double fraction =
      round_places(std::fabs(std::modf(read_decimal(copy.c_str()), &whole)), static_cast<int16_t>(places));
  // The negated test also catches a value that is not a number. The upper test catches rounding
  // up, as 0.9999999 does at 6 places.
  if (!(fraction > 0) || fraction >= 1) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  // For each denominator only the numerator nearest fraction * d can give an
  // exact quotient; its neighbours are tried too, lowest first.
  for (int32_t d = 2; d <= 10000; ++d) {
    int32_t nearest = static_cast<int32_t>(std::lround(fraction * d));
    for (int32_t n = std::max(1, nearest - 1); n <= std::min(d - 1, nearest + 1); ++n) {
      // The match is exact, not approximate, so 0.333333 is not answered with 1/3.
      if (static_cast<double>(n) / d != fraction) continue;
      char text[48];
      snprintf(text, sizeof text, as_float ? "%" PRId32 ".0/%" PRId32 ".0" : "%" PRId32 "/%" PRId32, n, d);
      vexaSetResult(interp, text, 0);
      return VEXA_OK;
    }
  }
  // With no match up to 10000 the argument goes back as it was given, with the sign and zeros that
  // the copy lost.
  vexaSetResult(interp, argv[1], 0);
  return VEXA_OK;
}

// ---- Type casts ----

namespace {

// kLong and kULong mean 32 bits whatever the platform's long is; kSigned and kUnsigned keep all
// 64.
enum class Cast { kChar, kUChar, kShort, kUShort, kLong, kULong, kSigned, kUnsigned, kReal };

struct CastWord {
  const char *word;
  Cast cast;
};

// Several words may lead to one cast. "int" keeps 64 bits, so 4294967296 passes unchanged, while
// "long" cuts it to 0.
const CastWord cast_words[] = {
    {"char", Cast::kChar},     {"uchar", Cast::kUChar},       {"short", Cast::kShort},   {"ushort", Cast::kUShort},
    {"long", Cast::kLong},     {"ulong", Cast::kULong},       {"int", Cast::kSigned},    {"wide", Cast::kSigned},
    {"signed", Cast::kSigned}, {"unsigned", Cast::kUnsigned}, {"uint", Cast::kUnsigned}, {"float", Cast::kReal},
    {"double", Cast::kReal},
};

}  // namespace

// "char", "uchar", "short", "ushort", "long", "ulong", "int", "wide", "signed",
// "unsigned", "uint", "float", "double": value
static int vexaCommandCType(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Stands when no word in the list matches, as under another command name.
  Cast cast = Cast::kSigned;
  for (const CastWord &entry : cast_words)
    if (str_icmp(argv[0], entry.word) == 0) cast = entry.cast;
  const char *text = argv[1];
  int64_t value = 0;
  // Every cast goes through this integer read first, the real ones too, so a text refused here
  // fails for them as well.
  int status = vexaReadPrefixed(interp, argv[0], text, &value);
  if (status != VEXA_OK) return status;
  // The '-' replaces the terminator because strchr finds a searched-for zero byte at the end of
  // the set; without it a lone "0" would count as having a prefix.
  bool radix = (text[0] == '0' || text[0] == '&') && strchr("xXbBoOhH", text[1] ? text[1] : '-') != nullptr;
  // A real cast uses the integer already read when there is a prefix or no point, so "0x10" gives
  // 16; only texts such as "2.5" are read as decimals.
  bool integer = radix || !strchr(text, '.');
  char out[32];
  // Narrow casts keep the low bits and reinterpret them: 200 as char gives -56, 300 as uchar gives
  // 44 and 40000 as short gives -25536.
  switch (cast) {
    case Cast::kChar:
      snprintf(out, sizeof out, "%i", static_cast<int>(static_cast<int8_t>(value)));
      break;
    case Cast::kUChar:
      snprintf(out, sizeof out, "%i", static_cast<int>(static_cast<uint8_t>(value)));
      break;
    case Cast::kShort:
      snprintf(out, sizeof out, "%i", static_cast<int>(static_cast<int16_t>(value)));
      break;
    case Cast::kUShort:
      snprintf(out, sizeof out, "%i", static_cast<int>(static_cast<uint16_t>(value)));
      break;
    case Cast::kLong:
      snprintf(out, sizeof out, "%" PRId32, static_cast<int32_t>(value));
      break;
    case Cast::kULong:
      snprintf(out, sizeof out, "%" PRIu32, static_cast<uint32_t>(value));
      break;
    case Cast::kSigned:
      snprintf(out, sizeof out, "%" PRId64, value);
      break;
    case Cast::kUnsigned:
      snprintf(out, sizeof out, "%" PRIu64, static_cast<uint64_t>(value));
      break;
    case Cast::kReal:
      // Returns on its own, because out has not been filled on this path.
      return vexaSetDecimalResult(interp, integer ? static_cast<double>(value) : read_decimal(text));
  }
  vexaSetResult(interp, out, 0);
  return VEXA_OK;
}

// ---- Characters, booleans and other small commands ----

// "asc": text
static int vexaCommandAsc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // Read as unsigned so that bytes above 127 give 128 to 255 and not negative codes.
  const unsigned char *text = reinterpret_cast<const unsigned char *>(argv[1]);
  // One leading backslash is skipped, so "\A" gives 65; a backslash alone gives 0, the
  // terminator's code.
  unsigned code = text[0] == '\\' ? text[1] : text[0];
  char out[8];
  snprintf(out, sizeof out, "%u", code);
  vexaSetResult(interp, out, 0);
  return VEXA_OK;
}

// "chr": code ?offset?
static int vexaCommandChr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  int64_t code = 0;
  char prefix = text[0] == '0' ? downcase_char(text[1]) : 0;
  if (prefix == 'x')
    code = hex_text_to_int32(text);
  else if (prefix == 'b')
    code = binary_text_to_int64(text);
  else if (prefix == 'o')
    code = octal_text_to_int64(text);
  else
    code = read_long_word(text);
  // Only the low 8 bits of the offset count, so 257 adds 1 and -1 adds 255.
  if (argc == 3) code += read_long_word(argv[2]) & 0xFF;
  // Only the upper end is checked; a negative code is cut to its low byte below, -1 giving byte
  // 255.
  if (code > 255) return vexaReportErrorAt(interp, "%s: Overflow in '%s'", "chr", text);
  char out[2] = {static_cast<char>(static_cast<uint8_t>(code)), 0};
  vexaSetResult(interp, out, 0);
  return VEXA_OK;
}

// "fib": n
static int vexaCommandFib(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t n = read_long_word(argv[1]);
  // F(94) is 19740274219868223167, above the largest unsigned 64-bit number 18446744073709551615.
  if (n >= 94) return vexaReportErrorAt(interp, "%s: %" PRId32 " Overflow", argv[0], n);
  // Unsigned, so that F(93), the largest that fits, prints as itself.
  return vexaSetUnsignedResult(interp, fib_iterative(n < 0 ? 0 : n));
}

// "bool", "sbool", "true", "false": ?value?
static int vexaCommandBool(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // sbool is settled first because its answers are -1 and 0 and it needs an argument, unlike the
  // other three words.
  if (str_icmp(argv[0], "sbool") == 0) {
    if (argc < 2) return vexaWrongArgs(interp, argc, argv);
    vexaSetResult(interp, read_int64(argv[1]) != 0 ? "-1" : "0", 0);
    return VEXA_OK;
  }
  // Without an argument the command word itself is tested, which is how "true" alone answers 1 and
  // "false" alone answers 0.
  const char *tested = argc > 1 ? argv[1] : argv[0];
  const char *answer = nullptr;
  // The two words answer with digits and numbers answer with words: "bool true" gives 1, "bool 5"
  // gives true.
  if (str_icmp(tested, "true") == 0)
    answer = "1";
  else if (str_icmp(tested, "false") == 0)
    answer = "0";
  else if (argc < 2)
    answer = "false";
  else
    answer = read_int64(argv[1]) != 0 ? "true" : "false";
  vexaSetResult(interp, answer, 0);
  return VEXA_OK;
}

// "mkn", "cvn": text
static int vexaCommandCvnMkn(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // One handler serves both directions; the returned text is owned here and freed after the result
  // is set.
  char *text = strcmp(argv[0], "mkn") == 0 ? pack_digits(argv[1], 0) : unpack_digits(argv[1], 0);
  vexaSetResult(interp, text ? text : "", 0);
  free(text);
  return VEXA_OK;
}

// ---- enum ----

namespace {

// The fixed "%s" keeps percent signs in a name or expression from being read as a format.
int report_enum(vexaInterp *interp, const std::string &text) { return vexaReportErrorAt(interp, "%s", text.c_str()); }

}  // namespace

// "enum": name ?= value? name ... ?-nocomplain?
static int vexaCommandEnum(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool complain = true;
  int32_t last = argc;
  // The option is recognised only as the last word, and lowering last keeps it out of the names.
  if (strcmp(argv[argc - 1], "-nocomplain") == 0) {
    complain = false;
    --last;
  }
  // The words are joined and split again, so a list given as one braced word reads like separate
  // words.
  std::string joined;
  for (int32_t k = 1; k < last; ++k) {
    if (k > 1) joined += ' ';
    joined += argv[k];
  }
  char **items = nullptr;
  int32_t count = TclTokenised3(joined.c_str(), &items, 0, nullptr);
  // Frees the tokens on every way out below, error returns included.
  struct Release {
    char ***slot;
    int32_t count;
    ~Release() { free_string_array(slot, count); }
  } release{&items, count};
  auto item = [&](int32_t k) -> const char * { return items[k] ? items[k] : ""; };

  // value is what the next name without its own expression gets; made counts the constants created
  // by this call.
  int32_t value = 0, made = 0;
  for (int32_t k = 0; k < count; ++k) {
    const char *name = item(k);
    // An assignment needs both "=" and a word after it, hence the test on k + 2.
    bool assigned = k + 2 < count && strcmp(item(k + 1), "=") == 0;
    if (vexaGetVar(interp, name, -1)) {
      // Constants created earlier in the same call remain when it stops here.
      if (complain) return report_enum(interp, std::string("enum: Const ") + name + " already defined");
      // Steps over "=" and its expression, which would otherwise be taken for names. A skipped
      // name does not move value on.
      if (assigned) k += 2;
      continue;
    }
    std::string constant;
    if (assigned) {
      const char *expression = item(k + 2);
      int status = vexaEval(interp, expression, 0, 0, nullptr);
      if (status != VEXA_OK || !is_integer_text(vexaResultText(interp)))
        return report_enum(interp, std::string("enum: Syntax error ") + name + " = " + expression);
      // Copied at once, because the interpreter's result text may change with the calls that
      // follow.
      constant = vexaResultText(interp);
      value = read_long_word(constant.c_str());
      // Lands on the expression; the loop's own step then reaches the next name.
      k += 2;
    } else {
      char text[16];
      snprintf(text, sizeof text, "%" PRId32, value);
      constant = text;
    }
    if (vexaCreateConst(interp, name, constant.c_str(), 0, 0) != 0) return VEXA_ERROR;
    // Counts on from the last constant, so "A = 5 B" gives B the value 6. The unsigned addition
    // makes 2147483647 wrap to -2147483648 without signed overflow.
    value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1);
    ++made;
  }
  char out[16];
  snprintf(out, sizeof out, "%" PRId32, made);
  vexaSetResult(interp, out, 0);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

// A word added for a shared handler must also be known to that handler: a new cast word missing
// from cast_words would act as a signed 64-bit cast.
const vexaBuiltin builtins[] = {
    {"asc", vexaCommandAsc},
    {"baseconv", vexaCommandBaseConv},
    {"bintoint", vexaCommandBinToInt},
    {"bit", vexaCommandBit},
    {"bool", vexaCommandBool},
    {"char", vexaCommandCType},
    {"chr", vexaCommandChr},
    {"comma", vexaCommandComma},
    {"convbase", vexaCommandConvBase},
    {"ctime_to_double", vexaCommandCtimeToDouble},
    {"cvn", vexaCommandCvnMkn},
    {"double", vexaCommandCType},
    {"double_to_ctime", vexaCommandDoubleToCtime},
    {"enum", vexaCommandEnum},
    {"false", vexaCommandBool},
    {"fib", vexaCommandFib},
    {"float", vexaCommandCType},
    {"fmod", vexaCommandFMod},
    {"fpart", vexaCommandFPart},
    {"fraction", vexaCommandFraction},
    {"fromhex", vexaCommandFromHex},
    {"hextoint", vexaCommandHexToInt},
    {"int", vexaCommandCType},
    {"integral", vexaCommandFraction},
    {"inttobin", vexaCommandIntToBin},
    {"inttohex", vexaCommandIntToHex},
    {"inttooct", vexaCommandIntToOct},
    {"ip_to_long", vexaCommandIpToLong},
    {"iso_to_double", vexaCommandIsoToDouble},
    {"long", vexaCommandCType},
    {"long_to_ip", vexaCommandLongToIp},
    {"mkn", vexaCommandCvnMkn},
    {"octtoint", vexaCommandOctToInt},
    {"rnd", vexaCommandRnd},
    {"rnd64", vexaCommandRnd64},
    {"rndseq", vexaCommandRndSeq},
    {"round", vexaCommandRound},
    {"sbool", vexaCommandBool},
    {"short", vexaCommandCType},
    {"signed", vexaCommandCType},
    {"srand", vexaCommandSrand},
    {"tohex", vexaCommandToHex},
    {"true", vexaCommandBool},
    {"trunc", vexaCommandTrunc},
    {"uchar", vexaCommandCType},
    {"uint", vexaCommandCType},
    {"ulong", vexaCommandCType},
    {"unsigned", vexaCommandCType},
    {"ushort", vexaCommandCType},
    {"vfract", vexaCommandVFract},
    {"wide", vexaCommandCType},
};

}  // namespace

// builtins has static storage, so a table that refers to its rows stays valid for the whole run.
const vexaBuiltinTable vexaNumberConversionCommands = vexaTableOf(builtins);
