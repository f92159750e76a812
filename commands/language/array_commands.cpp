// Array commands: the array ensemble (create, exists, get, names, size, trim,
// sort, list, foreach, statistics, unset, swap, walk, item, find, set, setint,
// append, blank) and the conversions between arrays, lists and texts.
#include "commands/language/array_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/language/lists.h"
#include "commands/language/number_commands.h"
#include "commands/language/set_and_upvar.h"
#include "commands/system/option_commands.h"
#include "incw/buffer.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/hash_table.h"
#include "incw/number_text.h"
#include "incw/size_limit.h"
#include "incw/splitters.h"
#include "incw/string_search.h"
#include "incw/subcommands.h"
#include "incw/wildcard.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/preprocessor.h"
#include "interp/subst.h"
#include "interp/variables.h"

// Carries out the script commands that make, read, change and convert arrays. vexaCommandArray
// scans the flags into an ArrayCall and picks a handler by its second word, while dim, array_set,
// is_array and the conversions are commands of their own. A handler returns a status and usually
// leaves its answer as text in the interpreter's result. Elements are reached either straight
// through the variable's hash_table or by name through vexaArrayGet and vexaArraySet, and numbered
// elements count from 0. Some subcommands pass their work on to dim, unset or array_set, so those
// must keep accepting the word layout built here.
static int vexaCommandArraySet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
static int vexaCommandDim(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

namespace {

// ---- Shared pieces ----

// The words of one array command and the flags every subcommand shares.
struct ArrayCall {
  // The words are borrowed from the caller, not copied. command, sub and name read argv[0] to
  // argv[2] unchecked, which holds because vexaCommandArray refuses fewer than three words.
  int32_t argc;
  char **argv;
  // Turned off by -nocomplain. What silence means differs by subcommand: unset skips a missing
  // name, item answers with its fallback, and get still fails but without a message.
  bool complain = true;
  bool pair = false;
  bool nocase = false;
  const char *command() const { return argv[0]; }
  const char *sub() const { return argv[1]; }
  const char *name() const { return argv[2]; }
};

// Several handlers report a missing array only when this is true and otherwise return VEXA_ERROR
// without a message, so a quiet failure is normal for them.
bool verbose() { return opt_verbose || debug_flag; }

std::string number_text(int64_t value) {
  // The longest 64-bit value, with its sign, takes 20 characters and the final zero, so 24 bytes
  // cannot cut a number short.
  char text[24];
  snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

// A count word read as a 32-bit number; negative counts as 0.
int32_t read_count(const char *word) {
  int32_t value = read_long_word(word);
  return value < 0 ? 0 : value;
}

// An element of list output: braced when it holds a blank or a tab (also when it
// already begins with "{"); an empty element adds nothing.
void add_element(std::string &out, const char *text) {
  if (!text) return;
  // The text "a b" comes out as "{a b}" and "{a b}" as "{{a b}}", so one level of splitting gives
  // back what was stored.
  bool brace = strpbrk(text, " \t") != nullptr;
  if (brace) out += '{';
  out += text;
  if (brace) out += '}';
}

// The table of the variable named, or none (also for a variable without one).
hash_table *table_of(vexaInterp *interp, const char *name) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  return var ? var->table : nullptr;
}

// A missing variable and one without a table both count as 0, which lets array_append start a new
// target at subscript 0.
int32_t element_count(vexaInterp *interp, const char *name) {
  hash_table *table = table_of(interp, name);
  return table ? table->count() : 0;
}

// Calls a handler with a word vector built here.
int call_with_words(vexaInterp *interp, vexaCmdFunc handler, std::vector<std::string> words) {
  // The vector of words was passed by value, so these pointers stay valid until the handler
  // returns and no longer. The closing null is not part of the count handed over.
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return handler(interp, static_cast<int32_t>(words.size()), argv.data(), nullptr);
}

// ---- create, exists, size, trim, statistics ----

int array_create(vexaInterp *interp, const ArrayCall &c) {
  // Without a size word one bucket is asked for. The size goes to dim as a bucket count and
  // creates no elements.
  int32_t size = c.argc > 3 ? read_long_word(c.argv[3]) : 1;
  if (size <= 0) return vexaReportErrorAt(interp, "%s create: size <=0 (try: array set)", c.command());
  // dim receives its own word as argv[0], so a message about an existing array begins with "dim"
  // and not with "array".
  return call_with_words(interp, vexaCommandDim, {"dim", c.name(), number_text(size)});
}

int array_exists(vexaInterp *interp, const ArrayCall &c) {
  const char *word = c.name();
  const char *open = strchr(word, '(');
  if (open == word) open = nullptr;  // "(x)" names a variable
  std::string name = word, subscript;
  if (open) {
    // The span counts both brackets, so the subscript is close - 2 characters long: "(10)" is 4
    // long and leaves 2. An empty "()" leaves 0 and is refused, as is a bracket without a partner.
    int32_t close = find_matching_close(open, '(', ')');
    if (close <= 0 || close - 2 < 1) {
      int status = vexaReportErrorAt(interp, "%s %s: Syntax error '%s'", c.command(), c.sub(), word);
      // Set after the report so that "0" is what stays in the result, while the status still tells
      // of the error.
      vexaSetResult(interp, "0", 1);
      return status;
    }
    name.assign(word, static_cast<size_t>(open - word));
    subscript.assign(open + 1, static_cast<size_t>(close - 2));
  }
  // A plain variable has no table and therefore answers 0. The subscript is looked up only once
  // the table is known to exist, and its value is not fetched.
  bool found = table_of(interp, name.c_str()) != nullptr;
  if (found && open) found = vexaArrayGet(interp, name.c_str(), subscript.c_str(), nullptr, 0) == 1;
  return vexaSetTextResult(interp, found ? "1" : "0");
}

int array_size(vexaInterp *interp, const ArrayCall &c) {
  hash_table *table = table_of(interp, c.name());
  if (!table) return VEXA_OK;
  return vexaSetIntResult(interp, table->count());
}

int array_trim(vexaInterp *interp, const ArrayCall &c) {
  hash_table *table = table_of(interp, c.name());
  if (!table) return vexaReportErrorAt(interp, "%s %s: Invalid array", c.command(), c.sub());
  // Gives 1 for -left, 2 for -right and 0 for another word. The 0 also tells the four-word form
  // that its word is a set of characters.
  auto side_of = [](const char *word) { return strcmp(word, "-left") == 0 ? 1 : strcmp(word, "-right") == 0 ? 2 : 0; };
  const char *chars = nullptr;
  int32_t mode = 0;
  // With one extra word, "-left" sets the side while "xy" becomes the characters with side 0. With
  // two, the characters come first and the side second. With more, only a side is looked for and
  // chars stays null.
  if (c.argc == 4) {
    mode = side_of(c.argv[3]);
    if (mode == 0) chars = c.argv[3];
  } else if (c.argc == 5) {
    chars = c.argv[3];
    mode = side_of(c.argv[4]);
  } else {
    for (int32_t k = 3; k < c.argc && mode == 0; ++k) mode = side_of(c.argv[k]);
  }
  table->trim_values(chars, mode);
  return VEXA_OK;
}

int array_statistics(vexaInterp *interp, const ArrayCall &c) {
  hash_table *table = table_of(interp, c.name());
  if (table) {
    table->print_statistics();
    return VEXA_OK;
  }
  if (c.complain && verbose())
    return vexaReportErrorAt(interp, "%s %s: No such array '%s'", c.command(), c.sub(), c.name());
  // The failure is passed on without a message when -nocomplain was given or verbose output is
  // off.
  return VEXA_ERROR;
}

// ---- get and names ----

// Whether a key is listed: no pattern, an equal key with -exact, else a
// wildcard match.
bool key_taken(const char *key, const char *pattern, bool exact, bool nocase) {
  if (!pattern) return true;
  if (exact) return nocase ? str_icmp(key, pattern) == 0 : strcmp(key, pattern) == 0;
  // Only an answer of exactly 1 counts as a match; other return values leave the key out.
  return wildcard_match(key, pattern, nocase ? 1 : 0) == 1;
}

// Serves both get and names. The keys that pass the pattern are joined into one text, each
// followed by its value when with_values is set.
int list_keys(vexaInterp *interp, const ArrayCall &c, bool with_values) {
  const char *pattern = nullptr;
  bool exact = false;
  for (int32_t k = 3; k < c.argc; ++k) {
    // The first word without a leading "-" is the pattern and later ones are ignored, so a pattern
    // cannot itself begin with "-".
    if (c.argv[k][0] != '-' && !pattern) pattern = c.argv[k];
    if (strcmp(c.argv[k], "-exact") == 0) exact = true;
  }
  vexaVar *var = vexaGetVar(interp, c.name(), -1);
  if (!var || !var->table) {
    // get reports a missing array unless -nocomplain was given; names does so only when output is
    // verbose as well. The remaining cases fail without a message.
    if (with_values && c.complain)
      return vexaReportErrorAt(interp, "%s %s: No array variable '%s'", c.command(), c.sub(), c.name());
    if (!with_values && c.complain && verbose())
      return vexaReportErrorAt(interp, "%s %s: No such array variable '%s'", c.command(), c.sub(), c.name());
    return VEXA_ERROR;
  }
  // An array marked to ignore case is matched that way even when -nocase is not among the words.
  bool nocase = c.nocase || var->ignore_case;
  ListItems keys, values;
  keys.count = var->table->keys_and_values(&keys.items, &values.items);
  // One call fills both lists and returns a single count, so it is copied here. Key k and value k
  // belong together.
  values.count = keys.count;
  // An array without elements is a failure, whereas a pattern that matches nothing succeeds with
  // an empty text.
  if (keys.count <= 0) return VEXA_ERROR;
  std::string out;
  bool any = false;
  for (int32_t k = 0; k < keys.count; ++k) {
    if (!key_taken(keys.at(k), pattern, exact, nocase)) continue;
    // With elements a=1 and b="x y", -pair gives "{a 1} {b {x y}} " with a blank after each group,
    // also the last. Without it the text is "a 1 b {x y}".
    if (c.pair) {
      out += '{';
      if (with_values) {
        add_element(out, keys.at(k));
        out += ' ';
        add_element(out, values.at(k));
      } else {
        out += keys.at(k);
      }
      out += "} ";
      continue;
    }
    // Neither k nor the length of out would do as the test: earlier keys may have been filtered
    // out, and an empty key adds nothing to the text.
    if (any) out += ' ';
    any = true;
    add_element(out, keys.at(k));
    if (with_values) {
      out += ' ';
      add_element(out, values.at(k));
    }
  }
  return vexaSetTextResult(interp, out);
}

int array_get(vexaInterp *interp, const ArrayCall &c) { return list_keys(interp, c, true); }
int array_names(vexaInterp *interp, const ArrayCall &c) { return list_keys(interp, c, false); }

// ---- sort and list ----

int compare_int_ascending(const void *a, const void *b) {
  // qsort passes the addresses of the list's slots, so one more step leads to the text. A null
  // entry is read as an empty text.
  const char *x = *static_cast<const char *const *>(a), *y = *static_cast<const char *const *>(b);
  int64_t m = read_int64(x ? x : ""), n = read_int64(y ? y : "");
  // Two comparisons give -1, 0 or 1. Subtracting could overflow 64 bits, and cutting the
  // difference down to int could lose its sign.
  return (m > n) - (m < n);
}
// Swapping the arguments reverses the order, so both directions read the numbers in the same way.
int compare_int_descending(const void *a, const void *b) { return compare_int_ascending(b, a); }

// Handles "sort" and "list" alike, up to the step that orders the items. The outcome goes to an
// array with -array, to a variable when a fourth plain word is given, or else to the result.
int array_sort(vexaInterp *interp, const ArrayCall &c) {
  // Counts the words that are not options: "array sort a" gives 3 and returns its text, "array
  // sort a out" gives 4 and stores the text in out.
  int32_t counted = 0;
  for (int32_t k = 0; k < c.argc; ++k)
    if (c.argv[k][0] != '-') ++counted;
  const char *target = nullptr;
  bool names = false, numeric = false;
  for (int32_t k = 1; k < c.argc; ++k) {
    if (strcmp(c.argv[k], "-array") == 0 && k + 1 < c.argc) {
      // The word after -array is consumed here, so it is not tested as an option itself.
      target = c.argv[++k];
    } else if (strcmp(c.argv[k], "-names") == 0) {
      names = true;
    } else if (strcmp(c.argv[k], "-numeric") == 0) {
      numeric = true;
    }
  }
  hash_table *table = table_of(interp, c.name());
  if (!table) {
    if (c.complain && verbose())
      return vexaReportErrorAt(interp, "%s %s: No such array variable '%s'", c.command(), c.sub(), c.name());
    return VEXA_ERROR;
  }
  ListItems items;
  // Only one side is fetched: with -names the subscripts are put in order, otherwise the values,
  // and the link between the two is not kept.
  items.items = names ? table->keys(&items.count) : table->values(&items.count);
  // "list" skips this block and so keeps the order in which the table hands the items out.
  if (str_icmp(c.sub(), "sort") == 0 && items.count > 1) {
    bool ascending = true;
    // The first of -reverse and -normal decides, and its second letter tells them apart. Without
    // either the order is ascending.
    for (int32_t k = 2; k < c.argc; ++k) {
      if (strcmp(c.argv[k], "-reverse") == 0 || strcmp(c.argv[k], "-normal") == 0) {
        ascending = c.argv[k][1] == 'n';
        break;
      }
    }
    if (numeric)
      qsort(items.items, static_cast<size_t>(items.count), sizeof(char *),
            ascending ? compare_int_ascending : compare_int_descending);
    else
      sort_strings(&items.items, items.count, ascending ? 1 : 2, 1);
  }
  if (target) {
    // Item k is written to subscript k, so three items fill 0, 1 and 2. Nothing here empties the
    // target first; elements it already holds under other subscripts are not touched.
    for (int32_t k = 0; k < items.count; ++k) {
      if (vexaArraySet(interp, target, number_text(k).c_str(), items.at(k), 0, 0, 0) != VEXA_OK)
        return vexaReportErrorAt(interp, "array sort: Failed to write %s(%li)", target, static_cast<long>(k));
    }
    return vexaSetIntResult(interp, items.count);
  }
  std::string out;
  for (int32_t k = 0; k < items.count; ++k) {
    if (k) out += ' ';
    add_element(out, items.at(k));
  }
  if (counted < 4) return vexaSetTextResult(interp, out);
  // A variable that cannot take the text (an array, a constant) has been
  // reported by set_var; the sort then fails instead of claiming a count.
  if (set_var(interp, c.argv[3], out.c_str(), nullptr) != 0) return VEXA_ERROR;
  return vexaSetIntResult(interp, items.count);
}

// ---- foreach ----

int array_foreach(vexaInterp *interp, const ArrayCall &c) { return vexaArrayForeach(interp, c.argc - 1, c.argv + 1); }

// ---- unset ----

// Removes one whole array (or any variable) named by target; false on failure
// with *status set, true when done or skipped (*removed tells which).
bool unset_whole(vexaInterp *interp, const ArrayCall &c, const char *target, bool with_const, bool *removed,
                 int *status) {
  *removed = false;
  vexaVar *var = vexaGetVar(interp, target, -1);
  if (!var) {
    // -nocomplain skips a missing name. Without it the name stops the whole command only in
    // verbose mode; otherwise it is passed over and not counted.
    if (!c.complain) return true;
    vexaSetResult(interp, "0", 1);
    if (!verbose()) return true;
    *status = vexaReportErrorAt(interp, "%s %s: No such array '%s'", c.command(), c.sub(), target);
    return false;
  }
  if (var->is_constant && !with_const) {
    // A constant is left in place unless -const was given. Without -nocomplain this ends the
    // command, with or without a message.
    if (!c.complain) return true;
    *status = verbose() ? vexaReportErrorAt(interp, "%s: Can't unset a const '%s'", c.command(), target) : VEXA_ERROR;
    vexaSetResult(interp, "0", 1);
    return false;
  }
  // A link only goes away; the owner's table is released here, so that unset
  // meets a plain variable and does not hand it back to this command.
  if (!var->parent && (var->table || var->type == VAR_ARRAY)) {
    if (var->table) var->table->clear();
    vexaSetVarTable(var, nullptr, VAR_AUTO);
    // A constant gets this far only when -const was given, so the mark can go before unset sees
    // the variable.
    var->is_constant = 0;
  }
  // A variable that is not a link has already lost its table at this point, so a failure here does
  // not leave the old elements behind.
  if (call_with_words(interp, vexaCommandUnset, {"unset", target}) != VEXA_OK) {
    vexaSetResult(interp, "0", 1);
    *status = VEXA_ERROR;
    return false;
  }
  *removed = true;
  return true;
}

int array_unset(vexaInterp *interp, const ArrayCall &c) {
  // The options are read in a pass of their own, so -const also covers names that stand before it.
  bool with_const = false;
  for (int32_t k = 2; k < c.argc; ++k)
    if (strcmp(c.argv[k], "-const") == 0) with_const = true;
  int32_t removed = 0;
  // Starts at the name word, so one command can remove several arrays and elements, such as "array
  // unset a b(1)". Targets handled before a failure stay removed.
  for (int32_t k = 2; k < c.argc; ++k) {
    const char *target = c.argv[k];
    if (target[0] == '-') continue;
    const char *open = strchr(target, '(');
    if (!open) {
      bool done = false;
      int status = VEXA_ERROR;
      if (!unset_whole(interp, c, target, with_const, &done, &status)) return status;
      if (done) ++removed;
      continue;
    }
    const char *close = strchr(target, ')');
    // In "a()" the brackets are 1 apart and the word is refused; "a(1)" gives 2, the least that
    // holds a subscript.
    if (!close || close - open < 2) {
      int status = vexaReportErrorAt(interp, "%s %s: %s Syntax error", c.command(), c.sub(), target);
      vexaSetResult(interp, "0", 1);
      return status;
    }
    // unset gets the whole word with its brackets and finds the element itself. With -nocomplain a
    // failure here is passed over and not counted.
    if (call_with_words(interp, vexaCommandUnset, {"unset", target}) == VEXA_OK) {
      ++removed;
    } else if (c.complain) {
      vexaSetResult(interp, "0", 1);
      return VEXA_ERROR;
    }
  }
  // Arrays, plain variables and single elements each add one to this count.
  return vexaSetIntResult(interp, removed);
}

// ---- swap, walk ----

int array_swap(vexaInterp *interp, const ArrayCall &c) {
  // Leaves an empty result after the report. It answers both too few words and a name without a
  // table.
  auto syntax_error = [&]() {
    int status = vexaReportError(interp, "%s %s: Syntax error\r\n", c.command(), c.sub());
    vexaSetResult(interp, "", 0);
    return status;
  };
  // The row for swap only asks for three words, so the two subscripts must be checked before
  // argv[3] and argv[4] are read.
  if (c.argc < 5) return syntax_error();
  vexaSetResult(interp, "0", 1);
  if (!table_of(interp, c.name())) return syntax_error();
  const char *first = c.argv[3], *second = c.argv[4];
  char *value1 = nullptr, *value2 = nullptr;
  bool has1 = vexaArrayGet(interp, c.name(), first, &value1, 0) == 1;
  bool has2 = vexaArrayGet(interp, c.name(), second, &value2, 0) == 1;
  if (!has1 || !has2)
    return vexaReportErrorAt(interp, "%s %s: Subscript '%s' not found in %s", c.command(), c.sub(),
                             has1 ? second : first, c.name());
  // Both values are copied before the first write, because the pointers may lead into the array's
  // own storage. With x=1 and y=2, x is given 2 and y then gets its 1 from the copy.
  std::string text1 = value1 ? value1 : "", text2 = value2 ? value2 : "";
  if (vexaArraySet(interp, c.name(), first, text2.c_str(), 0, 0, 0) != VEXA_OK ||
      vexaArraySet(interp, c.name(), second, text1.c_str(), 0, 0, 0) != VEXA_OK)
    return vexaReportErrorAt(interp, "%s %s: Failed to update %s", c.command(), c.sub(), c.name());
  return vexaSetTextResult(interp, "1");
}

int array_walk(vexaInterp *interp, const ArrayCall &c) {
  bool integer = false, bare = false;
  int32_t limit = 0;
  for (int32_t k = 3; k < c.argc; ++k) {
    // The scan ends at -integer, so a limit has to stand before it: "array walk a 5 -integer"
    // shows subscripts 0 to 4 at most.
    if (strcmp(c.argv[k], "-integer") == 0) {
      integer = true;
      break;
    }
    if (strcmp(c.argv[k], "-bare") == 0)
      bare = true;
    else
      limit = read_count(c.argv[k]);
  }
  hash_table *table = table_of(interp, c.name());
  if (!table) return vexaReportErrorAt(interp, "%s %s: Variable '%s' not found", c.command(), c.sub(), c.name());
  if (!integer) {
    table->dump(limit, cgi_mode, bare ? 1 : 0);
    return VEXA_OK;
  }
  int32_t count = table->count();
  console_printf("ARRAY WALK: %s (%li elements)\r\n\r\n", c.name(), static_cast<long>(count));
  // With 10 elements a limit of 3 tries subscripts 0, 1 and 2, while 0 or anything from 10 up
  // tries 0 to 9.
  int32_t end = limit >= 1 && limit < count ? limit : count;
  for (int32_t k = 0; k < end; ++k) {
    char *value = nullptr;
    // A number that is not a key is left out of the listing, and text subscripts do not appear in
    // this form.
    if (table->get(number_text(k).c_str(), &value)) console_printf("%li:\t'%s'\r\n", static_cast<long>(k), value);
  }
  return VEXA_OK;
}

// ---- item, find ----

int array_item(vexaInterp *interp, const ArrayCall &c) {
  // The last word after the subscript that is neither -nocase nor -nocomplain becomes the
  // fallback; without one it is the empty text.
  const char *fallback = "";
  for (int32_t k = 4; k < c.argc; ++k)
    if (strcmp(c.argv[k], "-nocase") != 0 && strcmp(c.argv[k], "-nocomplain") != 0) fallback = c.argv[k];
  vexaSetResult(interp, "", 0);
  vexaVar *var = vexaGetVar(interp, c.name(), -1);
  if (!var) {
    // -nocomplain turns a missing variable into the fallback, but a variable that exists without a
    // table is still an error below.
    if (!c.complain) return vexaSetTextResult(interp, fallback);
    if (verbose())
      return vexaReportErrorAt(interp, "%s %s: Array '%s' not found (Use -nocomplain)", c.command(), c.sub(), c.name());
    return VEXA_ERROR;
  }
  if (!var->table) return vexaReportErrorAt(interp, "array item: Empty variable");
  char *value = nullptr;
  // An element that is found wins over the fallback even when its value is null, which is returned
  // as an empty text.
  if (var->table->find_key(c.argv[3], &value, c.nocase ? 1 : 0)) return vexaSetTextResult(interp, value ? value : "");
  return vexaSetTextResult(interp, fallback);
}

int array_find(vexaInterp *interp, const ArrayCall &c) {
  int32_t length = 0, occurrence = 0;
  // The occurrence is read only from the word right after the value searched for, and stays 0 when
  // an option stands there.
  if (c.argc > 4 && c.argv[4][0] != '-') occurrence = read_count(c.argv[4]);
  for (int32_t k = 4; k < c.argc; ++k) {
    if (strcmp(c.argv[k], "-length") == 0 && k + 1 < c.argc) {
      length = read_long_word(c.argv[++k]);
      if (length < 1) length = 0;
    }
  }
  hash_table *table = table_of(interp, c.name());
  if (!table) return vexaReportErrorAt(interp, "%s %s: Array '%s' not found", c.command(), c.sub(), c.name());
  const char *key = table->find_by_value(c.argv[3], c.nocase ? 1 : 0, length, occurrence);
  // No match is still a success, with an empty text, so the caller has to look at the result and
  // not at the status.
  return vexaSetTextResult(interp, key ? key : "");
}

// ---- set, setint, append, blank ----

int array_set(vexaInterp *interp, const ArrayCall &c) {
  // Dropping the first word makes "set" argv[0] and the array name argv[1], the layout that
  // array_set expects.
  return vexaCommandArraySet(interp, c.argc - 1, c.argv + 1, nullptr);
}

int array_setint(vexaInterp *interp, const ArrayCall &c) {
  bool is_const = false;
  int32_t base = 0;
  std::vector<int32_t> lists;
  for (int32_t k = 3; k < c.argc; ++k) {
    if (strcmp(c.argv[k], "-const") == 0) {
      is_const = true;
    } else if (strcmp(c.argv[k], "-nocase") == 0) {
      continue;
    } else if (strcmp(c.argv[k], "-base") == 0 && k + 1 < c.argc) {
      base = read_count(c.argv[++k]);
    } else {
      // Positions are kept instead of texts so that the error message can name the argument. Lists
      // can only be told from options once the scan is over, which also shows which list is last.
      lists.push_back(k);
    }
  }
  if (!*c.argv[3]) return vexaReportErrorAt(interp, "%s %s: Requires at least 1 list item", c.command(), c.sub());
  // Kept in 64 bits so that adding up the stored counts cannot overflow; the value is held at
  // INT32_MAX before it is passed on. With -base 10 and a first list that stores 3 elements, the
  // second starts at 13.
  int64_t next = base;
  for (size_t n = 0; n < lists.size(); ++n) {
    int32_t k = lists[n];
    int32_t stored = 0;
    // The array becomes constant only with its last list, or the next list
    // could not be stored.
    bool last = n + 1 == lists.size();
    int32_t first = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
    int status = vexaArraySetInt(interp, c.name(), c.argv[k], &stored, first, is_const && last ? 1 : 0,
                                 c.nocase ? 1 : 0);
    if (status != VEXA_OK) {
      vexaReportErrorAt(interp, "%s %s: Error setting '%s' using '%.40s'... (arg %li)", c.command(), c.sub(), c.name(),
                        c.argv[k], static_cast<long>(k));
      return status;
    }
    next += stored;
  }
  return VEXA_OK;
}

int array_append(vexaInterp *interp, const ArrayCall &c) {
  const char *target = c.argv[2], *source = c.argv[3];
  int32_t count = c.argc > 4 ? read_long_word(c.argv[4]) : 0;
  // Both sizes are taken before the first write. An array of 3 appended to itself therefore gains
  // 3 elements and stops, instead of chasing its own growing end.
  int32_t target_count = element_count(interp, target);
  int32_t source_count = element_count(interp, source);
  // Without a count, or with one below 1 or beyond the source, the whole source is taken. With 3
  // elements in the target, 5 in the source and a count of 2, source 0 and 1 go to 3 and 4 and the
  // result is 5.
  if (count < 1 || count >= source_count) count = source_count;
  for (int32_t k = 0; k < count; ++k) {
    char *value = nullptr;
    vexaArrayGet(interp, source, number_text(k).c_str(), &value, 0);
    // A subscript missing from the source is written to the target as an empty text.
    std::string text = value ? value : "";  // the write may replace the source's own text
    vexaArraySet(interp, target, number_text(int64_t{target_count} + k).c_str(), text.c_str(), 0, 0, 0);
  }
  return vexaSetIntResult(interp, int64_t{target_count} + count);
}

int array_blank(vexaInterp *interp, const ArrayCall &c) {
  int32_t count = read_count(c.argv[3]);
  if (count <= 0) return VEXA_OK;
  const char *fill = c.argc > 4 ? c.argv[4] : "";
  int64_t start = 0;
  // -start is looked for only behind the fill text and needs a word after it. A count of 3 with
  // -start 5 fills 5, 6 and 7.
  for (int32_t k = 5; k + 1 < c.argc; ++k) {
    if (strcmp(c.argv[k], "-start") == 0) {
      start = read_count(c.argv[k + 1]);
      break;
    }
  }
  int status = VEXA_OK;
  int32_t set = 0;
  for (int32_t k = 0; k < count; ++k) {
    status = vexaArraySet(interp, c.name(), number_text(start + k).c_str(), fill, 0, 0, 0);
    if (status != VEXA_OK) break;
    ++set;
  }
  // The number of elements written is set even when a write failed, so a caller can see how far
  // the fill got.
  vexaSetIntResult(interp, set);
  return status;
}

// ---- Dispatch ----

typedef int (*SubcommandHandler)(vexaInterp *interp, const ArrayCall &c);

// The subcommands in the order they are tested. "exist" takes any word that
// begins with it; the rows from "item" on need a fourth word.
const vexaSubcommand<SubcommandHandler> subcommands[] = {
    {"create", array_create, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"exist", array_exists, 3, VEXA_ANY_WORDS, VEXA_MATCH_PREFIX},
    {"is_set", array_exists, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"get", array_get, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"names", array_names, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"size", array_size, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"trim", array_trim, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"sort", array_sort, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"list", array_sort, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"foreach", array_foreach, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"statistics", array_statistics, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"unset", array_unset, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"swap", array_swap, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"walk", array_walk, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"item", array_item, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"find", array_find, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"set", array_set, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"setint", array_setint, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"append", array_append, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"blank", array_blank, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

// A word short of a fourth word is a wrong count even when no row knows it.
int dispatch(vexaInterp *interp, const ArrayCall &c) {
  // The least word count in each row is what lets a handler read argv[2], and from "item" on
  // argv[3], without a check of its own.
  auto run = [interp, &c](const vexaSubcommand<SubcommandHandler> &row) { return row.handler(interp, c); };
  return vexaDispatchSubcommand(subcommands, c.sub(), c.argc, run, [interp, &c](vexaSubcommandLookup lookup) {
    if (lookup == VEXA_SUBCOMMAND_WRONG_COUNT || c.argc < 4) return vexaWrongArgs(interp, c.argc, c.argv);
    return vexaReportErrorAt(interp, "array %s: Not implemented", c.sub());
  });
}

// ---- foreach ----

// The keys of a table in bucket order, each bucket's chain from its first node.
std::vector<std::string> keys_in_bucket_order(const hash_table &table) {
  std::vector<std::string> keys;
  hash_node **buckets = table.buckets();
  // A table may have no bucket array at all; it then counts as empty.
  if (!buckets) return keys;
  for (int32_t b = 0; b < table.bucket_count; ++b)
    for (hash_node *node = buckets[b]; node; node = node->next)
      if (node->key) keys.push_back(node->key);
  return keys;
}

int run_foreach(vexaInterp *interp, const char *array, const char *value_var, const char *key_var, const char *body,
                const hash_table &table) {
  // The keys are taken first: the body may add or remove elements, and a
  // table that grows moves its nodes. Each value is read when its turn comes.
  std::vector<std::string> keys = keys_in_bucket_order(table);
  // A table without keys ends the loop as a failure before the body has run once.
  if (keys.empty()) return VEXA_ERROR;
  int status = VEXA_OK;
  for (const std::string &key : keys) {
    // The table is looked up again on each round, since the body may have unset the array. If it
    // is gone the loop ends with the status of the round before, which is VEXA_OK.
    hash_table *current = table_of(interp, array);
    if (!current) break;
    char *value = nullptr;
    // The entry's own value: get could answer a key differing only in case
    // that comes first in the same bucket.
    if (!current->find_key(key.c_str(), &value, 0)) continue;
    std::string text = value ? value : "";
    set_var(interp, value_var, text.c_str(), nullptr);
    if (key_var) set_var(interp, key_var, key.c_str(), nullptr);
    status = vexaEval(interp, body, 0, 0, nullptr);
    // These three let the loop go on. A break ends it as a success, and another status, such as an
    // error, ends it and is handed to the caller.
    if (status == VEXA_OK || status == VEXA_CONTINUE || status == VEXA_DEFINED) {
      status = VEXA_OK;
      continue;
    }
    if (status == VEXA_BREAK) status = VEXA_OK;
    break;
  }
  return status;
}

}  // namespace

int vexaArrayForeach(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc < 4) return vexaWrongArgs(interp, argc, argv);
  // The body is the last word. Five words are array, value variable, key variable and body after
  // the command; with another count no key variable is set.
  const char *array = argv[1], *value_var = argv[2], *body = argv[argc - 1];
  const char *key_var = argc == 5 ? argv[3] : nullptr;
  // Both iterators are unset when the loop ends, so a variable that already has the name is
  // refused instead of being lost.
  if (vexaGetVar(interp, value_var, -1))
    return vexaReportErrorAt(interp, "%s: Value iterator '%s' already exists", "foreach", value_var);
  if (key_var && vexaGetVar(interp, key_var, -1))
    return vexaReportErrorAt(interp, "%s: Subscript iterator '%s' already exists", "foreach", key_var);
  vexaVar *var = vexaGetVar(interp, array, -1);
  if (!var || var->type != VAR_ARRAY) return vexaReportErrorAt(interp, "%s: '%s' is not an array", "foreach", array);
  if (!var->table) return vexaReportErrorAt(interp, "%s: Array '%s' does not exist", "foreach", array);
  int status;
  // Exceptions are caught here and not left to the caller, so that the iterators are removed on
  // this way out too.
  try {
    status = run_foreach(interp, array, value_var, key_var, body, *var->table);
  } catch (const VexaFault &fault) {
    report_exception("foreach", fault.message);
    status = VEXA_ERROR;
  } catch (const std::bad_alloc &) {
    report_exception("foreach", "Memory allocation");
    status = VEXA_ERROR;
  }
  vexaUnsetVar(interp, value_var);
  if (key_var) vexaUnsetVar(interp, key_var);
  return status;
}

// "array": subcommand name ?argument ...? ?options?. unset and source call it
// directly with "array", "unset", name ?-nocomplain? to remove an array.
static int vexaCommandArray(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  ArrayCall call{argc, argv};
  // The flags are noted wherever they stand but stay among the words, so a handler that scans argv
  // meets them again and has to step over them.
  for (int32_t k = 1; k < argc; ++k) {
    if (strcmp(argv[k], "-nocomplain") == 0) call.complain = false;
    if (strcmp(argv[k], "-pair") == 0) call.pair = true;
    if (strcmp(argv[k], "-nocase") == 0) call.nocase = true;
  }
  try {
    // A fault or a failed allocation in a handler ends here as a report and VEXA_ERROR, so it does
    // not travel further up through the interpreter.
    return dispatch(interp, call);
  } catch (const VexaFault &fault) {
    report_exception("vexaCommandArray", fault.message);
  } catch (const std::bad_alloc &) {
    report_exception("vexaCommandArray", "Memory allocation");
  }
  return VEXA_ERROR;
}

// ---- Conversions ----

namespace {

int unknown_option(vexaInterp *interp, char **argv, const char *word) {
  return vexaReportErrorAt(interp, "%s: Unknown option '%s'", argv[0], word);
}

int write_failed(vexaInterp *interp, char **argv, const char *name, int64_t index) {
  return vexaReportErrorAt(interp, "%s: Failed to write %s(%li)", argv[0], name, static_cast<long>(index));
}

struct JoinOptions {
  // A null pointer means the option was not given, which differs from an empty text. A stop of 0
  // means up to the end.
  const char *stop_text = nullptr;
  const char *join = nullptr;
  int32_t stop = 0;
  int32_t start = 0;
  bool nocase = false;
};

// Reads the options of array_to_string; the word at fault, or none.
const char *read_join_options(int32_t argc, char **argv, JoinOptions &options) {
  for (int32_t k = 2; k < argc; ++k) {
    const char *word = argv[k];
    if (strcmp(word, "-nocase") == 0) {
      options.nocase = true;
      continue;
    }
    bool valued = strcmp(word, "-stopstr") == 0 || strcmp(word, "-stop") == 0 || strcmp(word, "-start") == 0 ||
                  strcmp(word, "-join") == 0;
    // An option that lacks its value is returned like an unknown word, so "-join" at the end of
    // the line is the word named in the message.
    if (!valued || k + 1 >= argc) return word;
    const char *value = argv[++k];
    if (strcmp(word, "-stopstr") == 0) {
      options.stop_text = value;
    } else if (strcmp(word, "-stop") == 0) {
      options.stop = read_long_word(value);
    } else if (strcmp(word, "-start") == 0) {
      options.start = read_count(value);
    } else {
      options.join = value;
    }
  }
  return nullptr;
}

}  // namespace

// "array_to_string": name ?-start n? ?-stop n? ?-stopstr text? ?-join text? ?-nocase?
static int vexaCommandArrayToString(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  JoinOptions options;
  if (const char *bad = read_join_options(argc, argv, options)) return unknown_option(interp, argv, bad);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  if (!var || var->type != VAR_ARRAY || !var->table)
    return vexaReportErrorAt(interp, "%s: Error accessing array '%s'", argv[0], argv[1]);
  int32_t n = var->table->count();
  if (n <= 0) return vexaSetTextResult(interp, "");
  // A start beyond the end is moved back to the last element: with 5 elements, -start 9 begins at
  // 4.
  int32_t start = options.start > n - 1 ? n - 1 : options.start;
  // The stop is exclusive. With 5 elements, -start 1 -stop 3 joins elements 1 and 2; a stop of 0,
  // a negative one or one above 5 runs to the end.
  int32_t end = options.stop > 0 && options.stop <= n ? options.stop : n;
  Buffer text;
  for (int32_t k = start; k < end; ++k) {
    char *value = nullptr;
    // A number that is not a key, or has no value, adds nothing and does not end the loop.
    if (!var->table->find_key(number_text(k).c_str(), &value, 0) || !value) continue;
    // The value that equals the stop text ends the joining and is not part of the result itself.
    if (options.stop_text &&
        (options.nocase ? str_icmp(value, options.stop_text) : strcmp(value, options.stop_text)) == 0)
      break;
    if (k != start && options.join) text.addstr(options.join);
    text.addstr(value);
  }
  // detach hands the block over to this function, which has to free it once the result is set. A
  // null block is treated as memory having run out.
  char *built = text.detach();
  if (!built) throw std::bad_alloc();
  vexaSetResult(interp, built, static_cast<int32_t>(strlen(built)));
  free(built);
  return VEXA_OK;
}

// "string_to_array": text name ?-chars? ?-asc? ?-stopchar c? ?-start n? ?-append?
static int vexaCommandStringToArray(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1], *name = argv[2];
  bool chars = false, codes = false, append = false;
  // The default of 0 never cuts a text short, because the loop over the characters ends at the
  // final zero anyway.
  char stop = 0;
  int64_t start = 0;
  for (int32_t k = 3; k < argc; ++k) {
    const char *word = argv[k];
    if (strcmp(word, "-chars") == 0) {
      chars = true;
    } else if (strcmp(word, "-asc") == 0) {
      codes = true;
    } else if (strcmp(word, "-append") == 0) {
      append = true;
    } else if (strcmp(word, "-stopchar") == 0 && k + 1 < argc) {
      stop = argv[++k][0];
    } else if (strcmp(word, "-start") == 0 && k + 1 < argc) {
      start = read_count(argv[++k]);
    } else {
      return unknown_option(interp, argv, word);
    }
  }
  int64_t base = 0;
  vexaVar *var = vexaGetVar(interp, name, -1);
  // -append needs an existing table and goes on at its element count, which overrides -start.
  // Without it the name must be unused, so an existing variable is not overwritten.
  if (append) {
    if (!var || !var->table)
      return vexaReportErrorAt(interp, "%s: Array variable '%s' does not exist with -append", argv[0], name);
    start = 0;
    base = var->table->count();
  } else if (var) {
    return vexaReportErrorAt(interp, "%s: Array variable '%s' exists", argv[0], name);
  }
  int64_t written = 0;
  if (chars) {
    for (const char *p = text; *p && *p != stop; ++p, ++written) {
      // Read as unsigned, so that -asc gives 128 to 255 for bytes above 127 instead of negative
      // numbers. With -asc the letter "A" is stored as "65".
      unsigned char ch = static_cast<unsigned char>(*p);
      std::string value = codes ? number_text(ch) : std::string(1, static_cast<char>(ch));
      int64_t index = base + start + written;
      if (vexaArraySet(interp, name, number_text(index).c_str(), value.c_str(), 0, 0, 0) != VEXA_OK) {
        int status = write_failed(interp, argv, name, index);
        vexaSetResult(interp, "0", 1);
        return status;
      }
    }
    return vexaSetIntResult(interp, written);
  }
  ListItems lines;
  // Without -chars the text is cut at carriage returns and line feeds, one element per piece; -asc
  // and -stopchar have no effect in this form.
  lines.count = split_strtok(text, &lines.items, "\r\n");
  for (; written < lines.count; ++written) {
    int64_t index = base + start + written;
    if (vexaArraySet(interp, name, number_text(index).c_str(), lines.at(static_cast<int32_t>(written)), 0, 0, 0) !=
        VEXA_OK) {
      int status = write_failed(interp, argv, name, index);
      vexaSetResult(interp, "", 0);
      return status;
    }
  }
  return vexaSetIntResult(interp, written);
}

// "array_to_list": name ?varName? ?-values?
static int vexaCommandArrayToList(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool values_only = false;
  const char *target = nullptr;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-values") == 0)
      values_only = true;
    else if (argv[k][0] != '-' && !target)
      target = argv[k];
  }
  const char *name = argv[1];
  vexaVar *var = vexaGetVar(interp, name, -1);
  // The three checks go from the outside in: no variable, a variable that is no array, and an
  // array without a table, each with its own message.
  if (!var) return vexaReportErrorAt(interp, "%s: Array '%s' does not exist", argv[0], name);
  if (var->type != VAR_ARRAY) return vexaReportErrorAt(interp, "%s: %s is not an array", argv[0], name);
  if (!var->table) return vexaReportErrorAt(interp, "%s: Array '%s' is empty", argv[0], name);
  ListItems keys, values;
  keys.count = var->table->keys_and_values(&keys.items, &values.items);
  values.count = keys.count;
  // A table that exists but holds no elements is a success and gives "{}", unlike the missing
  // table above.
  if (keys.count <= 0) return vexaSetTextResult(interp, "{}");
  std::string out;
  for (int32_t k = 0; k < keys.count; ++k) {
    if (k) out += ' ';
    // With elements a=1 and b="x y" the list is "{a 1} {b {x y}}", and with -values it is "1 {x
    // y}".
    if (values_only) {
      add_element(out, values.at(k));
      continue;
    }
    out += '{';
    add_element(out, keys.at(k));
    out += ' ';
    add_element(out, values.at(k));
    out += '}';
  }
  vexaSetTextResult(interp, out);
  if (target && set_var(interp, target, out.c_str(), nullptr) != 0)
    return vexaReportErrorAt(interp, "%s: Failed to set variable '%s'", argv[0], target);
  return VEXA_OK;
}

// "list_to_array": list name ?base?
static int vexaCommandListToArray(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[2];
  int64_t base = argc > 3 ? read_count(argv[3]) : 0;
  ListItems items;
  items.count = vexaSplitQuotedList(argv[1], &items.items, 0);
  // An existing array is not refused, so items replace the elements with the same subscripts. With
  // base 5 the list "a b c" goes to 5, 6 and 7 and the result is 3.
  for (int32_t k = 0; k < items.count; ++k) {
    if (vexaArraySet(interp, name, number_text(base + k).c_str(), items.at(k), 0, 0, 0) != VEXA_OK) {
      int status = write_failed(interp, argv, name, k);
      vexaSetResult(interp, "", 0);
      return status;
    }
  }
  // A negative count from the splitter skips the loop above and is reported as 0 items.
  return vexaSetIntResult(interp, items.count < 0 ? 0 : items.count);
}

// "is_array": name
static int vexaCommandIsArray(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  // Goes by the variable's type alone, whereas "array exists" asks whether there is a table.
  return vexaSetTextResult(interp, var && var->type == VAR_ARRAY ? "1" : "0");
}

// ---- dim and array_set ----

namespace {

// Largest bucket count dim accepts; a larger size fails as an allocation would.
// A bucket is counted twice: growing the table holds the old and new arrays at once.
constexpr int64_t kMaxDimBuckets = VEXA_MAX_BLOCK / (2 * sizeof(void *));

}  // namespace

// "dim name size"
static int vexaCommandDim(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[1];
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (var) {
    if (var->type != VAR_ARRAY) return VEXA_ERROR;
    return vexaReportErrorAt(interp, "%s: Array '%s' already exists", argv[0], name);
  }
  // Read as 64 bits so that a huge size is still seen as huge when it is compared with the limit,
  // before it is narrowed for the table.
  int64_t size = read_int64(argv[2]);
  if (size < 1) size = 1;
  hash_table *table = nullptr;
  // The order matters: a size over the limit is refused before a variable is made, and the table
  // is built only once the variable could be set.
  if (size > kMaxDimBuckets || set_var(interp, name, "<array>", nullptr) ||
      !(table = vexaNewTable((int32_t)size))) {
    // Past the size check a placeholder variable may already exist, so it is removed and a failed
    // dim leaves no half-made array behind.
    if (size <= kMaxDimBuckets) vexaRemoveVar(interp, name);
    vexaSetError(interp, VEXA_ERR_MEMORY, argv[0]);
    return VEXA_ERROR;
  }
  // The variable was only just made by set_var, so it has to be looked up now. The table replaces
  // the placeholder text and the type becomes VAR_ARRAY.
  vexaVar *owner = vexaPrepareWrite(vexaFindVar(interp, name));
  vexaSetVarTable(owner, table, VAR_ARRAY);
  return VEXA_OK;
}

// "array_set name list ?-const? ?-nocase?", "array_set name key value ... ?-const? ?-nocase?"
static int vexaCommandArraySet(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  bool is_const = false, nocase = false;
  // Ends up as the number of words without the options. The pairs are read in one run from
  // argv[2], so the options have to stand behind them: "array_set a x 1 y 2 -nocase" has 7 words,
  // 6 without the option and 4 items.
  int32_t words = argc;
  for (int32_t k = 3; k < argc; ++k) {
    if (strcmp(argv[k], "-const") == 0) {
      is_const = true;
      --words;
    } else if (strcmp(argv[k], "-nocase") == 0) {
      nocase = true;
      --words;
    }
  }
  const char *name = argv[1];
  // Declared outside the try block so that the handler for a failed allocation can still free the
  // pieces.
  char **split = nullptr;
  int32_t split_count = 0;
  try {
    vexaVar *var = vexaGetVar(interp, name, -1);
    if (var && var->type == VAR_ARRAY && var->is_constant)
      return vexaReportErrorAt(interp, "%s: Can't assign to const '%s'", "array set", name);
    char **items = argv + 2;
    int32_t count = words - 2;
    // Three words mean that the pairs come as one list text, which is split here. Only this form
    // owns its items; in the other they are the caller's words.
    if (words == 3) {
      split_count = TclTokenised3(argv[2], &split, 0, nullptr);
      items = split;
      count = split_count;
    }
    // An odd count would leave a key without a value, so nothing is stored at all. The split
    // pieces are freed before returning.
    if (count <= 0 || count % 2 != 0) {
      free_string_array(&split, split_count);
      return vexaReportErrorAt(interp, "array set: Bad list pair count (%i) for '%s'", count, name);
    }
    int32_t stored = 0;
    for (int32_t k = 0; k + 1 < count; k += 2) {
      const char *key = items[k] ? items[k] : "";
      const char *value = items[k + 1] ? items[k + 1] : "";
      // A pair that cannot be stored is left out of the count and the loop goes on, so the result
      // may be lower than the number of pairs given.
      if (vexaArraySet(interp, name, key, value, 0, 0, nocase ? 1 : 0) == 0) ++stored;
    }
    free_string_array(&split, split_count);
    // The array becomes constant only after the last pair is in, since a constant array takes no
    // further elements.
    if (is_const) vexaSetConstFlag(interp, name);
    char text[16];
    snprintf(text, sizeof text, "%i", (int)stored);
    vexaSetResult(interp, text, 0);
    return VEXA_OK;
  } catch (const std::bad_alloc &) {
    free_string_array(&split, split_count);
    report_exception("vexaCommandArraySet", "Memory allocation");
    return VEXA_ERROR;
  }
}

// ---- The built-in words ----

namespace {

// Each row ties a script word to its handler. The handlers share one signature, and most messages
// start with argv[0], the word the command was called by.
const vexaBuiltin builtins[] = {
    {"array_set", vexaCommandArraySet},
    {"dim", vexaCommandDim},
    {"array", vexaCommandArray},
    {"array_to_list", vexaCommandArrayToList},
    {"array_to_string", vexaCommandArrayToString},
    {"is_array", vexaCommandIsArray},
    {"list_to_array", vexaCommandListToArray},
    {"string_to_array", vexaCommandStringToArray},
};

}  // namespace

const vexaBuiltinTable vexaArrayCommands = vexaTableOf(builtins);
