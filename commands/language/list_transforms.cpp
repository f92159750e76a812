// List transforms: queue operations on list text, lappend, sorting, join and
// split, lmap, lrand, lremove, lreplace and lreverse. Each command writes its
// output with the element rule it names (blank or tab braced, blank only, or the
// list builder's).
#include "commands/language/list_transforms.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "commands/language/lists.h"
#include "commands/system/option_commands.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/random.h"
#include "incw/splitters.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/list_cache.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// A variable that list commands may rewrite: a plain value that is not a constant.
bool is_plain(const vexaVar *var) { return var->type == VAR_AUTO && !var->is_constant; }

}  // namespace

// ---- Sorting ----

namespace {

// qsort passes the address of an array slot, so the text is one dereference away. A null slot is
// read as an empty text, which keeps the number readers below from seeing null.
const char *item_text(const void *slot) {
  const char *text = *static_cast<const char *const *>(slot);
  return text ? text : "";
}

// Comparing by value puts 9 before 10, where text order would put "10" first. The two comparisons
// yield -1, 0 or 1 without a subtraction, which could overflow for far apart 64-bit values.
int compareIntAscending(const void *a, const void *b) {
  int64_t x = read_int64(item_text(a)), y = read_int64(item_text(b));
  return (x > y) - (x < y);
}
// Swapping the arguments reverses the order and keeps equal items equal, as qsort requires of a
// comparison.
int compareIntDescending(const void *a, const void *b) { return compareIntAscending(b, a); }

int compareRealAscending(const void *a, const void *b) {
  double difference = read_decimal(item_text(a)) - read_decimal(item_text(b));
  // Only the sign is returned: converting the difference to int would turn 1.5 against 1.2 into 0
  // and treat them as equal.
  return (difference > 0) - (difference < 0);
}
int compareRealDescending(const void *a, const void *b) { return compareRealAscending(b, a); }

}  // namespace

// Gives a new text that the caller must free, or null when there is nothing to sort. An order of 1
// sorts upwards and any other value downwards. When several kinds are asked for, integer wins over
// real and real over nocase. qsort promises no order among items that compare equal, so these may
// change places.
char *vexaSortList(const char *text, int32_t order, int16_t nocase, int16_t integer, int16_t real) {
  if (!text || !*text) return nullptr;
  ListItems items;
  items.count = vexaTokeniseList(text, &items.items, nullptr, 0, 0);
  bool up = order == 1;
  int (*compare)(const void *, const void *);
  if (integer)
    compare = up ? compareIntAscending : compareIntDescending;
  else if (real)
    compare = up ? compareRealAscending : compareRealDescending;
  else if (nocase)
    compare = up ? compare_stri_asc : compare_stri_desc;
  else
    compare = up ? compare_str_asc : compare_str_desc;
  // Only the pointers in the array change places; the element texts stay where they are. Lists of
  // one element or none skip the call.
  if (items.count > 1) qsort(items.items, static_cast<size_t>(items.count), sizeof(char *), compare);
  ListWriter out;
  for (int32_t k = 0; k < items.count; ++k) out.add(items.at(k), kBraceBlank);
  return out.take();
}

// Reads an index word, where last is the index of the final element. With last at 4, "end" gives 4
// and "end-1" gives 3; "END" works too. Words without the prefix are read as plain numbers and are
// not clamped here, so a caller has to handle negative and too large values itself.
int32_t parseEndIndex(const char *word, int32_t last) {
  if (!word || str_nicmp(word, "end", 3) != 0) return vexaListReadLong(word);
  if (word[3] == 0) return last;
  // Anything else after "end", such as "end+1" or a bare "end-", falls back to index 0.
  if (word[3] != '-' || word[4] == 0) return 0;
  // The difference is taken in 64 bits and then brought into the range 0 to INT32_MAX: with last
  // at 4, "end-7" gives -3 and so index 0.
  int64_t index = static_cast<int64_t>(last) - vexaListReadLong(word + 4);
  if (index < 0) return 0;
  return index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index);
}

// ---- lpush, lpop, ltail, lpeek ----

namespace {

// The variable named by word 1 for "-var": it must exist, and must not be a
// constant when it is to be written. Null after a report.
vexaVar *queue_variable(vexaInterp *interp, char **argv, bool writing) {
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var) {
    vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], argv[1]);
    return nullptr;
  }
  // Checking before any work is done means a refused command leaves the variable untouched.
  // Readers such as lpeek pass writing as false and may use constants.
  if (writing && var->is_constant) {
    vexaReportErrorAt(interp, "%s: Can't assign to const '%s'", argv[0], argv[1]);
    return nullptr;
  }
  return var;
}

// Writes elements from..to-1 with blank or tab bracing.
void add_elements(ListWriter &out, const ListItems &items, int32_t from, int32_t to) {
  // The second bound lets callers ask for more than there is: from 0 to 10 over three elements
  // writes three. An empty range writes nothing.
  for (int32_t k = from; k < to && k < items.count; ++k) out.add(items.at(k), kBraceBlankTab);
}

std::string write_elements(const ListItems &items, int32_t from, int32_t to) {
  ListWriter out;
  add_elements(out, items, from, to);
  return out.text;
}

// The list text of word 1, or of the variable it names with "-var"; false after a report.
bool queue_list(vexaInterp *interp, char **argv, bool use_var, bool writing, std::string &list) {
  if (!use_var) {
    list = argv[1];
    return true;
  }
  vexaVar *var = queue_variable(interp, argv, writing);
  if (!var) return false;
  // The value is copied, so the list text stays usable when the same variable is set again later
  // in the command.
  list = var->val ? var->val : "";
  return true;
}

// Pushes at the end of the list while queue_pop takes from the front, so the pair works first in,
// first out: pushing c on "a b" gives "a b c", and a pop then answers a.
int queue_push(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // Options are looked for from word 3 on, so an item that is itself "-var" in word 2 is still
  // pushed as an item.
  bool use_var = vexaHasWord(argc, argv, 3, "-var");
  std::string list;
  if (!queue_list(interp, argv, use_var, true, list)) return VEXA_ERROR;
  ListItems items;
  items.count = vexaSplitQuotedList(list.c_str(), &items.items, 0);
  ListWriter out;
  add_elements(out, items, 0, items.count);
  out.add(argv[2], kBraceBlankTab);
  // With "-var" the new list goes into the variable and is not also placed in the result here;
  // without it the list is the result and no variable changes.
  if (use_var) return set_var(interp, argv[1], out.text.c_str(), nullptr) == 0 ? VEXA_OK : VEXA_ERROR;
  return vexaSetTextResult(interp, out.text);
}

// Removes the first count elements and answers them as a list. The remainder is stored only with
// "-var"; without it the caller gets the popped part alone.
int queue_pop(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool use_var = false;
  int32_t count = 1;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-var") == 0) {
      use_var = true;
    } else if (strcmp(argv[k], "-n") == 0 && k + 1 < argc) {
      // The pre-increment consumes the number so it is not read as an option. Zero or a negative
      // count becomes 1, so at least one element is asked for.
      int32_t n = vexaListReadLong(argv[++k]);
      count = n > 0 ? n : 1;
    }
  }
  std::string list;
  if (!queue_list(interp, argv, use_var, true, list)) return VEXA_ERROR;
  ListItems items;
  items.count = vexaSplitQuotedList(list.c_str(), &items.items, 0);
  // With "-n 2" on "a b c" the result is "a b" and the variable keeps "c". A count beyond the end
  // pops everything, and the remainder's range is then empty, which stores an empty text.
  std::string popped = write_elements(items, 0, count);
  if (use_var && set_var(interp, argv[1], write_elements(items, count, items.count).c_str(), nullptr) != 0)
    return VEXA_ERROR;
  return vexaSetTextResult(interp, popped);
}

// Answers everything but the first element. A list of one element or none gives an empty text, and
// no variable is read or written.
int queue_tail(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  ListItems items;
  items.count = vexaSplitQuotedList(argv[1], &items.items, 0);
  return vexaSetTextResult(interp, write_elements(items, 1, items.count));
}

int queue_peek(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::string list;
  if (!queue_list(interp, argv, vexaHasWord(argc, argv, 2, "-var"), false, list)) return VEXA_ERROR;
  ListItems items;
  items.count = vexaSplitQuotedList(list.c_str(), &items.items, 0);
  // The element is answered as it was split, without the bracing that queue_pop adds, because it
  // is a single value and not a list.
  vexaSetResult(interp, items.count > 0 ? items.at(0) : "", 0);
  return VEXA_OK;
}

struct QueueWord {
  const char *word;
  int (*run)(vexaInterp *, int32_t, char **);
};

const QueueWord queue_words[] = {
    {"lpush", queue_push},
    {"lpop", queue_pop},
    {"ltail", queue_tail},
    {"lpeek", queue_peek},
};

}  // namespace

// "lpush" list item ?-var?, "lpop" list ?-n count? ?-var?, "ltail" list,
// "lpeek" list ?-var?: one handler dispatching on the command word.
static int vexaCommandLStack(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // The result is cleared first, so a branch that sets none, such as a push with "-var", does not
  // pass on an older result from this command's caller.
  vexaSetResult(interp, "", 0);
  // The words share one handler, so the command word as typed selects the function; each function
  // then checks its own word count.
  for (const QueueWord &q : queue_words)
    if (strcmp(argv[0], q.word) == 0) return q.run(interp, argc, argv);
  return vexaWrongArgs(interp, argc, argv);
}

// ---- lappend ----

// "lappend" var item ?item ...?
static int vexaCommandLAppend(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[1];
  vexaVar *var = vexaGetVar(interp, name, -1);
  // A missing variable is created empty and looked up again. The second lookup, not the status of
  // set_var, decides whether that worked.
  if (!var) {
    set_var(interp, name, "", nullptr);
    var = vexaGetVar(interp, name, -1);
    if (!var) {
      if (opt_verbose || debug_flag) console_printf("lappend: variable '%s' does not exist\r\n", name);
      return VEXA_ERROR;
    }
  }
  // A plain variable that lappend or append extended last still knows its length
  // and spare room (under its stamp): the items are then copied in place.
  vexaValueExtent extent = vexaExtentOf(var);
  vexaPrepareWrite(var);
  // Arrays, other non-plain types and constants are refused here, before any item is built or
  // stored.
  if (!is_plain(var)) {
    vexaReportErrorAt(interp, "lappend: Can't lappend to existing var type in %s", name);
    return VEXA_ERROR;
  }
  std::string added;
  // Decides whether the first new item needs a blank in front: adding b and c to "a" builds " b
  // c", but to an empty value "b c". Later items always get one.
  bool empty_before = !var->val || !*var->val;
  for (int32_t k = 2; k < argc; ++k) {
    if (!empty_before || k > 2) added += ' ';
    // An item with none of these characters is copied as it stands, sparing the escaping and its
    // allocation. An empty item takes the long way because it needs braces.
    if (*argv[k] && !strpbrk(argv[k], "{}[]$\\ ")) {  // nothing to escape or brace
      added += argv[k];
      continue;
    }
    char *escaped = vexaEscapeListElement(argv[k]);
    if (!escaped) throw std::bad_alloc();
    // An empty item is written as "{}" so that it still counts as an element; nothing at all would
    // leave just a blank.
    if (!*escaped) {
      added += "{}";
    } else if (strchr(escaped, ' ')) {
      added += '{';
      added += escaped;
      added += '}';
    } else {
      added += escaped;
    }
    free(escaped);
  }
  // The stamp and length from before the extension are kept, since vexaSetAppendedResult is told
  // what the value looked like then, together with the text that was added.
  uint64_t old_stamp = extent.stamp;
  size_t old_length = extent.length;
  // The pointer refers into added, which must stay unchanged until both the value and the result
  // have been updated.
  const char *text = added.c_str();
  size_t added_length = added.size();
  if (!vexaExtendValue(var, extent, &text, &added_length, 1)) throw std::bad_alloc();
  vexaSetAppendedResult(interp, var, old_stamp, old_length, text, added_length);
  return VEXA_OK;
}

// ---- lsort ----

// "lsort" list-or-var ?-descending? ?-decreasing? ?-nocase? ?-integer? ?-real?
static int vexaCommandLSort(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Order 1 is ascending and 2 descending, as vexaSortList reads it. Options may come in any
  // sequence, and unknown ones are ignored.
  int32_t order = 1;
  int16_t nocase = 0, integer = 0, real = 0;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-descending") == 0 || strcmp(argv[k], "-decreasing") == 0) order = 2;
    if (strcmp(argv[k], "-nocase") == 0) nocase = 1;
    if (strcmp(argv[k], "-integer") == 0) integer = 1;
    if (strcmp(argv[k], "-real") == 0) real = 1;
  }
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  // Word 1 is tried as a variable name first, so a list text that happens to be the name of a
  // variable sorts that variable's value. The variable itself is not changed.
  const char *text = var ? (var->val ? var->val : "") : argv[1];
  char *sorted = vexaSortList(text, order, nocase, integer, real);
  // vexaSortList gives null for an empty list, which becomes an empty result. The sorted text is
  // owned here and freed once the result is set.
  vexaSetResult(interp, sorted ? sorted : "", 0);
  free(sorted);
  return VEXA_OK;
}

// ---- join ----

namespace {

// The flag tells the first piece apart even when that piece was empty, which a test for empty
// output could not. A "{}" piece is written as a blank.
void join_piece(std::string &out, bool &first, const char *piece, const char *separator) {
  if (!first) out += separator;
  first = false;
  out += strcmp(piece, "{}") == 0 ? " " : piece;
}

}  // namespace

// "join" list ?separator?
static int vexaCommandJoin(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // An empty separator counts as none given, so the pieces are then joined with a blank.
  const char *separator = argc > 2 && *argv[2] ? argv[2] : " ";
  ListItems items;
  items.count = TclTokenised3(argv[1], &items.items, 0, nullptr);
  std::string out;
  bool first = true;
  for (int32_t k = 0; k < items.count; ++k) {
    const char *element = items.at(k);
    // Only an element that still opens with a brace is split again. With "," as separator, an
    // element "{a b}" adds "a,b", and the separators run on across the inner parts as if they were
    // elements of the outer list.
    if (element[0] != '{' || strcmp(element, "{}") == 0) {
      join_piece(out, first, element, separator);
      continue;
    }
    ListItems parts;  // a still braced element is flattened one level
    parts.count = TclTokenised3(element, &parts.items, 0, nullptr);
    for (int32_t p = 0; p < parts.count; ++p) join_piece(out, first, parts.at(p), separator);
  }
  return vexaSetTextResult(interp, out);
}

// ---- split ----

namespace {

// The pointers refer to the command's argument words and own nothing, so a request is valid only
// while those words are.
struct SplitRequest {
  const char *text = "";
  const char *chars = nullptr;  // null: no character set given
  const char *array = nullptr;  // null: no "-array"
  bool literal = false;
};

void read_split_words(int32_t argc, char **argv, SplitRequest &req) {
  req.text = argv[1];
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-literal") == 0) {
      req.literal = true;
    } else if (strcmp(argv[k], "-array") == 0 && k + 1 < argc) {
      req.array = argv[++k];
    } else if (!req.chars) {
      req.chars = argv[k];
    }
  }
}

bool report_array_exists(vexaInterp *interp, const char *name) {
  // A variable of any type under this name stops the split, so the elements are set in a fresh
  // array and do not mix with older ones.
  if (!vexaGetVar(interp, name, -1)) return false;
  vexaReportErrorAt(interp, "%s: Array variable '%s' exists", "split", name);
  return true;
}

// Sets name(index) to value; false after a report.
bool set_split_element(vexaInterp *interp, const char *name, int64_t index, const char *value) {
  // The longest 64-bit number has 20 characters with its sign, so 24 bytes hold it and the
  // terminator.
  char subscript[24];
  snprintf(subscript, sizeof subscript, "%" PRId64, index);
  if (vexaArraySet(interp, name, subscript, value, 0, 0, 0) == 0) return true;
  vexaReportErrorAt(interp, "%s: Failed to set array %s(%s)=%s", "split", name, subscript, value);
  return false;
}

// Needs a non-empty req.chars, which vexaCommandSplit checks. With "-literal" the whole word is
// one separator; otherwise it is a set of single separator characters.
int split_fields(vexaInterp *interp, const SplitRequest &req) {
  ListItems fields;
  if (req.literal)
    fields.count = split_by_text(req.text, &fields.items, req.chars, 1);
  else
    fields.count = split_by_char_set_keep_empty(req.text, &fields.items, req.chars);
  if (req.array) {
    if (report_array_exists(interp, req.array)) return VEXA_ERROR;
    // When the splitter gives no fields, the whole text is stored as element 0, so the array
    // exists afterwards.
    if (fields.count == 0) return set_split_element(interp, req.array, 0, req.text) ? VEXA_OK : VEXA_ERROR;
    // Elements are numbered from 0 in field order. A failure stops the loop and leaves the
    // elements set before it in place.
    for (int32_t k = 0; k < fields.count; ++k)
      if (!set_split_element(interp, req.array, k, fields.at(k))) return VEXA_ERROR;
    return VEXA_OK;
  }
  // A single field is answered bare: "a b" split at "," gives "a b" and not "{a b}".
  if (fields.count == 1) {
    vexaSetResult(interp, fields.at(0), 0);
    return VEXA_OK;
  }
  ListWriter out;
  for (int32_t k = 0; k < fields.count; ++k) {
    // Empty fields are written as "{}" so their positions survive: "a,,b" split at "," that yields
    // an empty middle field becomes "a {} b".
    if (*fields.at(k))
      out.add(fields.at(k), kBraceBlankTab);
    else
      out.add_verbatim("{}");
  }
  return vexaSetTextResult(interp, out.text);
}

// Works byte by byte, so a character of several bytes in the text is taken apart. An empty text
// answers an empty result before the array name is looked at, so no array is created then.
int split_characters(vexaInterp *interp, const SplitRequest &req) {
  if (!*req.text) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  size_t length = strlen(req.text);
  if (req.array) {
    if (report_array_exists(interp, req.array)) return VEXA_ERROR;
    for (size_t k = 0; k < length; ++k) {
      const char one[2] = {req.text[k], 0};
      if (!set_split_element(interp, req.array, static_cast<int64_t>(k), one)) return VEXA_ERROR;
    }
    char number[24];
    // With an array the result is the number of elements: "abc" sets indexes 0 to 2 and answers
    // "3".
    snprintf(number, sizeof number, "%zu", length);
    vexaSetResult(interp, number, 0);
    return VEXA_OK;
  }
  std::string out;
  for (size_t k = 0; k < length; ++k) {
    char c = req.text[k];
    if (k > 0) out += ' ';
    // White space, quotes and dollar signs are braced so that each stays one element: "a b"
    // becomes "a { } b". The test for 0 matters because strchr would find the terminator of its
    // own string.
    if (c != 0 && strchr("\b\t\n\r \"$", c)) {
      out += '{';
      out += c;
      out += '}';
    } else {
      out += c;
    }
  }
  return vexaSetTextResult(interp, out);
}

}  // namespace

int vexaCommandSplit(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  SplitRequest req;
  read_split_words(argc, argv, req);
  // With neither a character set nor an array there is nothing to split by, and the text is
  // answered unchanged.
  if (!req.chars && !req.array) {
    vexaSetResult(interp, req.text, 0);
    return VEXA_OK;
  }
  // An empty character set, or an array name alone, leads to the split into single characters.
  if (req.chars && *req.chars) return split_fields(interp, req);
  return split_characters(interp, req);
}

// ---- lmap ----

// "lmap" lambda list
static int vexaCommandLMap(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  ListItems items;
  items.count = TclTokenised3(argv[2], &items.items, 0, nullptr);
  ListWriter out;
  char apply_word[] = "apply";
  char empty[] = "";
  for (int32_t k = 0; k < items.count; ++k) {
    // Looked up for every element: the lambda may redefine commands.
    vexaCmd *apply = vexaGetCommand(interp, apply_word);
    if (!apply) {
      vexaReportErrorAt(interp, "%s: Command 'apply' not available", argv[0]);
      return VEXA_ERROR;
    }
    // The handler is called directly with the three words "apply", the lambda and one element,
    // closed by a null as a command call would be. A null element is passed as an empty word.
    char *words[4] = {apply_word, argv[1], items.items[k] ? items.items[k] : empty, nullptr};
    // Only an error ends the loop; with any other status the element's result is still collected.
    if (apply->handler(interp, 3, words, apply->privdata) == VEXA_ERROR) return VEXA_ERROR;
    // The result has to be taken before the next round, since the next call of the lambda sets it
    // anew. An empty one is written as "{}" so that the output keeps one element for each input
    // element.
    const char *value = vexaResultText(interp);
    if (*value)
      out.add(value, kBraceBlankTab);
    else
      out.add_verbatim("{}");
  }
  return vexaSetTextResult(interp, out.any ? out.text : std::string("{}"));
}

// ---- lrand ----

namespace {

// The index the last "lrand -norepeat" answered, for the whole process.
int32_t lrand_last_index = -1;

// Bounds the redraws, so the loop ends even if the generator keeps giving the same index.
constexpr int32_t kMaxRedraws = 10000000;

}  // namespace

// "lrand" list ?-norepeat?
static int vexaCommandLRand(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Any word other than "-norepeat" is refused, which is why the count alone tells below whether
  // the option was given.
  for (int32_t k = 2; k < argc; ++k)
    if (strcmp(argv[k], "-norepeat") != 0) return vexaWrongArgs(interp, argc, argv);
  bool no_repeat = argc > 2;
  ListItems items;
  items.count = vexaTokeniseList(argv[1], &items.items, nullptr, 0, 1);
  if (items.count == 0) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  // Both ends are included, so the range stops at count - 1; the empty list was answered above, as
  // it would give a range from 0 to -1.
  int32_t index = mt_random_range(0, items.count - 1);
  if (no_repeat) {
    // A one-element list can only answer its element: no redraw could differ.
    for (int32_t draws = 0; items.count > 1 && index == lrand_last_index && draws < kMaxRedraws; ++draws)
      index = mt_random_range(0, items.count - 1);
    // The index is remembered, not the element or the list. Calls on different lists therefore
    // influence each other, and a list such as "a a" can answer "a" twice in a row from indexes 0
    // and 1.
    lrand_last_index = index;
  }
  vexaSetResult(interp, items.at(index), 0);
  return VEXA_OK;
}

// ---- lremove ----

// "lremove" list-or-var item ?-nocase? ?-all? ?-var?
static int vexaCommandLRemove(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool nocase = vexaHasWord(argc, argv, 3, "-nocase");
  bool all = vexaHasWord(argc, argv, 3, "-all");
  bool use_var = vexaHasWord(argc, argv, 3, "-var");
  std::string list = argv[1];
  if (use_var) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    // A missing variable, a container or a constant ends quietly with an empty result and a normal
    // status, and nothing is written.
    if (!var || !is_plain(var)) {
      vexaSetResult(interp, "", 0);
      return VEXA_OK;
    }
    list = var->val ? var->val : "";
  }
  if (list.empty()) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  ListItems items;
  items.count = TclTokenised3(list.c_str(), &items.items, 0, nullptr);
  const char *item = argv[2];
  bool dropped = false;
  std::string out;
  for (int32_t k = 0; k < items.count; ++k) {
    const char *element = items.at(k);
    bool equal = nocase ? str_icmp(element, item) == 0 : strcmp(element, item) == 0;
    // Without "-all" only the first match is dropped; dropped then lets later equal elements
    // through.
    if (equal && (all || !dropped)) {
      dropped = true;
      continue;
    }
    // A new writer for each element applies the bracing rule alone, because the blanks between
    // elements are added by hand below. With "-all", removing a from "a b a" leaves "b" and a
    // trailing blank.
    ListWriter one;
    one.add(element, kBraceBlankTab);
    out += one.text;
    if (k < items.count - 1) out += ' ';  // so dropping the last element leaves a blank
  }
  if (use_var && set_var(interp, argv[1], out.c_str(), nullptr) != 0) return VEXA_ERROR;
  return vexaSetTextResult(interp, out);
}

// ---- lreplace ----

// "lreplace" list first last ?element ...?
static int vexaCommandLReplace(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  ListItems items;
  items.count = TclTokenised3(argv[1], &items.items, 0, nullptr);
  int32_t n = items.count;
  // A first index of "-1" means the front of the list. Both indexes go through parseEndIndex with
  // n - 1 as the last element.
  int32_t first = strcmp(argv[2], "-1") == 0 ? 0 : parseEndIndex(argv[2], n - 1);
  // A last index of "-1" means that nothing is replaced: the new elements go in front of the whole
  // list whatever the first index says, as start becomes 0.
  bool insert = strcmp(argv[3], "-1") == 0;
  int32_t last = insert ? -1 : parseEndIndex(argv[3], n - 1);
  int32_t start = insert || first < 0 ? 0 : first;

  ListWriter added;
  for (int32_t k = 4; k < argc; ++k) added.add(argv[k], kBraceBlankTab);
  bool has_new = argc > 4;

  // An empty list accepts only a start of 0, and the result is then just the new elements. "end"
  // works as well: with n at 0 it reads as -1, which start turns into 0.
  if (!*argv[1]) {
    if (start != 0) {
      vexaReportErrorAt(interp, "%s: List doesn't contain element %li", argv[0], (long)start);
      return VEXA_ERROR;
    }
    return vexaSetTextResult(interp, added.text);
  }
  if (!insert && last < start) {
    vexaReportErrorAt(interp, "%s: Error, start index (%li) > end index (%li)", argv[0], (long)start, (long)last);
    return VEXA_ERROR;
  }
  if (n == 0) {
    vexaReportErrorAt(interp, "%s: Failed to process arguments", argv[0]);
    return VEXA_ERROR;
  }

  std::string out;
  // For the list "a b c", indexes 0 and -1 and the new element x, this gives "x a b c".
  if (insert) {
    out = added.text;
    if (has_new) out += ' ';
    // The joined text is allocated and may be null, so it is copied into out and then freed.
    char *whole = vexaJoinList(items.items, n, 0);
    out += whole ? whole : "";
    free(whole);
  } else {
    if (start > 0) {
      // A start past the end keeps every element in front of the range.
      char *before = vexaJoinList(items.items, start < n ? start : n, 0);
      out += before ? before : "";
      free(before);
    }
    // Replacing 1 to 2 of "a b c d" by X puts "a" in front, then " X", then " d", giving "a X d".
    // Without new elements no extra blank is added, so the same range leaves "a d".
    if (has_new) out += ' ';
    out += added.text;
    // A last index at or past the end leaves nothing behind the range, so neither a blank nor a
    // tail is added.
    if (last < n - 1) {
      out += ' ';
      out += write_elements(items, last + 1, n);
    }
  }
  // When the range starts at 0, out begins with the blank meant to separate it from a front part.
  // Removing 0 to 1 from "a b c" builds " c", which becomes "c" here. An out that is empty or all
  // blanks ends up empty.
  out.erase(0, out.find_first_not_of(' '));
  return vexaSetTextResult(interp, out);
}

// ---- lreverse ----

// "lreverse" list
static int vexaCommandLReverse(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  ListItems items;
  items.count = TclTokenised3(argv[1], &items.items, 0, nullptr);
  ListWriter out;
  for (int32_t k = items.count - 1; k >= 0; --k) {
    const char *element = items.at(k);
    // An element that is already "{}" is copied as it stands, so the bracing rule is not applied
    // to it a second time.
    if (strcmp(element, "{}") == 0)
      out.add_verbatim(element);
    else
      out.add(element, kBraceBlankTab);
  }
  return vexaSetTextResult(interp, out.text);
}

// ---- The built-in words ----

namespace {

// The queue words lpush, lpop, ltail and lpeek share one handler. Another such word needs a row
// here and in queue_words; with this row alone the call would end as a wrong argument report.
const vexaBuiltin builtins[] = {
    {"join", vexaCommandJoin},
    {"lappend", vexaCommandLAppend},
    {"lmap", vexaCommandLMap},
    {"lpeek", vexaCommandLStack},
    {"lpop", vexaCommandLStack},
    {"lpush", vexaCommandLStack},
    {"lrand", vexaCommandLRand},
    {"lremove", vexaCommandLRemove},
    {"lreplace", vexaCommandLReplace},
    {"lreverse", vexaCommandLReverse},
    {"lsort", vexaCommandLSort},
    {"ltail", vexaCommandLStack},
    {"split", vexaCommandSplit},
};

}  // namespace

// The header declares this table extern, which gives the const object external linkage so the
// registration code can refer to it.
const vexaBuiltinTable vexaListTransformCommands = vexaTableOf(builtins);
