// The string command and its subcommands, the stand-alone case, trim, filter,
// match, slice and replacement commands, wide (UTF-16) values held in variables,
// MD5 digests, random texts, character ranges and path separators.
#include "commands/language/string_ensemble.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/language/lists.h"
#include "commands/language/number_commands.h"
#include "commands/language/string_commands.h"
#include "commands/system/option_commands.h"
#include "incw/dynamic_strings.h"
#include "incw/md5.h"
#include "incw/random.h"
#include "incw/size_limit.h"
#include "incw/splitters.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"
#include "incw/subcommands.h"
#include "incw/wildcard.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"

// Parses argument words into an operation on byte strings and leaves the answer in the
// interpreter's result. Calls to the string command go through a subcommand table, which pairs a
// word with a handler and a minimum word count; some rows forward to stand-alone commands, so both
// spellings share one implementation. A subject is either the word itself or, under "-var", the
// value of the variable it names, and several operations then write the edit back. Edits made
// directly in a variable's buffer must end with vexaPropagateLinks, or linked variables keep the
// old text.
static int vexaCommandMatch(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// Declared ahead, like the match command, because the subcommand table instantiates shifted<> with
// these functions well before their bodies appear.
static int vexaCommandSlice(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

namespace {

// Gives lengths in the 32-bit type that the bounds, positions and columns below are computed in,
// so signed results such as length - 1 = -1 for empty text work as expected.
int32_t length_of(const char *text) { return static_cast<int32_t>(strlen(text)); }

// Passes the size along with the pointer, so a zero byte inside the text, as a character range
// starting at code 0 produces, does not shorten the count handed over.
int set_text(vexaInterp *interp, const std::string &text) {
  return vexaStringSetPiece(interp, text.data(), static_cast<int64_t>(text.size()));
}

// Wrappers with the exact type char(char), so that mapped can take either one as a function
// pointer and string_change_case can choose between them at run time.
char lower_char(char c) { return downcase_char(c); }
char upper_char(char c) { return upcase_char(c); }

// ---- Values that hold bytes past a zero byte ----

// Stores count bytes (and a terminator) as var's value with count as its size.
void store_bytes(vexaVar *var, const char *bytes, int32_t count) {
  // A nonzero return means the value was not stored. It becomes an exception here so that callers
  // need no check of their own.
  if (vexaStoreBytes(var, bytes, count)) throw std::bad_alloc();
}

// The bytes var holds: over its stored byte count when they hold a zero byte,
// else its text, with the terminator counted when with_terminator is set.
std::string bytes_of(vexaVar *var, bool with_terminator) {
  const char *bytes = nullptr;
  // The stored count comes from the variable, not from strlen, because a wide value has zero bytes
  // in the middle: "A" as UTF-16 with its end mark is 41 00 00 00, count 4, while strlen sees 1.
  size_t count = static_cast<size_t>(vexaByteCount(var, &bytes));
  // When the count equals strlen there is no zero byte among the counted ones, so the byte just
  // after them is the terminator and may be read as one more byte. For the one-byte text "A" this
  // yields 41 00, which wide_units can then read as a complete unit.
  bool text = count == strlen(bytes);
  return std::string(bytes, count + (text && with_terminator ? 1 : 0));
}

// ---- The subject of a subcommand: a word or a plain variable's value ----

struct Subject {
  const char *text = "";
  vexaVar *var = nullptr;  // the plain variable when the value came from one
};

// The word, or with use_var the value of the plain variable it names (the word
// itself when it names none).
Subject subject_of(vexaInterp *interp, const char *word, bool use_var) {
  // The default is the literal word, so a name that finds no plain variable is quietly treated as
  // text and no error is raised. The stand-alone commands that take "-var" report a missing
  // variable instead.
  Subject subject;
  subject.text = word;
  if (!use_var) return subject;
  vexaVar *var = vexaGetVar(interp, word, -1);
  if (!vexaStringVarIsPlain(var)) return subject;
  // Comes before val is read, so the text pointer handed out refers to the value as it stands
  // after the preparation. The pointer aims into the variable's own buffer and is good only until
  // that value is replaced.
  vexaPrepareWrite(var);
  subject.var = var;
  // A variable without a value reads as empty text, so handlers need no null test on text. Code
  // that writes through var->val still has to test it, as string_trim does.
  subject.text = var->val ? var->val : "";
  return subject;
}

// Gives the edited text as the result, and to the subject's variable when there is one.
int finish_edit(vexaInterp *interp, const Subject &subject, const std::string &text) {
  // The edited text is a separate string, never a view into the variable, so replacing the value
  // here cannot disturb the bytes that set_text copies from afterwards.
  if (subject.var) vexaStringReplaceValue(subject.var, text.data(), static_cast<int64_t>(text.size()));
  return set_text(interp, text);
}

// Names both the command and the subcommand, so it needs argv as the string command received it,
// not the shifted array that forwarded commands get.
int invalid_argument(vexaInterp *interp, char **argv) {
  return vexaReportErrorAt(interp, "%s %s: Invalid argument", argv[0], argv[1]);
}

// Converts byte by byte on a copy. The length never changes and the source, which may be a
// variable's buffer or an argument word, stays untouched.
std::string mapped(const char *text, char (*convert)(char)) {
  std::string out(text);
  for (char &c : out) c = convert(c);
  return out;
}

// The part of the text left after removing set members from the chosen ends.
void trimmed_bounds(const char *text, const char *set, bool left, bool right, int32_t *start, int32_t *count) {
  // The range is half open, from begin up to but not including end. For "  ab " with a space in
  // the set and both sides chosen, begin stops at 2 and end at 4, giving start 2 and count 2.
  int32_t begin = 0, end = length_of(text);
  // The left end goes first and the right scan stops at begin, so text made up wholly of set
  // members ends with count 0, never a negative one. The begin < end tests also keep the
  // terminator away from strchr, which would report it as found in any set.
  if (left)
    while (begin < end && strchr(set, text[begin])) ++begin;
  if (right)
    while (end > begin && strchr(set, text[end - 1])) --end;
  *start = begin;
  *count = end - begin;
}

// A wide value: the UTF-16 units before the first zero unit (little-endian).
std::u16string wide_units(const std::string &bytes) {
  std::u16string units;
  // Takes two bytes at a time and needs both, so an odd byte at the end is ignored.
  for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
    // The casts to unsigned char are needed where char is signed: a low byte such as 0xE9 would
    // otherwise sign-extend and set all the high bits of the unit.
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                          (static_cast<unsigned char>(bytes[k + 1]) << 8));
    // The first zero unit ends the text, which is how the two-byte end mark written by
    // string_to_wchar is kept out of the units.
    if (!unit) break;
    units += unit;
  }
  return units;
}

// UTF-8 text to UTF-16 units; false for a malformed sequence.
bool utf8_to_units(const char *text, std::u16string *units) {
  // Decodes one code point per round, checks it, then appends one or two units. On failure the
  // units decoded so far remain in the output, so a caller must not use them after false.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    uint32_t code = *p;
    // The top bits of the lead byte tell how many continuation bytes follow. A stray continuation
    // byte such as 0x80 matches none of the patterns and gives -1.
    int extra = code < 0x80 ? 0 : (code & 0xE0) == 0xC0 ? 1 : (code & 0xF0) == 0xE0 ? 2 : (code & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return false;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for one extra byte, 0x0F for two
    // and 0x07 for three. For E2 82 AC the start is 2, then 0x82, then 0x20AC.
    if (extra) code &= 0x3Fu >> extra;
    ++p;
    for (int k = 0; k < extra; ++k, ++p) {
      // Also guards the end of the text: the terminator is not a continuation byte, so a sequence
      // cut short fails here and p never moves past the zero.
      if ((*p & 0xC0) != 0x80) return false;
      code = (code << 6) | (*p & 0x3Fu);
    }
    // The least code point that needs 0, 1, 2 or 3 extra bytes, indexed by extra. A smaller value
    // is an overlong form: C0 80 decodes to 0, below 0x80, and is refused.
    static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // The surrogate range is refused as well, since those values stand for halves of a pair in
    // UTF-16 and are not characters by themselves.
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      // Beyond 0xFFFF a pair is needed. For U+1F600 the rest is 0xF600: its upper ten bits 0x3D
      // give D83D and its lower ten 0x200 give DE00.
      code -= 0x10000;
      *units += static_cast<char16_t>(0xD800 + (code >> 10));
      *units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      *units += static_cast<char16_t>(code);
    }
  }
  return true;
}

// The variable of that exact name among the current frame's own variables.
vexaVar *frame_var(vexaInterp *interp, const char *name) {
  // Walks the frame's own list to decide whether the name exists there, and only then asks
  // vexaGetVar for the variable to work with. Without a call frame the list is empty and the
  // result is null.
  for (vexaVar *var = interp->callframe ? interp->callframe->vars : nullptr; var; var = var->next)
    if (var->name && strcmp(var->name, name) == 0) return vexaGetVar(interp, name, -1);
  return nullptr;
}

// ---- string subcommands ----

int string_to_wchar(vexaInterp *interp, char **argv) {
  const char *text = argv[2];
  // The second operand needs no "-var": a variable of that name in the current frame wins over the
  // literal word.
  if (vexaVar *source = frame_var(interp, argv[2])) text = source->val ? source->val : "";
  std::u16string units;
  // The conversion finishes before the target is looked up or created, so empty or malformed text
  // leaves no new variable behind. It also lets source and target be the same variable, because
  // the units no longer depend on the source's buffer.
  bool converted = *text && utf8_to_units(text, &units);
  vexaVar *target = nullptr;
  if (converted) {
    target = vexaGetVar(interp, argv[3], -1);
    // A missing target is created empty and looked up again, since the byte store needs the
    // variable itself.
    if (!target && set_var(interp, argv[3], "", nullptr) == 0) target = vexaGetVar(interp, argv[3], -1);
    if (target) vexaPrepareWrite(target);
  }
  // Catches a target that could not be created as well as one of another type, so a null target
  // has to fail the plain test.
  if (!converted || !vexaStringVarIsPlain(target))
    return vexaReportErrorAt(interp, "%s: %s getting string length", argv[1], "Error");
  std::string bytes;
  bytes.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) {
    // Low byte first, the order wide_units reads back.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  // The zero unit at the end is part of the stored size: "AB" becomes 41 00 42 00 00 00, six
  // bytes.
  bytes.append(2, '\0');
  store_bytes(target, bytes.data(), static_cast<int32_t>(bytes.size()));
  return VEXA_OK;
}

int string_trim(vexaInterp *interp, int32_t argc, char **argv, const Subject &subject, bool left, bool right) {
  // The default set depends on the sides: blank and TAB when both ends are trimmed, blank alone
  // for a single end. An empty set word counts as absent.
  const char *fallback = left && right ? " \t" : " ";
  const char *set = argc > 3 && *argv[3] ? argv[3] : fallback;
  // The subject's text would be "" here, but the code below writes through val itself, so a
  // variable without a value ends in an error first.
  if (subject.var && !subject.var->val) return VEXA_ERROR;
  int32_t start = 0, count = 0;
  trimmed_bounds(subject.text, set, left, right, &start, &count);
  if (subject.var) {
    if (start || count != length_of(subject.text)) {
      // The ranges overlap when start is above 0, hence memmove. The count leaves out the
      // terminator, which is why the next line sets it. Text that needs no trimming skips the
      // write and the link update.
      memmove(subject.var->val, subject.var->val + start, static_cast<size_t>(count));
      subject.var->val[count] = 0;
      vexaPropagateLinks(subject.var);
    }
    // Reads from the start of the buffer, because the kept part has been moved to the front.
    return vexaStringSetPiece(interp, subject.var->val, count);
  }
  return vexaStringSetPiece(interp, subject.text + start, count);
}

int string_totitle(vexaInterp *interp, char **argv, const Subject &subject) {
  // Empty text is an error here, whereas initcaps returns it unchanged.
  if (!*subject.text) return invalid_argument(interp, argv);
  std::string text = mapped(subject.text, lower_char);
  // Only the first character that is not blank is raised, so "  hELLO wORLD" becomes "  Hello
  // world". Text of blanks alone finds none and stays as it is.
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos) text[first] = upcase_char(text[first]);
  return finish_edit(interp, subject, text);
}

int string_initcaps(vexaInterp *interp, const Subject &subject) {
  // Lowering everything first leaves just the raising to the loop. A character is raised when
  // nothing, or something other than a letter or digit, stands before it: "o'neil 2nd" becomes
  // "O'Neil 2nd", where the n after the digit stays small.
  std::string text = mapped(subject.text, lower_char);
  for (size_t k = 0; k < text.size(); ++k)
    if (k == 0 || !isalnum(static_cast<unsigned char>(text[k - 1]))) text[k] = upcase_char(text[k]);
  return finish_edit(interp, subject, text);
}

int string_repeat(vexaInterp *interp, int32_t argc, char **argv) {
  // Repeats the first byte of the word, not the whole word: "ab" with count 3 and separator "-"
  // gives "a-a-a". An empty word or a count below 1 gives an empty result.
  char c = argv[2][0];
  int32_t count = argc > 3 ? read_long_word(argv[3]) : 1;
  if (count < 1 || !c) return vexaStringSetPiece(interp, "", 0);
  const char *separator = argc > 4 ? argv[4] : "";
  // The size is worked out in 64 bits and checked before the reserve, so a huge count is refused
  // and no attempt at the allocation is made. It allows one separator per character, one more than
  // the loop writes.
  if (!vexaBlockFits(count, 1 + static_cast<int64_t>(strlen(separator)))) return vexaRefuseBlock(interp, argv[0]);
  std::string out;
  out.reserve(static_cast<size_t>(count) * (1 + strlen(separator)));
  for (int32_t k = 0; k < count; ++k) {
    if (k) out += separator;
    out += c;
  }
  return set_text(interp, out);
}

int string_toarray(vexaInterp *interp, char **argv, const char *text) {
  const char *name = argv[3];
  // A variable of any type under this name stops the command, so the elements are never mixed into
  // something that exists.
  if (vexaGetVar(interp, name, -1))
    return vexaReportErrorAt(interp, "%s %s: Array '%s' exists", argv[0], argv[1], name);
  ListItems lines;
  lines.count = split_by_text(text, &lines.items, "\n", 1);
  if (lines.count <= 0) return VEXA_ERROR;
  char subscript[16];
  for (int32_t k = 0; k < lines.count; ++k) {
    // Subscripts are the decimal line numbers from "0" on; 16 bytes hold the longest 32-bit number
    // with its sign and terminator.
    snprintf(subscript, sizeof subscript, "%d", static_cast<int>(k));
    if (vexaArraySet(interp, name, subscript, lines.at(k), 0, 0, 0) != 0) {
      // On failure the result is the index that could not be stored. The elements before it stay
      // in the array, as nothing is rolled back.
      vexaSetIntResult(interp, k);
      return VEXA_ERROR;
    }
  }
  return vexaSetIntResult(interp, lines.count);
}

int string_replace(vexaInterp *interp, int32_t argc, char **argv, const char *text) {
  if (vexaStringHasWord(argc, argv, 2, "-glob"))
    return vexaReportError(interp, "%s %s: %s not implemented\r\n", argv[0], argv[1], argv[argc - 1]);
  // The search starts at the sixth word, so a search or replacement text that happens to read
  // "-noescape" is not taken for the option. Unescaping rewrites the two argument words
  // themselves.
  if (!vexaStringHasWord(argc, argv, 5, "-noescape")) {
    vexaUnescape(argv[3]);
    vexaUnescape(argv[4]);
  }
  // The replacement gets the address of a heap pointer because the text may change length and
  // move, so it works on a copy and neither the argument nor the variable is edited. The copy,
  // possibly at a new address by then, is freed once the result is set.
  char *copy = strdup(text);
  if (!copy) throw std::bad_alloc();
  replaces_all_dynamic(&copy, argv[3], argv[4]);
  vexaStringSetPiece(interp, copy, static_cast<int64_t>(strlen(copy)));
  free(copy);
  return VEXA_OK;
}

// Both ends are zero-based and inclusive: for "abcdef", 1 and 3 give three bytes, "bcd".
int string_range(vexaInterp *interp, char **argv, const char *text) {
  int32_t length = length_of(text);
  int32_t first = read_long_word(argv[3]);
  if (first < 0) return vexaReportErrorAt(interp, "%s: Invalid argument '%s'", argv[0], argv[3]);
  const char *word = argv[4];
  int32_t last;
  // Words are accepted in any letter case. "end" is resolved against the current length, so it
  // names the last byte.
  if (str_icmp(word, "end") == 0) {
    last = length - 1;
  } else if (str_nicmp(word, "end-", 4) == 0) {
    int32_t back = read_long_word(word + 4);
    last = back > length ? 0 : length - back;
  } else {
    last = read_long_word(word);
  }
  if (last < 0) return vexaReportErrorAt(interp, "%s: Invalid argument '%s'", argv[0], word);
  // An end past the text is cut back to the last byte, while a start past the text gives an empty
  // result, as does an end before the start.
  if (last > length - 1) last = length - 1;
  if (last < first || first >= length) return vexaStringSetPiece(interp, "", 0);
  return vexaStringSetPiece(interp, text + first, last - first + 1);
}

// The words of one call, and whether its last word past the row's minimum is
// "-var": the subject is then the value of the variable the third word names.
struct StringCall {
  vexaInterp *interp;
  int32_t argc;
  char **argv;
  bool use_var;
  // Looks the variable up anew at each call, so handlers that need both the text and the variable
  // keep one Subject and do not ask twice.
  Subject subject() const { return subject_of(interp, argv[2], use_var); }
};

// A handler may index argv up to its row's minimum without testing argc. Further words are
// optional and need a test, as string_repeat makes for its count and separator.
typedef int (*StringHandler)(const StringCall &c);

// Runs a stand-alone command on the words from the subcommand on.
template <vexaCmdFunc command>
int shifted(const StringCall &c) {
  return vexaRunFromSubcommand<command>(c.interp, c.argc, c.argv);
}

int string_length(const StringCall &c) {
  return vexaSetIntResult(c.interp, static_cast<int64_t>(strlen(c.subject().text)));
}

// tolower also takes "-var" before the name.
int string_change_case(const StringCall &c) {
  // Two table rows share this handler, so the direction comes from the subcommand word itself,
  // compared without case because the table matches it that way too.
  bool lower = str_icmp(c.argv[1], "tolower") == 0;
  // Needs a fourth word, so that "string tolower -var" on its own still lowers the literal text
  // "-var".
  bool var_first = lower && c.argc > 3 && strcmp(c.argv[2], "-var") == 0;
  Subject subject = subject_of(c.interp, c.argv[var_first ? 3 : 2], c.use_var || var_first);
  return finish_edit(c.interp, subject, mapped(subject.text, lower ? lower_char : upper_char));
}

int string_isempty(const StringCall &c) { return vexaSetIntResult(c.interp, *c.subject().text ? 0 : 1); }

// The sides are template arguments so that three table rows can point at plain functions of the
// common handler type.
template <bool left, bool right>
int string_trim_sides(const StringCall &c) {
  return string_trim(c.interp, c.argc, c.argv, c.subject(), left, right);
}

int string_totitle_call(const StringCall &c) { return string_totitle(c.interp, c.argv, c.subject()); }
int string_initcaps_call(const StringCall &c) { return string_initcaps(c.interp, c.subject()); }
int string_is_alpha(const StringCall &c) { return vexaSetIntResult(c.interp, is_all_alpha(c.subject().text)); }
int string_is_alnum(const StringCall &c) { return vexaSetIntResult(c.interp, is_all_alnum(c.subject().text)); }
int string_repeat_call(const StringCall &c) { return string_repeat(c.interp, c.argc, c.argv); }

int string_reverse(const StringCall &c) {
  Subject subject = c.subject();
  // Copied before it is reversed, so the edit can be written back over the buffer it was read
  // from. The reversal is by byte.
  std::string text(subject.text);
  return finish_edit(c.interp, subject, std::string(text.rbegin(), text.rend()));
}

int string_equal(const StringCall &c) {
  // The comparison is exact, with case. The fourth word is taken literally even under "-var",
  // which applies to the third word alone.
  return vexaSetIntResult(c.interp, strcmp(c.subject().text, c.argv[3]) == 0 ? 1 : 0);
}

int string_to_wchar_call(const StringCall &c) { return string_to_wchar(c.interp, c.argv); }

int string_index(const StringCall &c) {
  const char *text = c.subject().text;
  int32_t position = read_long_word(c.argv[3]);
  // Positions count from 0, so in "abc" position 2 is the last valid one and 3 is an error, not an
  // empty result.
  if (position < 0 || position >= length_of(text)) return invalid_argument(c.interp, c.argv);
  return vexaStringSetPiece(c.interp, text + position, 1);
}

int string_toarray_call(const StringCall &c) { return string_toarray(c.interp, c.argv, c.subject().text); }
int string_replace_call(const StringCall &c) { return string_replace(c.interp, c.argc, c.argv, c.subject().text); }
int string_range_call(const StringCall &c) { return string_range(c.interp, c.argv, c.subject().text); }

// Most subcommands need the subcommand and one more word. "length", the most
// used, is tried first.
const vexaSubcommand<StringHandler> kSubcommands[] = {
    {"length", string_length, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"tolower", string_change_case, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"toupper", string_change_case, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"isempty", string_isempty, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"trim", string_trim_sides<true, true>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"trimleft", string_trim_sides<true, false>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"trimright", string_trim_sides<false, true>, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"totitle", string_totitle_call, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"initcaps", string_initcaps_call, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"is_alpha", string_is_alpha, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"is_alnum", string_is_alnum, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"repeat", string_repeat_call, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"reverse", string_reverse, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"equal", string_equal, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"to_wchar", string_to_wchar_call, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"slice", shifted<vexaCommandSlice>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"index", string_index, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"left", shifted<vexaCommandLeft>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"mids", shifted<vexaCommandMids>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"match", shifted<vexaCommandMatch>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"right", shifted<vexaCommandRight>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"map", shifted<vexaCommandMap>, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"toarray", string_toarray_call, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"replace", string_replace_call, 5, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"range", string_range_call, 5, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

}  // namespace

// "string": subcommand ...
static int vexaCommandString(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  auto run = [=](const vexaSubcommand<StringHandler> &row) {
    // The option counts only past the row's minimum. "string equal a -var" has exactly the four
    // words equal needs, so it compares "a" with the text "-var"; a fifth word "-var" would make
    // "a" a variable name.
    bool use_var = argc > row.min_words && strcmp(argv[argc - 1], "-var") == 0;
    return row.handler(StringCall{interp, argc, argv, use_var});
  };
  // The dispatcher gets two callbacks: one runs the row it finds, the other turns a failed lookup
  // into an error message.
  return vexaDispatchSubcommand(kSubcommands, argv[1], argc, run, [=](vexaSubcommandLookup lookup) {
    // An unknown word short of five words is a wrong count too.
    if (lookup == VEXA_SUBCOMMAND_WRONG_COUNT || argc < 5) return vexaWrongArgs(interp, argc, argv);
    return vexaReportErrorAt(interp, "%s %s: Unhandled command", argv[0], argv[1]);
  });
}

// ---- Case, length and trimming ----

// "tolower", "toupper": text
static int vexaCommandToLower(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Handles the literal word only; words after it are ignored.
  return set_text(interp, mapped(argv[1], lower_char));
}

static int vexaCommandToUpper(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  return set_text(interp, mapped(argv[1], upper_char));
}

// "len": text
static int vexaCommandLen(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Counts bytes up to the terminator, so a character of several UTF-8 bytes counts more than
  // once.
  return vexaSetIntResult(interp, static_cast<int64_t>(strlen(argv[1])));
}

// "trim": text ?chars? ?-var?
static int vexaCommandTrim(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The default set here takes in line ends as well, which the string trim subcommand leaves
  // alone.
  const char *set = argc > 2 && *argv[2] ? argv[2] : "\t\n\r ";
  int32_t start = 0, count = 0;
  if (!vexaStringHasWord(argc, argv, 2, "-var")) {
    trimmed_bounds(argv[1], set, true, true, &start, &count);
    return vexaStringSetPiece(interp, argv[1] + start, count);
  }
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  // A missing variable is an error in this command, with no fallback to the word as text.
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  vexaPrepareWrite(var);
  if (!var->val) return VEXA_ERROR;
  trimmed_bounds(var->val, set, true, true, &start, &count);
  // The same in-place move as in string_trim: shift the kept part to the front, terminate it, tell
  // the links. An unchanged value skips all three.
  if (start || count != length_of(var->val)) {
    memmove(var->val, var->val + start, static_cast<size_t>(count));
    var->val[count] = 0;
    vexaPropagateLinks(var);
  }
  return vexaStringSetPiece(interp, var->val, count);
}

namespace {

int report_missing_var(vexaInterp *interp, char **argv) {
  return vexaReportErrorAt(interp, "%s: %s not found", argv[0], argv[1]);
}

bool same_bytes(const char *a, const char *b, size_t n, bool nocase) {
  // With n = 0 both comparisons count as equal, so an empty prefix or suffix always matches and
  // the callers leave the value alone.
  return nocase ? str_nicmp(a, b, n) == 0 : memcmp(a, b, n) == 0;
}

}  // namespace

// "trimprefix", "trimsuffix": var text ?-nocase?
static int vexaCommandTrimPrefix(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var) return report_missing_var(interp, argv);
  // Done before val is measured, since the lengths and the move below apply to the buffer as it is
  // afterwards.
  vexaPrepareWrite(var);
  if (!var->val) return vexaSetIntResult(interp, 0);
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  size_t length = strlen(var->val), n = strlen(argv[2]);
  // The length test has to come first: with a longer prefix the comparison would run past the end
  // of the value.
  if (n > length || !same_bytes(var->val, argv[2], n, nocase)) return vexaSetIntResult(interp, 0);
  if (n) {
    // Moves length - n + 1 bytes so the terminator travels with the text. "foobar" without "foo"
    // moves four bytes, leaves "bar" and returns 3, the number of bytes removed.
    memmove(var->val, var->val + n, length - n + 1);
    vexaPropagateLinks(var);
  }
  return vexaSetIntResult(interp, static_cast<int64_t>(n));
}

static int vexaCommandTrimSuffix(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var) return report_missing_var(interp, argv);
  vexaPrepareWrite(var);
  if (!var->val) return vexaSetIntResult(interp, 0);
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  size_t length = strlen(var->val), n = strlen(argv[2]);
  // Since n and length are unsigned, length - n would wrap around for a longer suffix; testing n >
  // length first keeps the pointer inside the value.
  if (n > length || !same_bytes(var->val + length - n, argv[2], n, nocase)) return vexaSetIntResult(interp, 0);
  if (n) {
    // Cutting at the end needs no move, just a new terminator.
    var->val[length - n] = 0;
    vexaPropagateLinks(var);
  }
  // Returns the length that remains, not the number of bytes removed: "report.txt" without ".txt"
  // gives 10 - 4 = 6.
  return vexaSetIntResult(interp, static_cast<int64_t>(length - n));
}

// ---- Filter, match and character replacement ----

// "filter": text set ?-exclude? ?-var? ?-nocase?
static int vexaCommandFilter(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool exclude = vexaStringHasWord(argc, argv, 3, "-exclude");
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  const char *text = argv[1];
  if (vexaStringHasWord(argc, argv, 3, "-var")) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
    // The variable is only read. The filtered text goes to the result and the variable keeps its
    // value.
    text = var->val ? var->val : "";
  }
  std::string out;
  // Comparing membership with exclude covers both modes: "a1b2" with the digits as the set gives
  // "12", and "ab" with "-exclude".
  for (const char *p = text; *p; ++p)
    if (vexaStringInSet(argv[2], *p, nocase) != exclude) out += *p;
  return set_text(interp, out);
}

// "match": ?-nocase? pattern text
static int vexaCommandMatch(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool nocase = false;
  int32_t k = 1;
  // Leading words that start with "-" are taken as options, known or not, so the pattern is the
  // first word without one. The text after it may start with "-".
  for (; k < argc && argv[k][0] == '-'; ++k)
    if (strcmp(argv[k], "-nocase") == 0) nocase = true;
  if (k + 1 >= argc) return vexaWrongArgs(interp, argc, argv);
  const char *pattern = argv[k], *text = argv[k + 1];
  // The option is accepted behind the text too, and the search starts past the text so that
  // neither operand can be mistaken for it.
  if (vexaStringHasWord(argc, argv, k + 2, "-nocase")) nocase = true;
  // The matcher takes the text before the pattern, the reverse of the order on the command line.
  return vexaSetIntResult(interp, wildcard_match(text, pattern, nocase ? 1 : 0));
}

namespace {

int32_t count_members(const char *text, const char *set) {
  int32_t count = 0;
  // The loop ends at the terminator before strchr sees it; strchr would otherwise count it as a
  // member.
  for (const char *p = text; *p; ++p)
    if (strchr(set, *p)) ++count;
  return count;
}

int element_error(vexaInterp *interp, char **argv) {
  // Puts "0" in the result before the error is reported, matching the count of zero replacements.
  vexaSetResult(interp, "0", 0);
  return vexaReportErrorAt(interp, "%s: Error processing array element '%s'", argv[0], argv[1]);
}

}  // namespace

// "replacechar": name from to ?-mask?
static int vexaCommandReplaceChar(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  bool mask = argc > 4 && strcmp(argv[4], "-mask") == 0;
  // Without "-mask" only the first character of the word is replaced, so the set is cut down to
  // one. An empty word gives an empty set, which matches nothing.
  char single[2] = {argv[2][0], 0};
  const char *set = mask ? argv[2] : single;
  char to = argv[3][0];
  const char *name = argv[1];
  const char *open = strchr(name, '(');
  if (open) {
    // Looks for the last closing parenthesis, so a subscript may contain one: "a(x)y)" has the
    // subscript "x)y". An empty subscript is refused.
    const char *close = strrchr(open, ')');
    if (!close || close == open + 1) return element_error(interp, argv);
    std::string array(name, static_cast<size_t>(open - name));
    std::string subscript(open + 1, static_cast<size_t>(close - open - 1));
    char *value = nullptr;
    if (!vexaArrayGet(interp, array.c_str(), subscript.c_str(), &value, 0) || !value)
      return element_error(interp, argv);
    // Counted before the replacement, since afterwards the members are gone and cannot be counted.
    int32_t count = count_members(value, set);
    // The element's stored text is edited where it lies; it never grows.
    replace_set_chars(value, set, to);
    if (count) {
      // The element has been changed behind the array's back, so the array variable, not the
      // element, is what gets its links updated.
      if (vexaVar *var = vexaGetVar(interp, array.c_str(), -1)) vexaPropagateLinks(var);
    }
    return vexaSetIntResult(interp, count);
  }
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return vexaReportErrorAt(interp, "%s: '%s' not found", argv[0], name);
  vexaPrepareWrite(var);
  // This branch edits val as text, so a variable of another type is turned away before that.
  if (!vexaStringVarIsPlain(var)) return vexaReportErrorAt(interp, "%s: Variable '%s' is not a string", argv[0], name);
  if (!var->val) return vexaSetIntResult(interp, 0);
  int32_t count = count_members(var->val, set);
  if (count) {
    replace_set_chars(var->val, set, to);
    vexaPropagateLinks(var);
  }
  return vexaSetIntResult(interp, count);
}

// ---- Columns ----

namespace {

// Adds a field: trailing spaces removed when trim is set, "{}" when empty,
// braces when it holds a blank or TAB; one space after it.
void add_field(std::string &out, std::string field, bool trim) {
  if (trim) {
    // Removes blanks but not TABs. A field of blanks alone has no last other character and is
    // erased whole, so it comes out as "{}" and still holds its place in the list.
    size_t end = field.find_last_not_of(' ');
    field.erase(end == std::string::npos ? 0 : end + 1);
  }
  if (field.empty())
    out += "{}";
  else if (field.find_first_of(" \t") != std::string::npos)
    out += "{" + field + "}";
  else
    out += field;
  // The space follows the last field too; the caller strips it at the end.
  out += ' ';
}

}  // namespace

// "slice": text stop ?stop ...?
static int vexaCommandSlice(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::vector<int32_t> stops;
  for (int32_t k = 2; k < argc; ++k) {
    int32_t stop = read_long_word(argv[k]);
    // Stops may not go down, because the scan moves through them once per line with a single index
    // and could never return to a smaller column.
    if (!stops.empty() && stop < stops.back())
      return vexaReportErrorAt(interp, "%s: stop value %li out of sequence", argv[0], static_cast<long>(stop));
    stops.push_back(stop);
  }
  // Without stops there are no columns, and the text is returned uncut.
  if (stops.empty()) return vexaStringSetPiece(interp, argv[1], length_of(argv[1]));
  std::string out, field;
  // The scan keeps three things in step: the column in the current line, the index of the next
  // stop and the field collected so far. "ab    cd" with stops 2, 4 and 8 gives "ab {} cd":
  // columns 3 and 4 hold blanks alone, so the second field is empty.
  int32_t column = 0;
  size_t next = 0;
  for (const char *p = argv[1]; *p; ++p) {
    char c = *p;
    // A line end closes a field still open and restarts columns and stops, so the same layout
    // applies to the next line. The fields of all lines join one list.
    if (c == '\n') {
      if (!field.empty()) add_field(out, field, true);
      field.clear();
      column = 0;
      next = 0;
      continue;
    }
    ++column;
    if (c == '\r') continue;
    // Leading blanks are not stored, though they have already been counted as columns, so a stop
    // keeps its position in the line.
    if (!(field.empty() && (c == ' ' || c == '\t'))) field += c;
    if (next < stops.size() && column == stops[next]) {
      add_field(out, field, true);
      field.clear();
      ++next;
    }
  }
  if (next < stops.size() && !field.empty()) add_field(out, field, false);
  // Takes off the separator after the last field. A field that itself ends in a blank is
  // protected, because add_field has put it in braces.
  size_t end = out.find_last_not_of(' ');
  out.erase(end == std::string::npos ? 0 : end + 1);
  return set_text(interp, out);
}

// ---- MD5 ----

// "md5": text ?-var?
static int vexaCommandMd5(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Room for 32 hexadecimal digits and the terminator.
  char digest[33];
  if (!vexaStringHasWord(argc, argv, 2, "-var")) {
    md5_hex_of_buffer(digest, argv[1], strlen(argv[1]));
    return vexaStringSetPiece(interp, digest, 32);
  }
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  // Hashes the stored byte count, so a value with zero bytes is covered in full. The terminator is
  // left out, which makes a plain text in a variable give the same digest as the same text given
  // as a word.
  std::string bytes = bytes_of(var, false);
  md5_hex_of_buffer(digest, bytes.data(), bytes.size());
  return vexaStringSetPiece(interp, digest, 32);
}

int vexaCommandMd5File(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // Unescaping happens in the argument word itself, and only when the option is on.
  if (opt_escape) vexaUnescape(argv[1]);
  char digest[33];
  // A file that cannot be hashed gives the result "0" without an error message.
  if (!md5_hex_of_file(argv[1], digest)) return vexaStringSetPiece(interp, "0", 1);
  return vexaStringSetPiece(interp, digest, 32);
}

// ---- Random texts ----

// "randomstr": length ?class? ?-var name? ?-nocomplain?
static int vexaCommandRandomStr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t length = read_long_word(argv[1]);
  // The class word is optional: a third word starting with "-" is an option, and class 0 applies.
  // Larger numbers are capped at 16 on the next line.
  int32_t char_class = argc > 2 && argv[2][0] != '-' ? read_long_word(argv[2]) : 0;
  if (char_class > 16) char_class = 16;
  const char *name = nullptr;
  // Stops one word short of the end so that the name after "-var" exists. If the option is
  // repeated, the last name wins.
  for (int32_t k = 2; k + 1 < argc; ++k)
    if (strcmp(argv[k], "-var") == 0) name = argv[k + 1];
  if (!vexaBlockFits(length)) return vexaRefuseBlock(interp, argv[0]);
  // One byte more than the length is provided for the generator and cut off again afterwards. A
  // negative length is treated as 0 here and gives empty text.
  std::string bytes(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  random_text(bytes.data(), length, char_class, 1);
  bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
  if (!name) return set_text(interp, bytes);
  // An existing variable is left alone unless "-nocomplain" is given.
  if (vexaGetVar(interp, name, -1) && !vexaStringHasWord(argc, argv, 2, "-nocomplain"))
    return vexaReportErrorAt(interp, "%s: Variable '%s' exists", argv[0], name);
  vexaVar *var = set_var(interp, name, "", nullptr) == 0 ? vexaGetVar(interp, name, -1) : nullptr;
  if (var) vexaPrepareWrite(var);
  // Also reached with null when the variable could not be set, so null has to fail the plain test
  // here too.
  if (!vexaStringVarIsPlain(var)) {
    vexaSetResult(interp, "0", 0);
    return vexaReportErrorAt(interp, "%s: Failed to set '%s'", argv[0], name);
  }
  // Stored with its size, so the length does not depend on where the first zero byte falls. The
  // result is then 1, and the text is found only in the variable.
  store_bytes(var, bytes.data(), static_cast<int32_t>(bytes.size()));
  return vexaSetIntResult(interp, 1);
}

// ---- Character ranges ----

// "range": spec ?spec ...? ?-separator sep?
static int vexaCommandRange(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *separator = "";
  int32_t specs = argc;
  // The option is recognized as the last two words alone, and only when at least one spec is left
  // in front of it.
  if (argc >= 4 && strcmp(argv[argc - 2], "-separator") == 0) {
    separator = argv[argc - 1];
    specs = argc - 2;
  }
  std::string out;
  // The separator follows every character, the last one included: "a-c" with "," gives "a,b,c,".
  auto add = [&out, separator](int32_t code) {
    out += static_cast<char>(code);
    out += separator;
  };
  for (int32_t k = 1; k < specs; ++k) {
    ListItems items;
    // One argument may hold several specs with blanks between them, so "a-c x-z" in one word works
    // like two words.
    items.count = split_strtok(argv[k], &items.items, " ");
    for (int32_t i = 0; i < items.count; ++i) {
      const char *item = items.at(i);
      // A dash in second place means characters, even digits: "5-9" gives the text "56789", not
      // codes 5 to 9. With nothing after the dash the range runs up to 255.
      if (item[0] && item[1] == '-') {
        int32_t from = static_cast<unsigned char>(item[0]);
        int32_t to = item[2] ? static_cast<unsigned char>(item[2]) : 255;
        int32_t step = from <= to ? 1 : -1;
        // The test sits after the add so that both ends are included and the loop works in either
        // direction: "e-a" gives "edcba".
        for (int32_t code = from;; code += step) {
          add(code);
          if (code == to) break;
        }
      } else if (const char *dash = strchr(item, '-')) {
        // A dash further in means decimal codes: "65-67" gives "ABC". Both ends are brought into 0
        // to 255, and a range that goes down adds nothing, unlike the character form. An item
        // without a dash is skipped.
        int32_t from = read_long_word(item), to = read_long_word(dash + 1);
        from = from < 0 ? 0 : from > 255 ? 255 : from;
        to = to < 0 ? 0 : to > 255 ? 255 : to;
        for (int32_t code = from; code <= to; ++code) add(code);
      }
    }
  }
  return set_text(interp, out);
}

// ---- Path separators ----

// "addslash": text ?-var? ?-unix?
static int vexaCommandAddSlash(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool use_var = vexaStringHasWord(argc, argv, 2, "-var");
  bool unix_style = vexaStringHasWord(argc, argv, 2, "-unix");
  for (int32_t k = 2; k + 1 < argc; ++k)
    if (strcmp(argv[k], "-separator") == 0) unix_style = true;
  std::string text = argv[1];
  if (use_var) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    // A missing variable is created and its text taken as empty, so the command then stores a lone
    // separator in it.
    if (!var && set_var(interp, argv[1], "", nullptr)) throw std::bad_alloc();
    text = var && var->val ? var->val : "";
  }
  // Either kind of slash at the end is enough, whatever style was asked for, so a second run
  // changes nothing. Empty text becomes just the separator.
  if (text.empty() || (text.back() != '\\' && text.back() != '/')) text += unix_style ? '/' : '\\';
  if (use_var && set_var(interp, argv[1], text.c_str(), nullptr)) return VEXA_ERROR;
  return set_text(interp, text);
}

// ---- Wide text ----

// "wchar_length", "wchar_to_string": var
static int vexaCommandWcharLength(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var || !var->val) return vexaReportErrorAt(interp, "%s: '%s' not found", argv[0], argv[1]);
  // Counts UTF-16 units, so a character beyond U+FFFF counts as 2. The terminator is asked for so
  // that a value of one byte, whose high zero byte is the terminator, still counts as one unit.
  return vexaSetIntResult(interp, static_cast<int64_t>(wide_units(bytes_of(var, true)).size()));
}

static int vexaCommandWcharToString(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Looks among the current frame's own variables only, a narrower search than the vexaGetVar
  // lookup used for the length.
  vexaVar *var = frame_var(interp, argv[1]);
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  if (!var->val) return VEXA_ERROR;
  std::u16string units = wide_units(bytes_of(var, true));
  // A value without a single unit before its zero unit is an error, not an empty result.
  if (units.empty()) return VEXA_ERROR;
  // The converted text is a heap block owned here: it is copied into the result and then freed.
  char *text = wide_to_ansi(units.c_str());
  if (!text) throw std::bad_alloc();
  vexaStringSetPiece(interp, text, static_cast<int64_t>(strlen(text)));
  free(text);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

// Words bound to their functions for registration. "match" and "slice" also appear in the
// subcommand table, so a change to either function shows under both spellings.
const vexaBuiltin builtins[] = {
    {"addslash", vexaCommandAddSlash},
    {"filter", vexaCommandFilter},
    {"len", vexaCommandLen},
    {"match", vexaCommandMatch},
    {"md5", vexaCommandMd5},
    {"md5_file", vexaCommandMd5File},
    {"randomstr", vexaCommandRandomStr},
    {"range", vexaCommandRange},
    {"replacechar", vexaCommandReplaceChar},
    {"slice", vexaCommandSlice},
    {"string", vexaCommandString},
    {"tolower", vexaCommandToLower},
    {"toupper", vexaCommandToUpper},
    {"trim", vexaCommandTrim},
    {"trimprefix", vexaCommandTrimPrefix},
    {"trimsuffix", vexaCommandTrimSuffix},
    {"wchar_length", vexaCommandWcharLength},
    {"wchar_to_string", vexaCommandWcharToString},
};

}  // namespace

// Makes the array in the unnamed namespace reachable from outside, wrapped in the table type used
// for registration.
const vexaBuiltinTable vexaStringEnsembleCommands = vexaTableOf(builtins);
