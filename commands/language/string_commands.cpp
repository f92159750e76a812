// String commands: searches answering positions and counts, cuts that answer a
// piece of a text, edits that overwrite a variable's value in place, splitters
// into arrays and lists, and the hard and word wrapper.
#include "commands/language/string_commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/lists.h"
#include "commands/language/number_commands.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/splitters.h"
#include "incw/string_search.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/list_cache.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "incw/size_limit.h"

// ---- Shared helpers ----

bool vexaStringVarIsPlain(const vexaVar *var) { return var && var->type == VAR_AUTO; }

// Returns the report's status, so callers can return this call directly.
int vexaStringReportNotFound(vexaInterp *interp, const char *command, const char *name) {
  return vexaReportErrorAt(interp, "%s: Variable '%s' not found", command, name);
}

// Sets the result to count bytes of text. Zero cannot be passed on as a length, since
// vexaSetResult is given 0 for whole texts; an empty piece therefore goes as "".
int vexaStringSetPiece(vexaInterp *interp, const char *text, int64_t count) {
  if (!text || count <= 0) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  // Stops a count that the cast to int32_t below would change.
  if (count >= INT32_MAX) throw std::bad_alloc();
  vexaSetResult(interp, text, static_cast<int32_t>(count));
  return VEXA_OK;
}

bool vexaStringInSet(const char *set, char c, bool nocase) {
  // strchr also finds the terminator of the set, so without this test a NUL would count as a
  // member and loops over a text could run past its end.
  if (!c) return false;
  if (!nocase) return strchr(set, c) != nullptr;
  char folded = downcase_char(c);
  for (const char *p = set; *p; ++p)
    if (downcase_char(*p) == folded) return true;
  return false;
}

// from lets callers skip their operands, so that a text that happens to read "-nocase" is not
// taken for an option.
bool vexaStringHasWord(int32_t argc, char **argv, int32_t from, const char *word) {
  for (int32_t k = from; k < argc; ++k)
    if (strcmp(argv[k], word) == 0) return true;
  return false;
}

// Copies before it frees, because text may point into the old value. Links are updated last, when
// the new block is in place. The type is not looked at: callers check it and call vexaPrepareWrite
// first.
void vexaStringReplaceValue(vexaVar *var, const char *text, int64_t count) {
  if (count < 0) count = 0;
  char *copy = static_cast<char *>(malloc(static_cast<size_t>(count) + 1));
  if (!copy) throw std::bad_alloc();
  if (count) memcpy(copy, text, static_cast<size_t>(count));
  copy[count] = 0;
  free(var->val);
  var->val = copy;
  vexaPropagateLinks(var);
}

namespace {

// A missing variable and one without a value both read as an empty text, so callers that must tell
// them apart test the pointer themselves.
const char *value_of(const vexaVar *var) { return var && var->val ? var->val : ""; }

int32_t length_of(const char *text) { return static_cast<int32_t>(strlen(text)); }

// The variable a command edits in place, readied for the write; none when missing.
vexaVar *editable_var(vexaInterp *interp, const char *name) {
  // The write is prepared before the caller looks at var->val, so the pointer and length it then
  // reads are those it will edit.
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (var) vexaPrepareWrite(var);
  return var;
}

// The value of var after an in-place edit of its own bytes is passed on.
void edited_in_place(vexaVar *var) { vexaPropagateLinks(var); }

}  // namespace

// ---- Search commands ----

// "instr": text sub ?start? ?-nocase?
static int vexaCommandInstr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = false;
  int32_t start = 1;
  for (int32_t k = 3; k < argc; ++k) {
    if (strcmp(argv[k], "-nocase") == 0)
      nocase = true;
    else
      start = read_long_word(argv[k]);
  }
  if (start < 1) start = 1;
  const char *text = argv[1];
  // Keeps the pointer below inside the text; an empty text ends here too, since 0 >= 0.
  if (start - 1 >= length_of(text)) return vexaSetIntResult(interp, 0);
  const char *from = text + start - 1;
  return vexaSetIntResult(interp, nocase ? stripos(from, argv[2]) : strpos(from, argv[2]));
}

// "strchr": text char ?-nocase?
static int vexaCommandStrchr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  // Just the first character of the word is searched for.
  char c = argv[2][0];
  return vexaSetIntResult(interp, nocase ? chripos(argv[1], c) : chrpos(argv[1], c));
}

// "strstr", "rinstr", "strstrr": text sub ?-nocase? ?-var?
static int vexaCommandStrstr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (argc < 3) return vexaSetIntResult(interp, 0);
  bool nocase = false, use_var = false;
  if (argc > 3) {
    nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
    use_var = vexaStringHasWord(argc, argv, 3, "-var");
  }
  const char *text = argv[1];
  const char *sub = argv[2];
  std::string text_copy;
  if (use_var) {
    vexaVar *text_var = vexaGetVar(interp, argv[1], -1);
    if (!text_var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
    // A copy: looking up the second name may refresh (replace) the first value.
    text_copy = vexaStringVarIsPlain(text_var) ? value_of(text_var) : "";
    vexaVar *sub_var = vexaGetVar(interp, argv[2], -1);
    if (!sub_var) return vexaStringReportNotFound(interp, argv[0], argv[2]);
    // No copy is needed here, since no further lookup follows before the search.
    sub = vexaStringVarIsPlain(sub_var) ? value_of(sub_var) : "";
    text = text_copy.c_str();
  }
  // Every word but "strstr" searches for the last match, so a new alias in the table would search
  // backwards too.
  bool last = strcmp(argv[0], "strstr") != 0;
  int32_t position = last ? (nocase ? strripos(text, sub) : strrpos(text, sub))
                          : (nocase ? stripos(text, sub) : strpos(text, sub));
  return vexaSetIntResult(interp, position);
}

// "charcount": text set ?-nocase?
static int vexaCommandCharcount(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // The option is recognised as the fourth word alone, not further on.
  bool nocase = argc > 3 && strcmp(argv[3], "-nocase") == 0;
  return vexaSetIntResult(interp, nocase ? count_set_chars_nocase(argv[1], argv[2])
                                          : count_set_chars_escaped(argv[1], argv[2]));
}

// "cmp": text1 text2 ?start? ?length? ?-nocase?
static int vexaCommandCmp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  const char *text1 = argv[1];
  if (vexaVar *var = vexaGetVar(interp, argv[1], -1)) text1 = value_of(var);
  const char *text2 = argv[2];
  int32_t length1 = length_of(text1), length2 = length_of(text2);
  int32_t start = 1;
  // Without a length the shorter text decides, so "abc" and "abcdef" compare as equal over 3
  // characters; with a length of 5 they differ.
  int32_t count = length1 < length2 ? length1 : length2;
  if (argc > 3 && strcmp(argv[3], "-nocase") != 0) {
    start = read_long_word(argv[3]);
    if (start <= 0) {
      vexaSetResult(interp, "0", 0);
      return vexaReportErrorAt(interp, "%s: Bad start index %s", argv[0], argv[3]);
    }
  }
  if (argc > 4 && strcmp(argv[4], "-nocase") != 0) {
    count = read_long_word(argv[4]);
    if (count <= 0) {
      vexaSetResult(interp, "0", 0);
      return vexaReportErrorAt(interp, "%s: Bad compare length %s", argv[0], argv[4]);
    }
  }
  if (count > length2) count = length2;
  // A start behind the end compares an empty text instead of reading past the terminator.
  const char *rest = start - 1 < length1 ? text1 + start - 1 : "";
  size_t n = static_cast<size_t>(count);
  bool equal = nocase ? str_nicmp(rest, text2, n) == 0 : strncmp(rest, text2, n) == 0;
  vexaSetResult(interp, equal ? "1" : "0", 0);
  return VEXA_OK;
}

// "sc": text1 text2 ?-nocase? ?-verbose? ?-expand?
static int vexaCommandSc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  bool verbose = vexaStringHasWord(argc, argv, 3, "-verbose");
  bool expand = vexaStringHasWord(argc, argv, 3, "-expand");
  const char *a = argv[1], *b = argv[2];
  int32_t k = 0;
  auto same = [nocase](char x, char y) {
    if (!nocase) return x == y;
    // The casts keep characters above 127 from reaching toupper as negative numbers, which it does
    // not accept.
    return toupper(static_cast<unsigned char>(x)) == toupper(static_cast<unsigned char>(y));
  };
  while (a[k] && b[k] && same(a[k], b[k])) ++k;
  if (!a[k] && !b[k]) {
    if (verbose) console_printf("%s: Strings match at length %li\r\n", argv[0], static_cast<long>(k));
    return vexaSetIntResult(interp, 0);
  }
  if (verbose) {
    // Both texts still have a character here, so the characters differ; otherwise one text ended
    // first and the lengths differ.
    if (a[k] && b[k]) {
      if (expand)
        console_printf("%s: Mismatch at char %li, '%.20s'... != '%20s'...\r\n", argv[0], static_cast<long>(k + 1),
                       a + k, b + k);
      else
        console_printf("%s: Mismatch at char %li, '%c' != '%c'\r\n", argv[0], static_cast<long>(k + 1), a[k], b[k]);
    } else {
      console_printf("%s: String length mismatch: ", argv[0]);
      if (a[k])
        console_printf("lvalue > rvalue, remaining '%.30s'...\r\n", a + k);
      else
        console_printf("lvalue < rvalue, remaining '%.30s'...\r\n", b + k);
    }
  }
  return vexaSetIntResult(interp, k + 1);
}

// ---- Cutting commands ----

// ".": text ?-var?
static int vexaCommandFirstChar(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  if (argc > 2 && strcmp(argv[2], "-var") == 0) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (var && var->val && *var->val) text = var->val;
  }
  return vexaStringSetPiece(interp, text, *text ? 1 : 0);
}

// "lastchar": text
static int vexaCommandLastChar(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t n = length_of(argv[1]);
  // The tests on n keep the pointer from moving in front of an empty text.
  return vexaStringSetPiece(interp, argv[1] + (n ? n - 1 : 0), n ? 1 : 0);
}

// "index": text position ?-var?
static int vexaCommandIndex(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  if (argc > 3 && strcmp(argv[argc - 1], "-var") == 0) {
    if (vexaVar *var = vexaGetVar(interp, argv[1], -1)) text = value_of(var);
  }
  int32_t position = read_long_word(argv[2]);
  if (position < 0) position = 0;
  if (position >= length_of(text)) return vexaStringSetPiece(interp, "", 0);
  return vexaStringSetPiece(interp, text + position, 1);
}

namespace {

// The text of left and right: the word, or with four or more words ending in
// "-var" the named plain variable's value; null when there is none to cut.
const char *left_right_text(vexaInterp *interp, int32_t argc, char **argv) {
  // Three words leave no room for an option, so the word is the text.
  if (argc < 4) return argv[1];
  // A fourth word other than -var gives null, which left and right turn into an empty result.
  if (strcmp(argv[argc - 1], "-var") != 0) return nullptr;
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!vexaStringVarIsPlain(var)) return nullptr;
  return value_of(var);
}

}  // namespace

// A count beyond the length gives the whole text: "left hello 3" is hel and "left hello 9" is
// hello.
int vexaCommandLeft(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = left_right_text(interp, argc, argv);
  int32_t n = read_long_word(argv[2]);
  if (!text || !*text || n <= 0) return vexaStringSetPiece(interp, "", 0);
  int32_t length = length_of(text);
  return vexaStringSetPiece(interp, text, n < length ? n : length);
}

int vexaCommandRight(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = left_right_text(interp, argc, argv);
  int32_t n = read_long_word(argv[2]);
  if (!text || !*text || n <= 0) return vexaStringSetPiece(interp, "", 0);
  int32_t length = length_of(text);
  // Must come before the subtraction below, which would otherwise point in front of the text. For
  // "right hello 3" the piece begins at 5 - 3 = 2, giving llo.
  if (n > length) n = length;
  return vexaStringSetPiece(interp, text + length - n, n);
}

// Cuts from a position counted from 1 and, unlike left and right, reports an empty text as an
// error. In "mids hello 2 3" there are 5 - 2 + 1 = 4 characters available and 3 are taken, giving
// ell.
int vexaCommandMids(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool use_var = argc > 3 && strcmp(argv[argc - 1], "-var") == 0;
  const char *text = argv[1];
  if (use_var) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    text = vexaStringVarIsPlain(var) ? value_of(var) : "";
  }
  if (!*text) return vexaReportErrorAt(interp, "%s %s: Improper argument", argv[0], argv[1]);
  int32_t length = length_of(text);
  int32_t start = read_long_word(argv[2]);
  if (start < 1) start = 1;
  if (start > length) return vexaStringSetPiece(interp, "", 0);
  int32_t available = length - start + 1;
  int32_t count = available;
  // With four words and -var the fourth word is the option, not a count, so the rest of the text
  // is taken.
  if (argc > 3 && !(use_var && argc == 4)) {
    count = read_long_word(argv[3]);
    if (count < 0) count = 0;
    if (count > available) count = available;
  }
  return vexaStringSetPiece(interp, text + start - 1, count);
}

// "extract": text set ?default? ?-var? ?-nocase? ?-offset n?
static int vexaCommandExtract(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool use_var = false, nocase = false;
  int32_t offset = 0;
  for (int32_t k = 3; k < argc; ++k) {
    if (strcmp(argv[k], "-var") == 0)
      use_var = true;
    else if (strcmp(argv[k], "-nocase") == 0)
      nocase = true;
    else if (strcmp(argv[k], "-offset") == 0 && k + 1 < argc)
      offset = read_long_word(argv[++k]);
  }
  // The default has one place, right behind the set, and cannot begin with a dash, since that
  // marks an option.
  const char *fallback = argc > 3 && argv[3][0] != '-' ? argv[3] : "";
  const char *text = argv[1];
  if (use_var) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
    text = value_of(var);
  }
  if (offset < 0) offset = 0;
  int32_t length = length_of(text);
  if (offset >= length) return vexaStringSetPiece(interp, fallback, length_of(fallback));
  const char *from = text + offset;
  int32_t run = 0;
  while (from[run] && vexaStringInSet(argv[2], from[run], nocase)) ++run;
  if (!run) return vexaStringSetPiece(interp, fallback, length_of(fallback));
  return vexaStringSetPiece(interp, from, run);
}

namespace {

// The text of stripto and striptor: the word, or with -var the named plain
// variable's value (reported otherwise). VEXA_OK with *text set, or the error.
int strip_text(vexaInterp *interp, int32_t argc, char **argv, const char **text) {
  *text = argv[2];
  if (!vexaStringHasWord(argc, argv, 3, "-var")) return VEXA_OK;
  vexaVar *var = vexaGetVar(interp, argv[2], -1);
  // A variable of another type gets its own message; it must be tested before the value, or it
  // could be reported as not found.
  if (var && !vexaStringVarIsPlain(var))
    return vexaReportErrorAt(interp, "%s: Variable '%s', object type %s not handled", argv[0], argv[2],
                             var_type_name(var->type));
  // A variable without a value counts as not found, while one holding an empty text passes.
  if (!var || !var->val) return vexaStringReportNotFound(interp, argv[0], argv[2]);
  *text = var->val;
  return VEXA_OK;
}

}  // namespace

// "stripto", "striptor": find text ?-var? ?-nocase? ?-remove?
static int vexaCommandStripto(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = nullptr;
  if (int status = strip_text(interp, argc, argv, &text)) return status;
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  bool remove = vexaStringHasWord(argc, argv, 3, "-remove");
  const char *find = argv[1];
  int32_t length = length_of(text), find_length = length_of(find);
  bool reverse = strcmp(argv[0], "striptor") == 0;
  int32_t at = reverse ? (nocase ? strripos(text, find) : strrpos(text, find))
                       : (nocase ? stripos(text, find) : strpos(text, find));
  // Without a match the text is answered whole, where strto answers an empty one.
  if (at <= 0) return vexaStringSetPiece(interp, text, length);
  if (!reverse) {
    // at counts from 1, so at - 1 is the offset of the match. For = in key=val, at is 4: the piece
    // begins at 3, or at 3 + 1 = 4 with -remove.
    int32_t from = at - 1 + (remove ? find_length : 0);
    return vexaStringSetPiece(interp, text + from, length - from);
  }
  // For the last / in a/b/c, at is 4 and the length is 3 + 1 = 4, giving a/b/; with -remove it is
  // 3, giving a/b.
  return vexaStringSetPiece(interp, text, at - 1 + (remove ? 0 : find_length));
}

// "strto": text set ?-nocase? ?-var? ?-right?; "strtor": ... ?-left?
static int vexaCommandStrto(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool nocase = vexaStringHasWord(argc, argv, 3, "-nocase");
  bool use_var = vexaStringHasWord(argc, argv, 3, "-var");
  bool reverse = strcmp(argv[0], "strtor") == 0;
  bool other_side = vexaStringHasWord(argc, argv, 3, reverse ? "-left" : "-right");
  const char *text = argv[1];
  if (use_var) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
    text = vexaStringVarIsPlain(var) ? value_of(var) : "";
  }
  int32_t length = length_of(text);
  const char *set = argc > 2 ? argv[2] : "";
  // An empty set has nothing to cut at, so the text is answered whole; a set without a match gives
  // an empty result below.
  if (!*set) return vexaStringSetPiece(interp, text, length);
  int32_t at = reverse ? (nocase ? strrpbrk_ipos(text, set) : strrpbrk_pos(text, set))
                       : (nocase ? strpbrk_ipos(text, set) : strpbrk_pos(text, set));
  if (at <= 0) return vexaStringSetPiece(interp, "", 0);
  // strto gives the part before the cut by default and strtor the part behind it; the option swaps
  // the two.
  bool before = reverse ? other_side : !other_side;
  if (before) return vexaStringSetPiece(interp, text, at - 1);
  return vexaStringSetPiece(interp, text + at, length - at);
}

// "content": text open close ?-var name?
static int vexaCommandContent(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  // The three words are unescaped inside argv itself, so what follows, and any answer taken from
  // argv[1], sees the changed text.
  vexaUnescape(argv[1]);
  vexaUnescape(argv[2]);
  vexaUnescape(argv[3]);
  const char *text = argv[1];
  for (int32_t k = 4; k + 1 < argc; ++k) {
    if (strcmp(argv[k], "-var") != 0) continue;
    vexaVar *var = vexaGetVar(interp, argv[k + 1], -1);
    if (!var) return vexaStringReportNotFound(interp, argv[0], argv[k + 1]);
    // The stored value of the variable is rewritten here, not a copy of it.
    vexaValueChanged(var);  // unescaped in place
    if (var->val) vexaUnescape(var->val);
    text = value_of(var);
    break;
  }
  int32_t length = length_of(text);
  // One character cannot hold an opening and a closing mark.
  if (length <= 1) return vexaStringSetPiece(interp, "", 0);
  char open = argv[2][0], close = argv[3][0];
  const char *first = open ? strchr(text, open) : nullptr;
  // Brackets nest, so their partner is looked for by depth, not as the next closing character. The
  // test on open is needed because strchr would find the terminator for a NUL.
  if (open && strchr("[]{}()", open)) {
    int32_t match = first ? find_matching_close(first, open, close) : -1;
    if (!first || match < 3) return vexaStringSetPiece(interp, argv[1], length_of(argv[1]));
    // match counts from the opening bracket as 1. In f(a(b)c) the partner is character 7, so 7 - 2
    // = 5 characters lie between, a(b)c. An empty pair has match 2 and took the return above.
    return vexaStringSetPiece(interp, first + 1, match - 2);
  }
  // The search begins behind the opening mark, so one character can serve as both: with a quote
  // twice, say "hi" now gives hi.
  const char *last = first && close ? strchr(first + 1, close) : nullptr;
  if (!first || !last) return vexaStringSetPiece(interp, argv[1], length_of(argv[1]));
  return vexaStringSetPiece(interp, first + 1, last - first - 1);
}

// ---- Editing commands ----

// "setl", "setr": var text
static int vexaCommandSetl(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = editable_var(interp, argv[1]);
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  if (!var->val || !*var->val) return vexaReportErrorAt(interp, "%s: Target string is empty", argv[0]);
  int32_t text_length = length_of(argv[2]), value_length = length_of(var->val);
  // The smaller length keeps the copy in front of the value's terminator.
  int32_t count = text_length < value_length ? text_length : value_length;
  memcpy(var->val, argv[2], static_cast<size_t>(count));
  edited_in_place(var);
  return vexaSetIntResult(interp, text_length);
}

static int vexaCommandSetr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = editable_var(interp, argv[1]);
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  // An empty value is no error here, unlike in setl; the answer is 0.
  int32_t value_length = var->val ? length_of(var->val) : 0;
  if (!value_length) return vexaSetIntResult(interp, 0);
  int32_t text_length = length_of(argv[2]);
  int32_t count = text_length < value_length ? text_length : value_length;
  // Aligned to the right end: XY on abcdef gives abcdXY. When the text is too long its first
  // characters are used, so WXYZ on abc leaves WXY, and the answer is the count written.
  memcpy(var->val + value_length - count, argv[2], static_cast<size_t>(count));
  edited_in_place(var);
  return vexaSetIntResult(interp, count);
}

// "setc": var text ?length?
static int vexaCommandSetc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = editable_var(interp, argv[1]);
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  int32_t text_length = length_of(argv[2]);
  if (argc > 3) {
    int32_t cut = read_long_word(argv[3]);
    // A length of zero, a negative one or one that cuts nothing is ignored.
    if (cut > 0 && cut < text_length) text_length = cut;
  }
  int32_t value_length = var->val ? length_of(var->val) : 0;
  if (!value_length) return vexaSetIntResult(interp, 0);
  int32_t count = text_length < value_length ? text_length : value_length;
  // Half of the spare room goes in front: XY on abcdef begins at (6 - 2) / 2 = 2 and gives abXYef.
  // An odd rest leaves the extra character on the right.
  memcpy(var->val + (value_length - count) / 2, argv[2], static_cast<size_t>(count));
  edited_in_place(var);
  return vexaSetIntResult(interp, text_length);
}

// "mid": var text position ?length?
static int vexaCommandMid(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = editable_var(interp, argv[1]);
  if (!var) return vexaStringReportNotFound(interp, argv[0], argv[1]);
  if (!vexaStringVarIsPlain(var))
    return vexaReportErrorAt(interp, "%s: Can't assign to variable %s of type %s", argv[0], argv[1],
                             var_type_name(var->type));
  int32_t value_length = var->val ? length_of(var->val) : 0;
  int32_t position = read_long_word(argv[3]);
  if (position < 1) position = 1;
  // As the position is at least 1, an empty value always ends here, so the copy below has a value
  // to write to.
  if (position > value_length)
    return vexaReportErrorAt(interp, "%s: Bounds error. Insert position %li in string length %li", argv[0],
                             static_cast<long>(position), static_cast<long>(value_length));
  int32_t count = length_of(argv[2]);
  if (argc > 4) {
    int32_t limit = read_long_word(argv[4]);
    if (limit < count) count = limit;
  }
  int32_t room = value_length - position + 1;
  if (count > room) count = room;
  // A limit of zero or less writes nothing and sets no new result.
  if (count <= 0) return VEXA_OK;
  memcpy(var->val + position - 1, argv[2], static_cast<size_t>(count));
  edited_in_place(var);
  return vexaSetIntResult(interp, count);
}

// "chomp": var ?n? ?-leave?
static int vexaCommandChomp(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = editable_var(interp, argv[1]);
  if (!var || !vexaStringVarIsPlain(var) || var->is_constant) {
    vexaSetResult(interp, "", 0);
    return vexaReportErrorAt(interp, "%s: Variable '%s' is invalid", argv[0], argv[1]);
  }
  bool leave = vexaStringHasWord(argc, argv, 2, "-leave");
  int32_t n = argc > 2 ? read_long_word(argv[2]) : 0;
  if (!var->val || !*var->val) return vexaStringSetPiece(interp, "", 0);
  const char *blanks = "\r\n\t ";
  // Zero means one word. Leading blanks are dropped from the variable at this point, even when
  // -leave keeps the word itself.
  if (n == 0) {
    size_t skip = strspn(var->val, blanks);
    if (skip) {
      memmove(var->val, var->val + skip, strlen(var->val + skip) + 1);
      edited_in_place(var);
    }
    size_t word = strcspn(var->val, blanks);
    n = static_cast<int32_t>(word);
  }
  int32_t length = length_of(var->val);
  // A negative count, like one beyond the end, takes the whole value.
  if (n < 0 || n > length) n = length;
  // The result has to be set before the move below overwrites these bytes.
  vexaStringSetPiece(interp, var->val, n);
  if (!leave && n > 0) {
    // The extra byte moves the terminator along; with n equal to length it is all that moves.
    memmove(var->val, var->val + n, static_cast<size_t>(length - n) + 1);
    edited_in_place(var);
  }
  return VEXA_OK;
}

// "makestr": length ?fill? ?var?
static int vexaCommandMakestr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t length = read_long_word(argv[1]);
  if (length < 1) length = 1;
  // The length comes straight from the script, so it is held against the size limit before any
  // memory is asked for.
  if (!vexaBlockFits(length)) return vexaRefuseBlock(interp, argv[0]);
  char fill = ' ';
  if (argc > 2) {
    if (strcmp(argv[2], "--") == 0)
      fill = ' ';
    else if (str_icmp(argv[2], "NUL") == 0)
      fill = 0;
    else
      fill = argv[2][0];
  }
  std::string text;
  // With a NUL as fill, given by the word NUL or by an empty fill word, the text stays empty
  // whatever the length is.
  if (fill) text.assign(static_cast<size_t>(length), fill);
  if (argc < 4) return vexaStringSetPiece(interp, text.c_str(), static_cast<int64_t>(text.size()));
  vexaVar *var = vexaGetVar(interp, argv[3], -1);
  // A missing variable is created and an existing plain one has its value replaced. In both cases
  // the text goes to the variable and not into the result.
  if (!var) {
    if (set_var(interp, argv[3], text.c_str(), nullptr)) throw std::bad_alloc();
    return VEXA_OK;
  }
  vexaPrepareWrite(var);
  if (!vexaStringVarIsPlain(var)) return VEXA_ERROR;
  vexaStringReplaceValue(var, text.c_str(), static_cast<int64_t>(text.size()));
  return VEXA_OK;
}

// Walks the text once and tries the keys in list order at each place. The first key that fits
// wins, not the longest, and replaced text is not searched again: the mapping {a b b a} turns abc
// into bac.
int vexaCommandMap(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = strcmp(argv[1], "-nocase") == 0;
  if (nocase && argc < 4) return vexaWrongArgs(interp, argc, argv);
  const char *mapping = argv[nocase ? 2 : 1];
  const char *text = argv[argc - 1];
  vexaVar *var = vexaGetVar(interp, argv[argc - 1], -1);
  // The last word is taken as a variable when it names a plain one with a value that is not empty;
  // the outcome is then written back as well as answered. Otherwise the word is the text.
  if (var && (!vexaStringVarIsPlain(var) || !var->val || !*var->val)) var = nullptr;
  if (var) text = var->val;
  ListItems pairs;
  pairs.count = TclTokenised3(mapping, &pairs.items, 0, nullptr);
  // Keys and replacements alternate, so an empty list or an odd count has no usable pairs.
  if (pairs.count == 0 || pairs.count % 2)
    return vexaReportErrorAt(interp, "%s: %s unpaired arglist:'%.25s...' argcount:%i", argv[0], "Error", mapping,
                             static_cast<int>(pairs.count));
  // An empty key would match at every place without moving forward, and the loop below would not
  // end.
  for (int32_t k = 0; k < pairs.count; k += 2)
    if (!*pairs.at(k))
      return vexaReportErrorAt(interp, "%s: %s list lvalue %i is empty: {}", argv[0], "Error", static_cast<int>(k));
  std::string out;
  out.reserve(strlen(text));
  for (const char *p = text; *p;) {
    bool matched = false;
    for (int32_t k = 0; k < pairs.count && !matched; k += 2) {
      const char *key = pairs.at(k);
      size_t n = strlen(key);
      if ((nocase ? str_nicmp(p, key, n) : strncmp(p, key, n)) != 0) continue;
      out += pairs.at(k + 1);
      p += n;
      matched = true;
    }
    // Unmatched characters are copied one at a time, so the walk moves on in either case.
    if (!matched) out += *p++;
  }
  if (var) {
    // text may point into this variable, so the value is not touched until the walk is over.
    vexaPrepareWrite(var);
    vexaStringReplaceValue(var, out.c_str(), static_cast<int64_t>(out.size()));
  }
  return vexaStringSetPiece(interp, out.c_str(), static_cast<int64_t>(out.size()));
}

// ---- Splitting commands ----

namespace {

// Sets name(0), name(1) ... from the items; the number of elements set.
int32_t set_elements(vexaInterp *interp, const char *name, const ListItems &items) {
  int32_t set = 0;
  char subscript[16];
  for (int32_t k = 0; k < items.count; ++k) {
    snprintf(subscript, sizeof subscript, "%d", static_cast<int>(k));
    // A failed element is not counted and the loop goes on, so the answer can be lower than the
    // number of items.
    if (vexaArraySet(interp, name, subscript, items.at(k), 0, 0, 0) == 0) ++set;
  }
  return set;
}

}  // namespace

// "chartok": text set arrayname ?-nocase?
static int vexaCommandChartok(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  bool nocase = vexaStringHasWord(argc, argv, 4, "-nocase");
  ListItems items;
  // Each character of the set is a separator by itself, where strtok takes its separator as one
  // text.
  items.count = split_by_char_set(argv[1], &items.items, argv[2], nocase ? 1 : 0);
  return vexaSetIntResult(interp, set_elements(interp, argv[3], items));
}

// "strtok": text separator arrayname ?-nocase?
static int vexaCommandStrtok(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  // -nocase is looked for in the fifth word alone, while chartok accepts it anywhere from there
  // on.
  bool nocase = argc > 4 && strcmp(argv[4], "-nocase") == 0;
  ListItems items;
  items.count = nocase ? split_by_text_nocase(argv[1], &items.items, argv[2])
                       : split_by_text(argv[1], &items.items, argv[2], 0);
  return vexaSetIntResult(interp, set_elements(interp, argv[3], items));
}

// Splits into a list rather than an array. The text "a,b c,d" with a comma gives a {b c} d. With a
// fourth word the list is stored in that variable and is still the result.
int vexaCommandStrsplit(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *separator = argc > 2 ? argv[2] : "{}\" ";
  ListItems items;
  items.count = split_by_text(argv[1], &items.items, separator, 0);
  if (items.count <= 0) return VEXA_ERROR;
  std::string list;
  for (int32_t k = 0; k < items.count; ++k) {
    const char *field = items.at(k);
    if (k) list += ' ';
    // A blank inside a field would split it when the list is read again, so such a field goes into
    // braces.
    if (strchr(field, ' ')) {
      list += '{';
      list += field;
      list += '}';
    } else {
      list += field;
    }
  }
  if (argc > 3 && set_var(interp, argv[3], list.c_str(), nullptr)) return VEXA_ERROR;
  return vexaStringSetPiece(interp, list.c_str(), static_cast<int64_t>(list.size()));
}

// ---- Wrapping ----

namespace {

struct WrapOptions {
  // In characters. The breaking code lowers it in its own copy after the first break when there is
  // an indent.
  int32_t width = 80;
  const char *eol = "\r\n";
  bool word_wrap = false;
  // Used by the word wrap alone, which then writes line ends of the text as a blank and "\r\n".
  bool crlf = false;
  int32_t indent = 0;
};

WrapOptions wrap_options(int32_t argc, char **argv) {
  WrapOptions options;
  if (argc > 2 && argv[2][0] != '-') {
    options.width = read_long_word(argv[2]);
    // A width of zero or less would ask for a break in front of every character; 1 is the smallest
    // that makes progress.
    if (options.width < 1) options.width = 1;
  }
  if (argc > 3 && argv[3][0] != '-') options.eol = argv[3];
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-wordwrap") == 0) options.word_wrap = true;
    if (strcmp(argv[k], "-crlf") == 0) options.crlf = true;
    if (strcmp(argv[k], "-indent") == 0 && k + 1 < argc) {
      options.indent = read_long_word(argv[k + 1]);
      if (options.indent < 0) options.indent = 0;
    }
  }
  return options;
}

// After the first break the lines that follow an indent keep the total width.
void after_break(std::string &out, WrapOptions &options, bool &first_break) {
  // The indent goes into out right behind the line end, before the characters of the next line
  // arrive.
  if (options.indent) out.append(static_cast<size_t>(options.indent), ' ');
  if (first_break) {
    first_break = false;
    // Done once, for all later lines: width 10 and indent 4 give a first line of 10 characters and
    // then 4 blanks with 6 characters each. options is a reference, so the caller's loop sees the
    // new width.
    options.width -= options.indent;
    if (options.width < 1) options.width = 1;
  }
}

std::string hard_wrap(const char *text, WrapOptions options) {
  std::string out;
  bool first_break = true;
  int32_t count = 0;
  for (const char *p = text; *p; ++p) {
    // Tested before a character is added, so a text of exactly the width gets no line end behind
    // it. At width 3 abcdefg becomes abc, def and g.
    if (count >= options.width) {
      out += options.eol;
      after_break(out, options, first_break);
      count = 0;
    }
    out += *p;
    ++count;
  }
  return out;
}

// Keeps the unfinished line apart from out, so that a break can go back to the last blank and
// carry the begun word over. At width 8 "the quick fox" fills up as "the quic"; "the" is written,
// "quic" stays, and the result is the, quick and fox on three lines.
std::string word_wrap(const char *text, WrapOptions options) {
  std::string out, line;
  bool first_break = true;
  int32_t count = 0;
  for (const char *p = text; *p; ++p) {
    if (count >= options.width && !line.empty()) {
      size_t blank = line.find_last_of(" \t");
      // A blank at the very start would write an empty line and is no use as a break; such a line,
      // like one without blanks, is cut at the width.
      if (blank != std::string::npos && blank > 0) {
        out.append(line, 0, blank);
        out += options.eol;
        // Blanks at the break are not carried over. When nothing else follows them, the new line
        // begins empty.
        size_t keep = line.find_first_not_of(" \t", blank);
        line = keep == std::string::npos ? std::string() : line.substr(keep);
        // The carried characters already belong to the new line and must be counted, or it would
        // grow beyond the width.
        count = static_cast<int32_t>(line.size());
      } else {
        out += line;
        out += options.eol;
        line.clear();
        count = 0;
      }
      after_break(out, options, first_break);
    }
    char c = *p;
    // Without -crlf a line end in the text is copied as it is and starts the count afresh.
    if ((c == '\r' || c == '\n') && !options.crlf) {
      line += c;
      count = 0;
    } else if ((c == '\r' || c == '\n') && count < options.width) {
      // A pair of carriage return and line feed is taken as one line end. A carriage return alone
      // writes nothing, though it does reset the count.
      if (c == '\r' && p[1] == '\n') ++p;
      if (c == '\n' || *p == '\n') line += " \r\n";
      count = 0;
    } else {
      line += c;
      ++count;
    }
  }
  // The last line has not been written yet; it gets no line end of its own.
  return out + line;
}

// The most blanks of indent a wrap of length characters can write: one indent
// per break after the first line. A hard wrap breaks every width - indent
// characters; a word wrap may break sooner, at worst after every character.
int64_t most_indent_blanks(size_t length, const WrapOptions &options) {
  int64_t rest = static_cast<int64_t>(length) - options.width;
  if (rest <= 0 || options.indent <= 0) return 0;
  // Never below 1, so the division that follows cannot be by zero.
  int64_t per_line = options.word_wrap ? 1 : std::max<int64_t>(1, options.width - options.indent);
  // For 100 characters at width 20 and indent 5 the rest is 80 and a line takes 15: 80 / 15 + 1 =
  // 6 breaks, or 30 blanks. A word wrap is reckoned as 81 breaks, or 405. The arithmetic is in 64
  // bits because a large indent could overflow 32.
  return (rest / per_line + 1) * options.indent;
}

}  // namespace

// "wrap": text ?width? ?eol? ?-wordwrap? ?-crlf? ?-indent n?
static int vexaCommandWrap(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  WrapOptions options = wrap_options(argc, argv);
  // Checked before the wrapping, as width - indent would leave no room for text on the lines
  // behind the first.
  if (options.indent >= options.width) return vexaReportErrorAt(interp, "%s: Error: Indent >= wrap width", argv[0]);
  // A short text with a huge indent can still grow very large, so the blanks are estimated before
  // any are written.
  if (!vexaBlockFits(most_indent_blanks(strlen(argv[1]), options))) return vexaRefuseBlock(interp, argv[0]);
  std::string out = options.word_wrap ? word_wrap(argv[1], options) : hard_wrap(argv[1], options);
  return vexaStringSetPiece(interp, out.c_str(), static_cast<int64_t>(out.size()));
}

// ---- The built-in words ----

namespace {

// Several words share a handler that reads argv[0] to choose its direction: strstr with rinstr and
// strstrr, stripto with striptor, strto with strtor. Renaming such a word here without changing
// the comparison in its handler would change what it does.
const vexaBuiltin builtins[] = {
    {".", vexaCommandFirstChar},
    {"charcount", vexaCommandCharcount},
    {"chartok", vexaCommandChartok},
    {"chomp", vexaCommandChomp},
    {"cmp", vexaCommandCmp},
    {"content", vexaCommandContent},
    {"extract", vexaCommandExtract},
    {"index", vexaCommandIndex},
    {"instr", vexaCommandInstr},
    {"lastchar", vexaCommandLastChar},
    {"left", vexaCommandLeft},
    {"makestr", vexaCommandMakestr},
    {"map", vexaCommandMap},
    {"mid", vexaCommandMid},
    {"mids", vexaCommandMids},
    {"right", vexaCommandRight},
    {"rinstr", vexaCommandStrstr},
    {"sc", vexaCommandSc},
    {"setc", vexaCommandSetc},
    {"setl", vexaCommandSetl},
    {"setr", vexaCommandSetr},
    {"strchr", vexaCommandStrchr},
    {"stripto", vexaCommandStripto},
    {"striptor", vexaCommandStripto},
    {"strsplit", vexaCommandStrsplit},
    {"strstr", vexaCommandStrstr},
    {"strstrr", vexaCommandStrstr},
    {"strto", vexaCommandStrto},
    {"strtok", vexaCommandStrtok},
    {"strtor", vexaCommandStrto},
    {"wrap", vexaCommandWrap},
};

}  // namespace

const vexaBuiltinTable vexaStringCommands = vexaTableOf(builtins);
