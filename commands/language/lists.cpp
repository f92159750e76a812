// List text and the commands that build and read lists. Reading list text goes
// through the tokenizers of the substitution area; each command uses the one whose
// rules it relies on (quotes, empty elements, bracket sections differ on purpose).
#include "commands/language/lists.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/splitters.h"
#include "incw/string_edit.h"
#include "incw/wildcard.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/list_cache.h"
#include "interp/subst.h"
#include "interp/variables.h"

// ---- Shared pieces ----

ListItems::~ListItems() { free_string_array(&items, count); }

// A null or empty element leaves no trace, not even a blank, so a caller that must keep an empty
// slot passes "{}" to add_verbatim. Braces go on when the element holds a character of the bracing
// set: with a set of blank and tab, "a b" becomes "{a b}" and "ab" stays bare.
void ListWriter::add(const char *element, const char *bracing) {
  if (!element || !*element) return;
  if (any) text += ' ';
  any = true;
  if (strpbrk(element, bracing)) {
    text += '{';
    text += element;
    text += '}';
  } else {
    text += element;
  }
}

// Unlike add, a null or empty piece still counts as written: it gets its separating blank and sets
// the flag that makes the next piece start with one.
void ListWriter::add_verbatim(const char *piece) {
  if (any) text += ' ';
  any = true;
  text += piece ? piece : "";
}

// The caller owns the copy and releases it with free; the writer keeps its own text.
char *ListWriter::take() const { return vexaListHeapCopy(text); }

// Running out of memory throws instead of returning null, so callers need no null check but must
// hold nothing that an exception would leak. The copy includes the terminator, hence the size plus
// one.
char *vexaListHeapCopy(const std::string &text) {
  char *copy = static_cast<char *>(malloc(text.size() + 1));
  if (!copy) throw std::bad_alloc();
  memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Reads in 64 bits and clamps, so an oversized index stays far out of range instead of wrapping
// into a valid one: 3000000000 becomes 2147483647. A null word reads like an empty one.
int32_t vexaListReadLong(const char *word) {
  int64_t value = read_int64(word ? word : "");
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

// A null text and one made up entirely of characters from the set both give an empty string.
// Blanks between the first and last kept characters stay.
std::string trimmed(const char *text, const char *set) {
  std::string s = text ? text : "";
  size_t first = s.find_first_not_of(set);
  if (first == std::string::npos) return std::string();
  size_t last = s.find_last_not_of(set);
  return s.substr(first, last - first + 1);
}

// Tests just the first three characters, so "end", "end-2" and "ending" all pass; whatever follows
// is for the caller to judge. A true answer also means that word[3] can be read, being the
// terminator at the latest.
bool begins_with_end(const char *word, bool any_case) {
  return any_case ? str_nicmp(word, "end", 3) == 0 : strncmp(word, "end", 3) == 0;
}

// A variable that list commands may rewrite: a plain value that is not a constant.
bool is_plain(const vexaVar *var) { return var->type == VAR_AUTO && !var->is_constant; }

const char *type_name_of(const vexaVar *var) { return var->is_constant ? "const" : var_type_name(var->type); }

}  // namespace

// ---- The list builder and its helpers ----

char *vexaJoinList(const char *const *strings, int32_t count, int32_t max) {
  if (!strings || count <= 0) return nullptr;
  if (max > 0 && count >= max) count = max;
  std::string text;
  for (int32_t k = 0; k < count; ++k) {
    const char *element = strings[k];
    if (k > 0) text += ' ';
    // An empty element is written as "{}" so that its position survives when the text is split
    // again; dropping it would shift every later index.
    if (!element || !*element) {
      text += "{}";
    } else if (element[0] != '{' && strpbrk(element, " \t")) {
      // Braces keep a blank or tab inside one element. An element that already begins with a brace
      // does not come here and is written as it stands, which spares a nested list a second pair.
      text += '{';
      text += element;
      text += '}';
    } else {
      text += element;
    }
  }
  return vexaListHeapCopy(text);
}

// Works in place from the first opening brace to the last closing one and drops what lies outside
// them: "x {a b} y" becomes "a b" and the return is 1. Without a usable pair the text is untouched
// and the return is 0.
int vexaStripBraces(char *text) {
  if (!text) return 0;
  char *open = strchr(text, '{');
  char *last = strrchr(text, '}');
  char *last_open = strrchr(text, '{');
  // Refusing a last opening brace behind the last closing one also guarantees that the first
  // opening brace comes before the last closing one, so the inner length below cannot go negative.
  if (!open || !last || (last_open && last_open > last)) return 0;
  size_t inner = static_cast<size_t>(last - open - 1);
  memmove(text, open + 1, inner);
  text[inner] = 0;
  return 1;
}

// Each call splits one level, and position selects the index for that level. For indices 1 0, the
// first call picks element 1 and calls itself on that text; the second call replaces element 0
// there with the value. Each level then joins its elements again on the way out. The caller frees
// the returned text.
char *vexaListSetNested(const char *text, const int32_t *indices, int32_t count, int32_t position, const char *value,
                        int32_t *failure) {
  int32_t ignored = 0;
  if (!failure) failure = &ignored;
  // An empty index list ends up here too, because position 0 is not below a count of 0; it is
  // reported as failure 2.
  if (!indices || position < 0 || position >= count) {
    *failure = 2;
    return nullptr;
  }
  std::string list = trimmed(text, " \t");
  ListItems items;
  // Empty elements are kept (and written back as "{}"), so no element is lost
  // and every index names the element it counts to.
  items.count = vexaSplitQuotedList(list.c_str(), &items.items, 0, 1);
  int32_t index = indices[position];
  bool last = position == count - 1;
  // An index equal to the element count is refused, so a list cannot grow this way. The code tells
  // where the walk stopped: 3 at the final index, 1 at an outer one.
  if (index < 0 || index >= items.count) {
    *failure = last ? 3 : 1;
    return nullptr;
  }
  // An empty value is stored as "{}" so the slot remains in the list. Both branches yield a heap
  // text, which the item array can own and free like its other elements.
  char *replacement = last ? vexaListHeapCopy(value && *value ? value : "{}")
                           : vexaListSetNested(items.at(index), indices, count, position + 1, value, failure);
  // The old element is freed after the nested call has finished reading it. When that call fails,
  // the element stays and the list is still joined and returned, so a caller must look at *failure
  // as well as at the returned text.
  if (replacement) {
    free(items.items[index]);
    items.items[index] = replacement;
  }
  return vexaJoinList(items.items, items.count, 0);
}

// ---- list, args, concat, llength ----

// "list", "args": ?element ...?
static int vexaCommandList(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Without elements there is no joined text, and the result becomes empty; free accepts the null
  // pointer.
  char *text = argc > 1 ? vexaJoinList(argv + 1, argc - 1, 0) : nullptr;
  vexaSetResult(interp, text ? text : "", 0);
  free(text);
  return VEXA_OK;
}

static int vexaCommandArgs(vexaInterp *interp, int32_t argc, char **argv, void *privdata) {
  return vexaCommandList(interp, argc, argv, privdata);
}

// "concat": ?text ...?
static int vexaCommandConcat(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  std::string joined;
  for (int32_t k = 1; k < argc; ++k) {
    // The separator is added even when a piece trims to nothing, so "a", " " and "b" give two
    // blanks between a and b. Pieces are neither split nor braced, so the elements of a list
    // passed as one word become elements of the joined text.
    if (k > 1) joined += ' ';
    joined += trimmed(argv[k], " \t");
  }
  if (!joined.empty()) vexaSetTextResult(interp, joined);
  return VEXA_OK;
}

int vexaCommandLLength(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  int32_t count = 0;
  // The count kept for this word is tried first, which avoids reading the list text again; the
  // text is counted when there is none.
  if (!vexaListCountOfWord(argc, argv, 1, &count)) count = vexaCountListItems(argv[1]);
  char number[16];
  snprintf(number, sizeof number, "%d", static_cast<int>(count));
  vexaSetResult(interp, number, 0);
  return VEXA_OK;
}

// ---- lindex ----

namespace {

// Splits text with vexaTokeniseList (empty elements kept); *line_end tells
// whether a quoted element was followed by a line end.
void split_list(const char *text, ListItems &out, int16_t *line_end) {
  out.count = vexaTokeniseList(text, &out.items, line_end, 0, 1);
}

// The elements of a list text as split_list gives them: the kept form of the
// command's word 1, or the text split here.
struct ListElements {
  ListItems split;
  const vexaListForm *form = nullptr;  // valid while no script runs
  int16_t line_end = 0;
  // word: the number of the command's word that text is, or -1.
  void of(int32_t argc, char **argv, int32_t word, const char *text) {
    // A kept form belongs to the list cache, so split stays empty and frees nothing. Text that is
    // not a word of the command, such as an element taken out of a nested list, is passed with -1
    // and always split.
    form = word > 0 ? vexaListFormOfWord(argc, argv, word) : nullptr;
    if (form)
      line_end = form->line_end;
    else
      split_list(text, split, &line_end);
  }
  int32_t count() const { return form ? form->count : split.count; }
  const char *at(int32_t k) const {
    if (!form) return split.at(k);
    return form->items[k] ? form->items[k] : "";
  }
};

// The refusal of a quoted element followed by a line end: reported, result "0".
int refuse_line_end(vexaInterp *interp, const char *word) {
  vexaReportError(interp, "%s: List element in quotes followed by \"\\r\\n\" instead of space\r\n", word);
  vexaSetResult(interp, "0", 0);
  return VEXA_ERROR;
}

// Splits text, refusing a quoted element followed by a line end; false after the refusal.
bool split_for_lindex(vexaInterp *interp, const char *word, const char *text, ListItems &out) {
  int16_t line_end = 0;
  split_list(text, out, &line_end);
  if (line_end) refuse_line_end(interp, word);
  return !line_end;
}

// "lindex list end" and "lindex list end-N": only this index word counts.
int lindex_from_end(vexaInterp *interp, int32_t argc, char **argv) {
  ListElements items;
  items.of(argc, argv, 1, argv[1]);
  if (items.line_end) return refuse_line_end(interp, argv[0]);
  // An empty list has no last element; this ends with an error status and an empty result but no
  // message.
  if (items.count() == 0) {
    vexaSetResult(interp, "", 0);
    return VEXA_ERROR;
  }
  // The position is computed in 64 bits because the number after "end-" may be the lowest 32-bit
  // value, and subtracting that would overflow. With 5 elements, "end-1" gives 4 - 1 = 3.
  int64_t index = items.count() - 1;
  if (argv[2][3] == '-') index -= vexaListReadLong(argv[2] + 4);
  // "end--N" would point past the end: nothing there either.
  vexaSetResult(interp, index < 0 || index >= items.count() ? "" : items.at(static_cast<int32_t>(index)), 0);
  return VEXA_OK;
}

// An index word of digits only splits into itself.
bool is_single_index(const char *word) {
  if (!*word) return false;
  for (const char *c = word; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// Walks into nested lists, one index word after another. The current text is
// the list itself (word 1) until the first index is applied.
int lindex_walk(vexaInterp *interp, int32_t argc, char **argv) {
  std::string current;
  bool whole = true;  // current is still word 1, not yet copied
  for (int32_t w = 2; w < argc; ++w) {
    ListItems indices;
    const char *single = is_single_index(argv[w]) ? argv[w] : nullptr;
    if (!single && !split_for_lindex(interp, argv[0], argv[w], indices)) return VEXA_ERROR;
    int32_t index_count = single ? 1 : indices.count;
    auto index_at = [&](int32_t k) { return single ? single : indices.at(k); };
    // An index word that splits into nothing selects the list itself and ends the walk, so any
    // words after it are not looked at.
    if (index_count == 0) {
      vexaSetResult(interp, argv[1], 0);
      return VEXA_OK;
    }
    if (!is_number_chars(index_at(0))) {
      vexaSetResult(interp, "", 0);
      return VEXA_ERROR;
    }
    for (int32_t k = 0; k < index_count; ++k) {
      ListElements elements;
      // The kept form describes word 1 only, so it may be used until the first index has been
      // applied; after that the walk splits the text it has extracted.
      elements.of(argc, argv, whole ? 1 : -1, whole ? argv[1] : current.c_str());
      if (elements.count() <= 1) {  // a single element loses its braces; the index does not matter
        // The braces are stripped in place, so word 1 is copied first and the command's own words
        // stay unchanged.
        if (whole) current = argv[1];
        whole = false;
        vexaStripBraces(&current[0]);
        // Stripping shortens the C text but not the string's own size. For "{a b}" the text
        // becomes "a b" while the size is still 5; cutting it to 3 keeps leftover characters out
        // of the result.
        current.resize(strlen(current.c_str()));
        break;
      }
      if (elements.line_end) return refuse_line_end(interp, argv[0]);
      int32_t index = vexaListReadLong(index_at(k));
      // The element is copied into a string before the current text is replaced, since its storage
      // ends with this round of the loop. An index out of range leaves an empty text, and the walk
      // goes on with that.
      current = index < 0 || index >= elements.count() ? std::string() : std::string(elements.at(index));
      whole = false;
    }
  }
  if (whole) return vexaSetResult(interp, argv[1], 0);
  return vexaSetTextResult(interp, current);
}

// "lindex list N" with N of at most nine digits, read from the list's kept form
// as lindex_walk reads it; false when that does not apply.
bool lindex_kept(vexaInterp *interp, int32_t argc, char **argv) {
  int32_t index = 0, digits = 0;
  for (const char *c = argv[2]; *c; ++c, ++digits) {
    // Nine digits reach 999999999 at most, which fits 32 bits, so the sum below cannot overflow.
    // For "12" it goes from 1 to 1 * 10 + 2 = 12. Longer numbers go to lindex_walk, where they are
    // clamped.
    if (*c < '0' || *c > '9' || digits == 9) return false;
    index = index * 10 + (*c - '0');
  }
  if (digits == 0) return false;
  const vexaListForm *form = vexaListFormOfWord(argc, argv, 1);
  // One element loses its braces, and a quoted element before a line end is refused: lindex_walk's.
  if (!form || form->count <= 1 || form->line_end) return false;
  const char *element = index < form->count ? form->items[index] : nullptr;
  vexaSetResult(interp, element ? element : "", 0);
  return true;
}

}  // namespace

int vexaCommandLIndex(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (argc == 2) {
    vexaSetResult(interp, argv[1], 0);
    return VEXA_OK;
  }
  // The quick path comes first and declines without touching the result, so the full walk can
  // start afresh. An "end" word fails its digit test at the first character.
  if (argc == 3 && lindex_kept(interp, argc, argv)) return VEXA_OK;
  try {
    if (begins_with_end(argv[2], true)) return lindex_from_end(interp, argc, argv);
    return lindex_walk(interp, argc, argv);
  } catch (const std::bad_alloc &) {
    report_exception("vexaCommandLIndex", "Memory allocation");
  }
  return VEXA_ERROR;
}

// ---- lrange ----

int vexaCommandLRange(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  int64_t first = vexaListReadLong(argv[2]);
  if (!*argv[1]) {
    vexaSetResult(interp, "{}", 0);
    return VEXA_OK;
  }
  ListItems split;
  char **cached = nullptr;
  int32_t cached_count = 0;
  vexaListFormHold hold;
  bool from_cache = vexaTclItemsOfWord(argc, argv, 1, &hold, &cached, &cached_count);
  if (!from_cache) split.count = TclTokenised3(argv[1], &split.items, 0, nullptr);
  char **elements = from_cache ? cached : split.items;
  int64_t n = from_cache ? cached_count : split.count;
  int64_t last;
  if (begins_with_end(argv[3], false)) {
    if (argv[3][3] == '-') {
      // Counting back beyond the start lands on element 0 instead of failing: with 5 elements,
      // "end-1" is 3 and "end-7" is 0.
      int64_t back = vexaListReadLong(argv[3] + 4);
      last = back < n ? n - 1 - back : 0;
    } else {
      last = n - 1;
    }
  } else {
    last = vexaListReadLong(argv[3]);
  }
  // Once this check and the next have passed, 0 <= first <= last <= n - 1 holds, which is what
  // makes the element reads in the loop valid. A first index beyond the end, with a valid last, is
  // not an error: it exceeds last and returns without setting a result.
  if (first < 0 || last > n - 1) {
    vexaReportErrorAt(interp, "%s: Invalid range value in %li %li", argv[0], (long)first, (long)last);
    return VEXA_ERROR;
  }
  if (n == 0 || first > last) return VEXA_OK;
  ListWriter out;
  for (int64_t k = first; k <= last; ++k) {
    const char *element = elements[k] ? elements[k] : "";
    // An element whose text is literally "{}" goes out as it is, so it cannot get a second pair of
    // braces. Truly empty elements are dropped by add.
    if (strcmp(element, "{}") == 0)
      out.add_verbatim(element);
    else
      out.add(element, kBraceBlankTab);
  }
  return vexaSetTextResult(interp, out.text);
}

// ---- lassign ----

// "lassign": list var ?var ...?
static int vexaCommandLAssign(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // Constants are refused before anything is assigned.
  for (int32_t k = 2; k < argc; ++k) {
    vexaVar *var = vexaGetVar(interp, argv[k], -1);
    if (var && var->is_constant) {
      vexaReportErrorAt(interp, "%s: Can't assign to const '%s'", argv[0], argv[k]);
      return VEXA_ERROR;
    }
  }
  ListItems items;
  items.count = vexaTokeniseList(argv[1], &items.items, nullptr, 0, 1);
  int32_t names = argc - 2;
  for (int32_t k = 0; k < names; ++k) {
    // Variables without a matching element are set to "{}" rather than left alone. For the list "a
    // b c" and the names x y, x gets a, y gets b and the result is "c".
    const char *value = k < items.count ? items.at(k) : "{}";
    // A failed assignment stops the command, and the variables set before it keep their new
    // values.
    if (set_var(interp, argv[k + 2], value, nullptr) != 0) return VEXA_ERROR;
  }
  if (items.count > names) {
    char *rest = vexaJoinList(items.items + names, items.count - names, 0);
    vexaSetResult(interp, rest ? rest : "{}", 0);
    free(rest);
  }
  return VEXA_OK;
}

// ---- lsearch, in, ni ----

namespace {

struct SearchOptions {
  bool exact = false;
  bool sort = false;
  bool decreasing = false;
  bool negate = false;
  bool nocase = false;
  bool inline_elements = false;
  bool all = false;
  int32_t start = 0;
  int32_t counted = 0;  // option words, "-start" and its value counting two
};

// Maps an option word to the member it sets. "-glob" and "-exact" write the same member with
// opposite values, so the later of the two wins.
struct SearchFlag {
  const char *word;
  bool SearchOptions::*field;  // null: accepted, changes nothing
  bool value;
};

const SearchFlag search_flags[] = {
    {"-glob", &SearchOptions::exact, false},
    {"-exact", &SearchOptions::exact, true},
    {"-sort", &SearchOptions::sort, true},
    {"-decreasing", &SearchOptions::decreasing, true},
    {"-not", &SearchOptions::negate, true},
    {"-nocase", &SearchOptions::nocase, true},
    {"-inline", &SearchOptions::inline_elements, true},
    {"-all", &SearchOptions::all, true},
    {"-sorted", nullptr, false},
    {"-increasing", nullptr, false},
    {"-integer", nullptr, false},
    {"-real", nullptr, false},
    {"-ascii", nullptr, false},
};

const SearchFlag *find_search_flag(const char *word) {
  for (const SearchFlag &flag : search_flags)
    if (strcmp(flag.word, word) == 0) return &flag;
  return nullptr;
}

// Reads the options from word 1 on; false after reporting a bad "-start" value.
bool read_search_options(vexaInterp *interp, int32_t argc, char **argv, SearchOptions &opts) {
  for (int32_t k = 1; k < argc;) {
    const char *word = argv[k];
    if (strcmp(word, "-start") == 0) {
      // Two are counted even when the value is missing, so the word count check in the lsearch
      // command fails and reports it.
      opts.counted += 2;
      if (k + 1 >= argc) break;  // no value: the positions cannot fit
      const char *value = argv[k + 1];
      if (value[0] == '-') {
        vexaReportErrorAt(interp, "%s: %s argument -start '%s'", argv[0], "Invalid", value);
        return false;
      }
      int32_t start = vexaListReadLong(value);
      opts.start = start < 0 ? 0 : start;
      k += 2;
      continue;
    }
    if (const SearchFlag *flag = find_search_flag(word)) {
      if (flag->field) opts.*(flag->field) = flag->value;
      opts.counted++;
      ++k;
      continue;
    }
    if (word[0] != '-') break;
    // Not counting it matters because a list or pattern may itself begin with a dash: for a list
    // "-1" the count stays right and the command still finds its words. A mistyped option fails
    // the same check, since it makes the command one word too long.
    ++k;  // an unknown option word is passed over without being counted
  }
  return true;
}

bool element_matches(const char *element, const char *pattern, const SearchOptions &opts) {
  bool match;
  if (opts.exact)
    match = opts.nocase ? str_icmp(element, pattern) == 0 : strcmp(element, pattern) == 0;
  else
    match = wildcard_match(element, pattern, opts.nocase ? 1 : 0) != 0;
  // With negate set the outcome is flipped: elements that fail the pattern are the ones that
  // match.
  return match != opts.negate;
}

// Searches the list that is the command's word list_word.
int search_list(vexaInterp *interp, int32_t argc, char **argv, int32_t list_word, const char *pattern,
                const SearchOptions &opts) {
  const char *list = argv[list_word];
  if (!*list) {
    vexaSetResult(interp, "-1", 0);
    return VEXA_OK;
  }
  // A sorted search sorts its own copy of the elements.
  ListElements items;
  // Sorting reorders the element array in place, which would corrupt a form shared through the
  // cache, hence the separate split.
  if (opts.sort)
    items.split.count = vexaTokeniseList(list, &items.split.items, nullptr, 0, 1);
  else
    items.of(argc, argv, list_word, list);
  int32_t count = items.count();
  int32_t start = opts.start;
  // A start beyond the end moves back to the last element, so "-start 9" on 3 elements still tests
  // element 2.
  if (count > 0 && start > count - 1) start = count - 1;
  // Elements before start keep their places and the rest are sorted behind them. The positions
  // reported later are those in the sorted order: searching "c a b" for a gives 0, not 1.
  if (opts.sort && count > 0) {
    char **part = items.split.items + start;
    sort_strings(&part, count - start, opts.decreasing ? 2 : 1, opts.nocase ? 1 : 0);
  }
  std::string found;
  char number[16];
  for (int32_t k = start; k < count; ++k) {
    const char *element = items.at(k);
    if (!element_matches(element, pattern, opts)) continue;
    snprintf(number, sizeof number, "%d", static_cast<int>(k));
    if (!opts.all) {
      vexaSetResult(interp, opts.inline_elements ? (*element ? element : "{}") : number, 0);
      return VEXA_OK;
    }
    // Every match is followed by a blank, removed after the loop. Elements holding a blank are
    // braced, so that removal cannot eat into an element.
    if (!opts.inline_elements) {
      found += number;
    } else if (!*element) {
      found += "{}";
    } else if (strchr(element, ' ')) {
      found += '{';
      found += element;
      found += '}';
    } else {
      found += element;
    }
    found += ' ';
  }
  if (!opts.all) {
    vexaSetResult(interp, "-1", 0);
    return VEXA_OK;
  }
  // With no match at all, the search returns npos, and adding one wraps to 0, so the erase works
  // on an empty string too. An "-all" search then answers "{}" instead of "-1".
  found.erase(found.find_last_not_of(' ') + 1);
  return vexaSetTextResult(interp, found.empty() ? std::string("{}") : found);
}

}  // namespace

// "lsearch": ?options? list pattern
static int vexaCommandLSearch(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  try {
    SearchOptions opts;
    if (!read_search_options(interp, argc, argv, opts)) return VEXA_ERROR;
    // Command word, list and pattern make three, and the options must account for the rest.
    // "lsearch -exact {a b} b" has 4 words and 1 counted option, so 1 + 3 = 4 fits and the list is
    // word 2.
    if (opts.counted + 3 != argc) {
      vexaReportErrorAt(interp, "%s: Missing or malformed argument", argv[0]);
      return VEXA_ERROR;
    }
    return search_list(interp, argc, argv, opts.counted + 1, argv[opts.counted + 2], opts);
  } catch (const std::bad_alloc &) {
    report_exception("vexaCommandLSearch", "Memory allocation");
  }
  return VEXA_ERROR;
}

// "in", "ni": list item ?-glob|-nocase?
static int vexaCommandIn(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  char command_word[] = "lsearch";
  char glob_word[] = "-glob";
  char nocase_word[] = "-nocase";
  char *option = nullptr;
  if (argc > 3 && strcmp(argv[3], glob_word) == 0) option = glob_word;
  if (argc > 3 && strcmp(argv[3], nocase_word) == 0) option = nocase_word;
  // The call is rebuilt in the word order of lsearch, with the option in front of the list. The
  // unused slots stay null and end the array.
  char *words[5] = {command_word, argv[1], argv[2], nullptr, nullptr};
  if (option) {
    words[1] = option;
    words[2] = argv[1];
    words[3] = argv[2];
  }
  int status = vexaCommandLSearch(interp, option ? 4 : 3, words, nullptr);
  if (status != VEXA_OK) {
    vexaReportErrorAt(interp, "%s: '%-.30s'... '%s'", argv[0], argv[1], argv[2]);
    return status;
  }
  // No "-inline" is passed, so the result is a position or "-1", and an element whose text is "-1"
  // cannot be mistaken for a miss.
  bool found = strcmp(vexaResultText(interp), "-1") != 0;
  // Both commands share this function and are told apart by the word they were called with. For
  // "ni", a found item compares true with false and yields "0".
  bool is_in = strcmp(argv[0], "ni") != 0;
  vexaSetResult(interp, found == is_in ? "1" : "0", 0);
  return VEXA_OK;
}

// ---- lset ----

namespace {

// The single index of an "end" form, or false after reporting a bad one.
bool read_end_index(vexaInterp *interp, const char *word, const char *index_text, const char *value, int32_t *index) {
  int64_t count = vexaSplitQuotedList(value, nullptr, 1, 1);
  const char *rest = index_text + 3;
  int64_t position = count - 1;
  bool valid = *rest == 0;
  // A minus must be followed by a number that is not negative, so "end--1" is refused; any other
  // text after "end" is invalid as well. With 4 elements, "end-1" gives 3 - 1 = 2.
  if (*rest == '-') {
    int64_t back = vexaListReadLong(rest + 1);
    valid = back >= 0;
    position -= back;
  }
  if (valid && count == 0) {
    vexaReportErrorAt(interp, "%s: Invalid index value %li", word, (long)(position + 1));
    return false;
  }
  if (!valid || position < 0) {
    vexaReportErrorAt(interp, "%s: Invalid end argument", word);
    return false;
  }
  *index = static_cast<int32_t>(position);
  return true;
}

void report_set_failure(vexaInterp *interp, const char *word, int32_t failure) {
  const char *format;
  switch (failure) {
    case 1:
      format = "%s: Element index > total list count";
      break;
    case 2:
      format = "%s: Invalid index into element list";
      break;
    case 3:
      format = "%s: Element index value >= list element count";
      break;
    default:
      format = "%s: Invalid argument";
      break;
  }
  vexaReportErrorAt(interp, format, word);
}

// The variable lset works on, created empty when missing; null after a report.
vexaVar *lset_variable(vexaInterp *interp, const char *word, const char *name) {
  // A missing variable is set to an empty value and then looked up again, because set_var does not
  // hand back the variable it made.
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) {
    if (set_var(interp, name, "", nullptr) != 0) return nullptr;
    var = vexaGetVar(interp, name, -1);
    if (!var) return nullptr;
  }
  vexaPrepareWrite(var);
  if (!is_plain(var)) {
    vexaReportErrorAt(interp, "%s: Variable '%s', object type %s not handled", word, name, type_name_of(var));
    return nullptr;
  }
  return var;
}

}  // namespace

// "lset": var ?index ...? value
static int vexaCommandLSet(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, "", 0);
  vexaVar *var = lset_variable(interp, argv[0], argv[1]);
  if (!var) return VEXA_ERROR;
  const char *value = argv[argc - 1];
  // With three words there is no index, and word 2 is the value. That case and an empty first
  // index word replace the whole variable instead of one element.
  if (argc == 3 || !*argv[2]) return set_var(interp, argv[1], value, nullptr);

  std::string index_text = argv[2];
  // Index words are joined with blanks, so "lset v 1 0 x" and "lset v {1 0} x" follow the same
  // path.
  for (int32_t k = 3; k < argc - 1; ++k) index_text += std::string(" ") + argv[k];
  const char *current = var->val ? var->val : "";
  ListItems index_words;
  int32_t end_index = 0;
  std::vector<int32_t> indices;
  // An "end" form stands for the complete index: "end 0" is refused by read_end_index because of
  // the text after "end", not taken as a nested path.
  if (begins_with_end(index_text.c_str(), false)) {
    if (!read_end_index(interp, argv[0], index_text.c_str(), current, &end_index)) return VEXA_ERROR;
    indices.push_back(end_index);
  } else {
    index_words.count = vexaSplitQuotedList(index_text.c_str(), &index_words.items, 0);
    for (int32_t k = 0; k < index_words.count; ++k) indices.push_back(vexaListReadLong(index_words.at(k)));
  }

  int32_t failure = 0;
  int32_t count = static_cast<int32_t>(indices.size());
  // An empty index list has no array to point to, so the address of end_index takes its place. The
  // count of 0 then leads to failure 2.
  char *rewritten = vexaListSetNested(current, count ? indices.data() : &end_index, count, 0, value, &failure);
  if (rewritten) {
    // The new text is a separate heap block, finished before the store, so it does not matter that
    // current points into the value being replaced. After this call current must not be read
    // again.
    int stored = vexaStoreValue(var, rewritten);
    if (stored == 0 && failure == 0) vexaSetResult(interp, rewritten, 0);
    free(rewritten);
    if (stored != 0) failure = -1;
  } else if (failure == 0) {
    // The value -1 marks a failure without a code of its own and selects the general message in
    // report_set_failure.
    failure = -1;
  }
  if (failure == 0) return VEXA_OK;
  report_set_failure(interp, argv[0], failure);
  return VEXA_ERROR;
}

// ---- unwrap and lcount ----

// "unwrap": text
static int vexaCommandUnwrap(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *from = argv[1];
  const char *to = from + strlen(from);
  while (*from == ' ' || *from == '\t') ++from;
  while (to > from && (to[-1] == ' ' || to[-1] == '\t')) --to;
  // A length of at least two keeps a lone brace from serving as both ends. One outer pair is
  // removed, so "{{a}}" becomes "{a}".
  if (to - from >= 2 && *from == '{' && to[-1] == '}') {
    ++from;
    --to;
  }
  // Elsewhere a length of 0 goes with a terminated text that is meant in full, so an empty span
  // needs an empty text of its own.
  if (to == from)
    vexaSetResult(interp, "", 0);
  else
    vexaSetResult(interp, from, (int32_t)(to - from));
  return VEXA_OK;
}

int vexaCommandLcount(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool from_variable = false;
  // The option is accepted at any place after the first word, and other extra words are ignored.
  for (int32_t k = 2; k < argc; ++k)
    if (strcmp(argv[k], "-var") == 0) from_variable = true;
  const char *list = argv[1];
  if (from_variable) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) {
      vexaReportErrorAt(interp, "%s: Value not found", argv[0]);
      return VEXA_ERROR;
    }
    list = var->val ? var->val : "";
  }
  // Counted on a trimmed copy: a variable keeps its value as it was.
  std::string trimmed = list;
  // The trim shortens the C text in the string's buffer but not its recorded size; the count below
  // reads up to the terminator, so that is enough.
  rtrim_set(trimmed.data(), "\t \r\n");
  int32_t count = TclTokenised3(trimmed.c_str(), nullptr, 1, nullptr);
  char number[24];
  snprintf(number, sizeof number, "%li", (long)count);
  vexaSetResult(interp, number, 0);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

// The commands marked VEXA_CMD_LIST_WORDS are the ones whose code asks for the kept form of a
// word. Others, such as lassign and lcount, split their text themselves. A command that starts
// using the kept form needs its entry here looked at too.
const vexaBuiltin builtins[] = {
    {"lcount", vexaCommandLcount},
    {"unwrap", vexaCommandUnwrap},
    {"args", vexaCommandArgs},
    {"concat", vexaCommandConcat},
    {"in", vexaCommandIn},
    {"lassign", vexaCommandLAssign},
    {"lindex", vexaCommandLIndex, VEXA_CMD_LIST_READER | VEXA_CMD_LIST_WORDS},
    {"list", vexaCommandList},
    {"llength", vexaCommandLLength, VEXA_CMD_LIST_READER | VEXA_CMD_LIST_WORDS},
    {"lrange", vexaCommandLRange, VEXA_CMD_LIST_READER | VEXA_CMD_LIST_WORDS},
    {"lsearch", vexaCommandLSearch, VEXA_CMD_LIST_WORDS},
    {"lset", vexaCommandLSet},
    {"ni", vexaCommandIn},
};

}  // namespace

const vexaBuiltinTable vexaListCommands = vexaTableOf(builtins);
