// Dictionaries: dictionary variables (a 100-bucket hash_table behind the marker
// "<dict>"), their list text, the key-path rewriter and the twenty-two
// subcommands of dict. Subcommands whose result is dictionary text tag it so
// that a set taking the result directly makes a dictionary variable.
#include "commands/language/dictionaries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/language/lists.h"
#include "commands/language/set_and_upvar.h"
#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/hash_table.h"
#include "incw/subcommands.h"
#include "incw/wildcard.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// Runs the dict command on two forms of the same data: variables whose pairs sit in a hash table,
// and plain list text of alternating keys and values. vexaCommandDict packs the words into a Call,
// the dispatcher finds the row in subcommands, and run_subcommand turns exceptions into reports.
// Handlers that change a variable look up its record, edit its table and then call mark_changed.
// Handlers that take text split it into items, often load a temporary table, and write new text
// back. Results normally leave through give, which sets the text and its dictionary tag together.
constexpr int32_t kDictBuckets = 100;  // below the growth threshold: never grows
constexpr int32_t kTempBuckets = 50;   // the working tables of merge, remove, replace and map
constexpr const char *kMarker = "<dict>";

// One dict call: the words and the level texts every message ends with.
struct Call {
  vexaInterp *interp;
  int32_t argc;
  char **argv;
  // Both argv[0] and argv[1] can be read unchecked because vexaCommandDict turns away calls with
  // fewer than two words before it builds a Call.
  const char *cmd() const { return argv[0]; }
  const char *sub() const { return argv[1]; }
  // Handlers whose table row allows only two words read the third through this, so an absent or
  // null word becomes an empty string and not an out-of-range read.
  const char *word(int32_t k) const { return k < argc && argv[k] ? argv[k] : ""; }
  int level() const { return vexaCurrentLevel(interp); }
  const char *proc() const { return vexaProcName(interp); }
};

// An item by the list rule: "{}" when empty, braced when it holds a character
// of the bracing set (no exception for a leading brace), otherwise as it is.
void append_item(std::string &out, const char *text, const char *bracing) {
  if (!text || !*text) {
    out += "{}";
    return;
  }
  // One such character braces the whole item, so that it splits back as a single word: a b is
  // written as {a b}, while ab stays bare.
  if (strpbrk(text, bracing)) {
    out += '{';
    out += text;
    out += '}';
    return;
  }
  out += text;
}

// Dictionary text: items by the list rule with one blank between each two.
struct DictWriter {
  std::string text;
  // The default set suits most output; set_path_text swaps in kBraceBlank before it adds its first
  // item.
  const char *bracing = kBraceBlankTab;
  void add(const char *item) {
    // Testing for empty text is enough to find the first item, because even an empty item writes
    // "{}" and leaves the text non-empty.
    if (!text.empty()) text += ' ';
    append_item(text, item, bracing);
  }
};

// The items of a dictionary text as TclTokenised3 splits them.
void split_items(const char *text, ListItems &items) {
  // A null text counts as empty. The items are separate copies, so the source string may be
  // changed or replaced while they are in use.
  items.count = TclTokenised3(text ? text : "", &items.items, 0, nullptr);
}

// The first pair whose key equals key exactly: the key's index, or -1.
int32_t find_pair(const ListItems &items, const char *key) {
  // Stepping by two compares keys only, so a value equal to the key is not mistaken for it. The k
  // + 1 bound leaves out a last key without a value, which lets callers read index found + 1
  // without a check. With duplicate keys the first one wins.
  for (int32_t k = 0; k + 1 < items.count; k += 2)
    if (strcmp(items.at(k), key) == 0) return k;
  return -1;
}

// The pairs of a table in its listing order.
std::string table_text(const hash_table *table) {
  // Pairs come out in the table's own order, which need not be the order they were put in; text
  // that passes through a working table can therefore be rearranged.
  DictWriter out;
  if (!table || table->count() == 0) return out.text;
  char **keys = nullptr;
  char **values = nullptr;
  int32_t count = table->keys_and_values(&keys, &values);
  // The table was just seen to hold pairs, so a count of zero here means the listing itself
  // failed. It is raised as an allocation failure and not passed off as an empty dictionary.
  if (count == 0) throw std::bad_alloc();
  for (int32_t k = 0; k < count; ++k) {
    out.add(keys[k]);
    out.add(values[k]);
  }
  // Both arrays belong to this function once they are filled, and each is released with the same
  // count.
  free_string_array(&keys, count);
  free_string_array(&values, count);
  return out.text;
}

std::unique_ptr<hash_table> new_table(int32_t buckets) {
  // The unique_ptr takes ownership at once, so a working table is freed on each early return of
  // merge, remove, replace and map.
  std::unique_ptr<hash_table> table(vexaNewTable(buckets));
  if (!table) throw std::bad_alloc();
  return table;
}

void put(hash_table &table, const char *key, const char *value) {
  // A refused set is treated as out of memory and thrown; run_subcommand turns that into a report.
  // The append handlers call set directly because they return their own status.
  if (!table.set(key, value, 1)) throw std::bad_alloc();
}

// Fills a working table with the pairs of a text; a key without a value gets
// missing_value. Later pairs replace earlier ones of the same key.
void load_pairs(hash_table &table, const ListItems &items, const char *missing_value) {
  // An odd item count is accepted: for "a 1 b" the last round has k = 2 and k + 1 = 3, which is
  // not below 3, so b gets missing_value.
  for (int32_t k = 0; k < items.count; k += 2)
    put(table, items.at(k), k + 1 < items.count ? items.at(k + 1) : missing_value);
}

int give(const Call &call, const std::string &text, bool tagged) {
  vexaSetResult(call.interp, text.c_str(), static_cast<int32_t>(text.size()));
  // The tag is written in both cases, so a plain result also wipes a tag left by an earlier
  // command, such as one run inside a loop body.
  call.interp->result_type = tagged ? VAR_DICTIONARY : 0;
  return VEXA_OK;
}

int give_count(const Call &call, int32_t count) {
  // Sixteen bytes are enough: the longest 32-bit value, -2147483648, takes 11 characters and the
  // terminator.
  char text[16];
  snprintf(text, sizeof text, "%li", static_cast<long>(count));
  return give(call, text, false);
}

// An error report followed by an empty result.
int fail_empty(const Call &call, int status) {
  // Callers pass the report call as the status argument, so the report has already run when the
  // result is emptied here. Its status goes back unchanged.
  vexaSetResult(call.interp, "", 0);
  return status;
}

// Shortens a pointer to fit the 0x%x formats. On a 64-bit build the upper half is lost, so the
// number serves for display and can't be turned back into a pointer.
unsigned record_id(const void *record) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(record)); }

void mark_changed(vexaVar *var) {
  var->changed = 1;
  // A variable may be a link to another one, so the flag goes on both the record that was looked
  // up and the one it leads to. Call this after each edit of a table.
  if (vexaVar *owner = vexaVarTarget(var)) owner->changed = 1;
}

// Null is allowed, which lets callers test a lookup straight away. It says nothing about the
// table, so var->table needs its own check before use.
bool is_dictionary(const vexaVar *var) { return var && var->type == VAR_DICTIONARY; }

// Makes a missing variable a new, empty dictionary variable (in the global
// frame for a "::" name); the record as found afterwards, or null.
vexaVar *make_dictionary(vexaInterp *interp, const char *name) {
  // The steps depend on each other: set_var creates the record, the lookup finds it, and only then
  // can the table be attached to the record that owns the value.
  if (set_var(interp, name, kMarker, nullptr) != 0) return nullptr;
  vexaVar *var = vexaGetVar(interp, name, -1);
  vexaVar *owner = var ? vexaVarTarget(var) : nullptr;
  if (!owner) return var;
  hash_table *table = vexaNewTable(kDictBuckets);
  if (!table) return var;  // found without a table: the caller reports it
  vexaSetVarTable(owner, table, VAR_DICTIONARY);
  owner->changed = 1;
  // Looked up again because the table was put on the owner, and the caller needs a record that
  // reflects it.
  return vexaGetVar(interp, name, -1);
}

// The nested form of a key path: "K1 {K2 {K3 V}}".
std::string nested_text(const char *const *keys, int32_t count, const char *value) {
  std::string out;
  // The first key stands outside the braces and each later key opens one level, hence count - 1
  // closing braces at the end. Keys b and c with value 5 give "b {c 5}"; a single key gives just
  // "b 5". The count must be at least 1.
  append_item(out, keys[0], kBraceBlankTab);
  out += ' ';
  for (int32_t k = 1; k < count; ++k) {
    out += '{';
    append_item(out, keys[k], kBraceBlankTab);
    out += ' ';
  }
  append_item(out, value, kBraceBlankTab);
  out.append(static_cast<size_t>(count - 1), '}');
  return out;
}

// Copies the text item by item and replaces only the value behind the first key, going one level
// deeper for each further key. For "b {c 1} e 2" with path b, c and value 5, b is found at index
// 0, item 1 is rebuilt from "c 1" to "c 5", and the result is "b {c 5} e 2".
std::string set_path_text(const char *text, const char *const *keys, int32_t count, const char *value) {
  ListItems items;
  split_items(text, items);
  int32_t found = find_pair(items, keys[0]);
  DictWriter out;
  out.bracing = kBraceBlank;
  for (int32_t k = 0; k < items.count; ++k) {
    // With no match each item is copied unchanged and the new path is added after the loop. With a
    // match only the item at found + 1 differs, so the order of the other pairs is kept.
    if (found < 0 || k != found + 1) {
      out.add(items.at(k));
    } else if (count == 1) {
      out.add(value);
    } else {
      std::string inner = set_path_text(items.at(k), keys + 1, count - 1, value);
      out.add(inner.c_str());
    }
  }
  if (found < 0) {
    if (!out.text.empty()) out.text += ' ';
    // Joined directly and not through out.add, which would brace the whole "key value" text into
    // one item.
    out.text += nested_text(keys, count, value);
  }
  return out.text;
}

// ---- Subcommands ----

int dict_create(const Call &call) {
  // A single word after create gets the usage message, while longer odd lists get the mismatch
  // message below. No words at all is valid and gives an empty, untagged result.
  if (call.argc == 3) return vexaWrongArgs(call.interp, call.argc, call.argv);
  if (call.argc == 2) return give(call, "", false);
  if ((call.argc - 2) % 2 != 0)
    return vexaReportErrorAt(call.interp, "%s %s: Mismatched key/value pair", call.cmd(), call.sub());
  DictWriter out;
  // The words are only quoted and joined, without a table, so their order and any repeated keys
  // stay in the text.
  for (int32_t k = 2; k < call.argc; ++k) out.add(call.argv[k]);
  return give(call, out.text, true);
}

int dict_set(const Call &call) {
  const char *name = call.argv[2];
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  // Only a missing variable is created. One that exists with another type is refused, so its value
  // is not overwritten.
  if (var && !is_dictionary(var))
    return vexaReportErrorAt(call.interp, "%s %s: Variable '%s' is not a dictionary", call.cmd(), call.sub(), name);
  if (!var) {
    var = make_dictionary(call.interp, name);
    if (!var)
      return vexaReportErrorAt(call.interp, "%s %s: Can't create dictionary var '%s'", call.cmd(), call.sub(), name);
  }
  if (!var->table) return vexaReportErrorAt(call.interp, "%s set:Unexpected error setting '%s'", call.cmd(), name);
  const char *key = call.argv[3];
  // The value is the last word, and the words between the first key and it form the path. For
  // "dict set d a b c 5" argc is 7, so key is a, path starts at b and depth is 7 - 5 = 2.
  const char *value = call.argv[call.argc - 1];
  std::string stored;
  if (call.argc == 5) {
    stored = value;
  } else {
    const char *const *path = call.argv + 4;
    int32_t depth = call.argc - 5;
    char *old = nullptr;
    // The first key is looked up in the table itself; deeper levels exist only as text inside its
    // value. An existing value is rebuilt along the path, a missing one starts as nested text.
    if (var->table->get(key, &old)) {
      char *rebuilt = vexaDictSetPath(old, path, depth, value);
      if (!rebuilt) throw std::bad_alloc();
      // The new text is finished before put replaces the entry that old points into.
      stored = rebuilt;
      free(rebuilt);
    } else {
      stored = nested_text(path, depth, value);
    }
  }
  put(*var->table, key, stored.c_str());
  mark_changed(var);
  // The result is just the pair at the top level, not the whole dictionary: with a new key a, path
  // b, c and value 5 it reads "a {b {c 5}}".
  std::string result = key;
  result += ' ';
  append_item(result, stored.c_str(), kBraceBlank);
  return give(call, result, false);
}

// Goes down one level per key, and each value found becomes the text to split next. For "a {b 7}"
// with keys a and b, the first round leaves "b 7" and the second returns 7. The filter flag
// changes only the error wording.
int dict_get(const Call &call, bool filter) {
  if (call.argc == 3) return give(call, call.argv[2], false);
  std::string current = call.argv[2];
  int32_t key = 3;
  while (key < call.argc) {
    ListItems items;
    split_items(current.c_str(), items);
    // Tested before the odd-count check, so a value of one word is reported as a missing key and
    // not as a broken pair list.
    if (items.count == 1) break;
    if (items.count % 2 != 0)
      return vexaReportErrorAt(call.interp, filter ? "%s %s: Missing value to go with key" : "%s %s: Missing key value",
                               call.cmd(), call.sub());
    int32_t found = find_pair(items, call.argv[key]);
    if (found < 0) break;
    if (key == call.argc - 1) return give(call, items.at(found + 1), false);
    // The value is copied into current before items goes out of scope at the end of this round.
    current = items.at(found + 1);
    ++key;
  }
  // The loop returns on the last key or breaks, so key still points at the word that could not be
  // found.
  const char *failed = call.word(key);
  int status;
  // If the dictionary word is also the name of a variable, the caller probably left out the
  // substitution, so the message says that a value was expected.
  if (vexaGetVar(call.interp, call.argv[2], -1))
    status = vexaReportErrorAt(call.interp, "%s %s: Received varname '%s', expected dict list rvalue", call.cmd(),
                               call.sub(), call.argv[2]);
  else if (filter)
    status = vexaReportErrorAt(call.interp, "%s %s: Key '%s' not known in dictionary", call.cmd(), call.sub(), failed);
  else
    status = vexaReportErrorAt(call.interp, "%s %s: Key '%s' not in dictionary", call.cmd(), call.sub(), failed);
  return fail_empty(call, status);
}

// The handler type takes one parameter, so the subcommand table picks this overload and not the
// one with the flag.
int dict_get(const Call &call) { return dict_get(call, false); }
// Takes keys just as get does; no pattern matching is involved.
int dict_filter(const Call &call) { return dict_get(call, true); }

int dict_item(const Call &call) {
  bool nocase = false, glob = false;
  const char *fallback = "";
  // Options and the fallback may come in any order. The last word that is not an option becomes
  // the fallback, so a fallback spelled like one of the options can't be given.
  for (int32_t k = 4; k < call.argc; ++k) {
    if (strcmp(call.argv[k], "-nocase") == 0)
      nocase = true;
    else if (strcmp(call.argv[k], "-glob") == 0)
      glob = true;
    else
      fallback = call.argv[k];
  }
  const char *wanted = call.argv[3];
  ListItems items;
  split_items(call.argv[2], items);
  // Visits keys only and stops at the first match. A matching last key without a value gives an
  // empty result, not the fallback.
  for (int32_t k = 0; k < items.count; k += 2) {
    const char *key = items.at(k);
    bool match = glob ? wildcard_match(key, wanted, nocase ? 1 : 0) != 0
                      : (nocase ? str_icmp(key, wanted) : strcmp(key, wanted)) == 0;
    if (match) return give(call, k + 1 < items.count ? items.at(k + 1) : "", false);
  }
  return give(call, fallback, false);
}

int dict_walk(const Call &call) {
  bool brief = false;
  int32_t limit = 0;
  for (int32_t k = 3; k < call.argc; ++k) {
    if (strcmp(call.argv[k], "-bare") == 0) {
      brief = true;
    } else {
      limit = vexaListReadLong(call.argv[k]);
      if (limit < 0) limit = 0;
    }
  }
  vexaVar *var = vexaGetVar(call.interp, call.argv[2], -1);
  if (!is_dictionary(var))
    return vexaReportErrorAt(call.interp, "%s %s: Dictionary variable '%s' not found", call.cmd(), call.sub(),
                             call.argv[2]);
  // The listing goes to the console and the interpreter's result is not set here.
  if (var->table) var->table->dump(limit, 0, brief ? 1 : 0);
  return VEXA_OK;
}

// Leaves the colour switched on so that a heading can follow in it; the caller must reset the
// console attributes afterwards.
void print_rule() {
  console_set_fg(CONSOLE_MAGENTA);
  console_printf("%s\r\n", std::string(70, '-').c_str());
}

int dict_debug(const Call &call) {
  int32_t limit = call.argc > 3 ? vexaListReadLong(call.argv[3]) : 0;
  if (limit < 0) limit = 0;
  const char *name = call.argv[2];
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  print_rule();
  console_printf("Dict object\t0x%x (%.40s)\r\n", var ? record_id(var) : 0u, name);
  print_rule();
  console_reset_attr();
  // Works for a variable of any type. For a missing one only the heading is printed, with 0 as its
  // number.
  if (var) {
    console_printf("this->next\t0x%x\r\n", var->next ? record_id(var->next) : 0u);
    console_printf("this->parent\t0x%x\r\n", var->parent ? record_id(var->parent) : 0u);
    console_printf("this->val\t%.50s\r\n", var->val ? var->val : "");
    console_printf("this->table\t0x%x\r\n", var->table ? record_id(var->table) : 0u);
    if (var->table) var->table->print_config(limit);
  }
  print_rule();
  console_reset_attr();
  return VEXA_OK;
}

int dict_info(const Call &call) {
  const char *name = call.word(2);
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  // A missing variable, another type or an absent table ends in the error status without a message
  // from this handler.
  if (!is_dictionary(var) || !var->table) return VEXA_ERROR;
  console_printf("Dictionary '%s' at address 0x%x %i item(s)\r\n", name, record_id(var),
                 static_cast<int>(var->table->count()));
  var->table->print_statistics();
  return VEXA_OK;
}

int dict_exists(const Call &call) {
  vexaVar *var = vexaGetVar(call.interp, call.word(2), -1);
  bool found = false;
  if (is_dictionary(var) && var->table) {
    // Without keys this asks only whether the dictionary variable exists. With keys the loop stops
    // at the first one present, so a single hit among several gives 1.
    found = call.argc <= 3;
    char *value = nullptr;
    for (int32_t k = 3; k < call.argc && !found; ++k) found = var->table->get(call.argv[k], &value) != 0;
  }
  return give(call, found ? "1" : "0", false);
}

int dict_size(const Call &call) {
  const char *name = call.argv[2];
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  // A word that names no variable is taken as dictionary text: "a 1 b 2" splits into 4 words and
  // gives 2. An existing variable comes first, even when its name could also be read as text.
  if (!var) {
    char **none = nullptr;
    int32_t count = TclTokenised3(name, &none, 1, nullptr);
    // This array is held in a raw pointer, so it is released by hand, and before the odd-count
    // return. A null array or a negative count is passed on as zero.
    free_string_array(&none, count > 0 && none ? count : 0);
    if (count % 2 != 0)
      return vexaReportErrorAt(call.interp, "%s %s: Mismatched key/value pair in '%s'", call.cmd(), call.sub(), name);
    return give_count(call, count / 2);
  }
  if (is_dictionary(var) && var->table) return give_count(call, var->table->count());
  return vexaReportErrorAt(call.interp, "%s %s: Not a dictionary", call.cmd(), call.sub());
}

int dict_unset(const Call &call) {
  const char *name = call.word(2);
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  if (!is_dictionary(var))
    return vexaReportErrorAt(call.interp, "%s %s: Variable '%s' is not a dictionary", call.cmd(), call.sub(), name);
  if (!var->table) return VEXA_OK;
  // The outcome of each removal is ignored, so unsetting an absent key is not an error;
  // dict_remove is the strict counterpart for text.
  for (int32_t k = 3; k < call.argc; ++k) var->table->remove(call.argv[k]);
  mark_changed(var);
  return give(call, table_text(var->table), true);
}

int dict_merge(const Call &call) {
  // A single dictionary is handed back as given, with no pair check and no reordering, but still
  // tagged.
  if (call.argc == 3) return give(call, call.argv[2], true);
  std::unique_ptr<hash_table> table = new_table(kTempBuckets);
  for (int32_t k = 2; k < call.argc; ++k) {
    ListItems items;
    split_items(call.argv[k], items);
    if (items.count % 2 != 0)
      return vexaReportErrorAt(call.interp, "%s %s: Missing value to go with key in '%s'", call.cmd(), call.sub(),
                               call.argv[k]);
    // Loading from left to right into one table makes later dictionaries win: "a 1 b 2" merged
    // with "b 3" holds a as 1 and b as 3.
    load_pairs(*table, items, "");
  }
  return give(call, table_text(table.get()), true);
}

// The two iterator names of for and map; false when the word holds another count.
bool iterator_names(const char *word, ListItems &names) {
  // The names are filled in even when the count is wrong, because the callers print that count in
  // their messages.
  split_items(word, names);
  return names.count == 2;
}

// Sets the key variable first and the value variable second. If the second fails, the first keeps
// its new value.
int set_iterators(const Call &call, const ListItems &names, const char *key, const char *value) {
  if (set_var(call.interp, names.at(0), key, nullptr) != 0)
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: Failed to set keyVariable '%s'", call.cmd(),
                                              call.sub(), names.at(0)));
  if (set_var(call.interp, names.at(1), value, nullptr) != 0)
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: Failed to set valueVariable '%s'", call.cmd(),
                                              call.sub(), names.at(1)));
  return VEXA_OK;
}

int dict_for(const Call &call) {
  ListItems names;
  if (!iterator_names(call.argv[2], names))
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: Incorrect number of iterator variables (%li)",
                                              call.cmd(), call.sub(), static_cast<long>(names.count)));
  // Both iterator names are checked before the first round, so an existing variable of another
  // type is not overwritten and the body has not run when the call is refused.
  vexaVar *key_var = vexaGetVar(call.interp, names.at(0), -1);
  if (key_var && key_var->type != VAR_AUTO)
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: keyVariable exists and is not an auto type",
                                              call.cmd(), call.sub()));
  vexaVar *value_var = vexaGetVar(call.interp, names.at(1), -1);
  if (value_var && value_var->type != VAR_AUTO)
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: valueVariable exists and is not an auto type",
                                              call.cmd(), call.sub()));
  ListItems items;
  // The pairs are split once up front, so changes the body makes to the dictionary do not affect
  // the walk.
  split_items(call.argv[3], items);
  int status = VEXA_ERROR;  // a dictionary without pairs
  for (int32_t k = 0; k + 1 < items.count; k += 2) {
    int set = set_iterators(call, names, items.at(k), items.at(k + 1));
    if (set != VEXA_OK) return set;
    status = vexaEval(call.interp, call.argv[4], 0, 0, nullptr);
    if (status == VEXA_RETURN || status == VEXA_BREAK || status == VEXA_EXIT || status == VEXA_STOP) break;
  }
  // Drops whatever the body left as its result; the status is kept separately.
  vexaSetResult(call.interp, "", 0);
  return status;
}

int dict_keys_or_values(const Call &call, bool keys) {
  ListItems items;
  split_items(call.word(2), items);
  if (items.count % 2 != 0)
    return vexaReportErrorAt(call.interp, "%s %s: Mismatched key/value pairs (%li)", call.cmd(), call.sub(),
                             static_cast<long>(items.count));
  const char *pattern = call.argc > 3 ? call.argv[3] : nullptr;
  DictWriter out;
  for (int32_t k = 0; k + 1 < items.count; k += 2) {
    // The pattern is tested against the key even when values are listed, and letter case is
    // ignored. For "a 1 b 2" the pattern B makes values return 2.
    if (pattern && !wildcard_match(items.at(k), pattern, 1)) continue;
    out.add(items.at(keys ? k : k + 1));
  }
  return give(call, out.text, false);
}

int dict_keys(const Call &call) { return dict_keys_or_values(call, true); }
int dict_values(const Call &call) { return dict_keys_or_values(call, false); }

int dict_remove(const Call &call) {
  if (call.argc == 3) return give(call, call.argv[2], false);
  ListItems items;
  split_items(call.argv[2], items);
  if (items.count % 2 != 0)
    return vexaReportErrorAt(call.interp, "%s %s: Mismatched key/value pairs (%li)", call.cmd(), call.sub(),
                             static_cast<long>(items.count));
  std::unique_ptr<hash_table> table = new_table(kTempBuckets);
  load_pairs(*table, items, "");
  for (int32_t k = 3; k < call.argc; ++k) {
    // Stops at the first key the table fails to remove. The edits were made in the working table,
    // so the caller's text is unchanged.
    if (!table->remove(call.argv[k]))
      return vexaReportErrorAt(call.interp, "%s %s: Failed to remove key '%s'", call.cmd(), call.sub(), call.argv[k]);
  }
  return give(call, table_text(table.get()), true);
}

int dict_replace(const Call &call) {
  if (call.argc == 3) return give(call, call.argv[2], false);
  // The count covers the words after the dictionary text, which must form complete pairs.
  int32_t further = call.argc - 3;
  if (further % 2 != 0)
    return vexaReportErrorAt(call.interp, "%s %s: Mismatched key/value pairs (%li)", call.cmd(), call.sub(),
                             static_cast<long>(further));
  ListItems items;
  split_items(call.argv[2], items);
  std::unique_ptr<hash_table> table = new_table(kTempBuckets);
  load_pairs(*table, items, "");
  // The new pairs go in after the old ones are loaded, so they replace equal keys and add those
  // that were not there.
  for (int32_t k = 3; k + 1 < call.argc; k += 2) put(*table, call.argv[k], call.argv[k + 1]);
  return give(call, table_text(table.get()), true);
}

// The dictionary variable that lappend and append change, made when missing;
// null after a report (status in *status).
vexaVar *changeable_dictionary(const Call &call, int *status) {
  // Status is written only when null is returned. A record that is returned can still lack a
  // table, so both callers check for one.
  const char *name = call.argv[2];
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  if (!var) var = make_dictionary(call.interp, name);
  if (!var) {
    *status = vexaReportErrorAt(call.interp, "%s %s: Dictionary variable '%s' not found", call.cmd(), call.sub(), name);
    return nullptr;
  }
  if (!is_dictionary(var)) {
    *status = vexaReportErrorAt(call.interp, "%s %s: Variable '%s' is not a dictionary", call.cmd(), call.sub(), name);
    return nullptr;
  }
  return var;
}

int dict_lappend(const Call &call) {
  int status = VEXA_ERROR;
  vexaVar *var = changeable_dictionary(call, &status);
  if (!var) return status;
  if (!var->table) return VEXA_ERROR;
  const char *key = call.argv[3];
  char *old = nullptr;
  // The old value is copied before set replaces the entry it points into. A key that is absent
  // starts from an empty value.
  std::string value = var->table->get(key, &old) && old ? old : "";
  if (!value.empty()) value += ' ';
  DictWriter added;
  // Each added word is quoted as one list item, unlike in dict_append: a value of "1 2" extended
  // by the words "x y" and z becomes "1 2 {x y} z".
  for (int32_t k = 4; k < call.argc; ++k) added.add(call.argv[k]);
  value += added.text;
  if (!var->table->set(key, value.c_str(), 1)) return VEXA_ERROR;
  mark_changed(var);
  return give(call, table_text(var->table), true);
}

int dict_append(const Call &call) {
  int status = VEXA_ERROR;
  vexaVar *var = changeable_dictionary(call, &status);
  if (!var) return status;
  if (!var->table) return fail_empty(call, VEXA_ERROR);
  const char *key = call.argv[3];
  char *old = nullptr;
  std::string value = var->table->get(key, &old) && old ? old : "";
  // Words are joined with no blank and no quoting: ab extended by c and d becomes abcd.
  for (int32_t k = 4; k < call.argc; ++k) value += call.argv[k];
  if (!var->table->set(key, value.c_str(), 1))
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: Failed to set key '%s' in dictionary '%s'",
                                              call.cmd(), call.sub(), key, call.argv[2]));
  mark_changed(var);
  return give(call, std::string(key) + " " + value, true);
}

int dict_map(const Call &call) {
  ListItems names;
  if (!iterator_names(call.argv[2], names))
    return vexaReportErrorAt(call.interp, "%s %s: Expected keyVariable + valueVariable pair (found %li)", call.cmd(),
                             call.sub(), static_cast<long>(names.count));
  ListItems items;
  split_items(call.argv[3], items);
  std::unique_ptr<hash_table> table = new_table(kTempBuckets);
  // The table starts with all the original pairs, so a round the body ends with continue keeps the
  // pair as it was.
  load_pairs(*table, items, "{}");
  for (int32_t k = 0; k < items.count; k += 2) {
    int set = set_iterators(call, names, items.at(k), k + 1 < items.count ? items.at(k + 1) : "{}");
    if (set != VEXA_OK) return set;
    int status = vexaEval(call.interp, call.argv[4], 0, 0, nullptr);
    if (status == VEXA_CONTINUE) continue;
    // Any status other than ok or continue, break included, ends the call at once and the working
    // table is dropped.
    if (status != VEXA_OK) return status;
    // The iterators are looked up again after the body, since it may have changed or unset them.
    // What they hold now is what gets stored.
    vexaVar *key_var = vexaGetVar(call.interp, names.at(0), -1);
    if (!key_var)
      return vexaReportErrorAt(call.interp, "%s %s: Failed to access keyVariable '%s'", call.cmd(), call.sub(),
                               names.at(0));
    vexaVar *value_var = vexaGetVar(call.interp, names.at(1), -1);
    if (!value_var)
      return vexaReportErrorAt(call.interp, "%s %s: Failed to access valueVariable '%s'", call.cmd(), call.sub(),
                               names.at(1));
    put(*table, key_var->val ? key_var->val : "", value_var->val ? value_var->val : "");
  }
  return give(call, table_text(table.get()), true);
}

int dict_with(const Call &call) {
  bool unset_after = false;
  const char *body = "";
  // The option may stand before or after the body; among the other words the last one is the body.
  for (int32_t k = 3; k < call.argc; ++k) {
    if (strcmp(call.argv[k], "-unset") == 0)
      unset_after = true;
    else
      body = call.argv[k];
  }
  const char *name = call.argv[2];
  vexaVar *var = vexaGetVar(call.interp, name, -1);
  if (!var) return vexaReportErrorAt(call.interp, "%s %s: Variable '%s' not found", call.cmd(), call.sub(), name);
  if (!var->val)
    return fail_empty(call, vexaReportErrorAt(call.interp, "%s %s: Unexpected error", call.cmd(), call.sub()));
  // Works from the variable's text, so a variable that merely holds key and value pairs is
  // accepted too. Values the body assigns to the key variables are not written back here.
  ListItems items;
  split_items(var->val, items);  // copies: the body may change the variable
  if (items.count % 2 != 0)
    return vexaReportErrorAt(call.interp, "%s %s: Mismatched key/value pairs (%li)", call.cmd(), call.sub(),
                             static_cast<long>(items.count));
  for (int32_t k = 0; k + 1 < items.count; k += 2) {
    if (set_var(call.interp, items.at(k), items.at(k + 1), nullptr) != 0)
      return vexaReportErrorAt(call.interp, "%s %s: Failed to set '%s'", call.cmd(), call.sub(), items.at(k));
  }
  int status = vexaEval(call.interp, body, 0, 0, nullptr);
  // Without the option the variables made from the keys stay behind after the body has run.
  if (!unset_after) return status;
  for (int32_t k = 0; k + 1 < items.count; k += 2) {
    if (vexaUnsetQuietly(call.interp, items.at(k)) != VEXA_OK)
      return vexaReportErrorAt(call.interp, "%s %s: Failed to unset '%s'", call.cmd(), call.sub(), items.at(k));
  }
  return VEXA_OK;
}

int dict_clear(const Call &call) {
  bool complain = true;
  // A separate first pass finds the option, so it also applies to names written before it.
  for (int32_t k = 2; k < call.argc; ++k)
    if (strcmp(call.argv[k], "-nocomplain") == 0) complain = false;
  int32_t processed = 0;
  for (int32_t k = 2; k < call.argc; ++k) {
    if (!vexaDictClear(call.interp, call.argv[k]) && complain) {
      int status = vexaReportErrorAt(call.interp, "%s %s: Failed to clear dictionary '%s'", call.cmd(), call.sub(),
                                     call.argv[k]);
      // The count replaces the result after the report has been made: if the second of three names
      // fails, the result is 1 and the third name is not touched.
      give_count(call, processed);
      return status;
    }
    ++processed;
  }
  return give_count(call, processed);
}

// The word limits in the rows below count the command and subcommand words as well. Handlers index
// argv directly up to their row's minimum, so lowering a minimum means checking those reads; set,
// for instance, relies on 5 words to reach argv[4].
typedef int (*DictHandler)(const Call &call);

// In the order the subcommand word is compared.
const vexaSubcommand<DictHandler> subcommands[] = {
    {"create", dict_create, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"set", dict_set, 5, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"get", dict_get, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"item", dict_item, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"walk", dict_walk, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"debug", dict_debug, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"info", dict_info, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"exists", dict_exists, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"size", dict_size, 3, 3, VEXA_MATCH_ANY_CASE},
    {"unset", dict_unset, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"merge", dict_merge, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"for", dict_for, 5, 5, VEXA_MATCH_ANY_CASE},
    {"keys", dict_keys, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"values", dict_values, 2, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"remove", dict_remove, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"replace", dict_replace, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"lappend", dict_lappend, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"append", dict_append, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"filter", dict_filter, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"map", dict_map, 5, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"with", dict_with, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"clear", dict_clear, 3, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
};

// Runs a subcommand; a fault or a failed allocation inside it is reported here.
int run_subcommand(DictHandler run, const Call &call) {
  // Throws from the helpers end here and do not reach the dispatcher. Changes already made to
  // variables are not rolled back.
  try {
    return run(call);
  } catch (const VexaFault &) {
    report_exception(call.cmd(), call.sub());
  } catch (const std::bad_alloc &) {
    report_exception(call.cmd(), call.sub());
  }
  // Only dict_size adds a message of its own and empties the result; the other handlers end with
  // the plain error status.
  if (run != dict_size) return VEXA_ERROR;
  int status = vexaReportErrorAt(call.interp, "%s %s: Unexpected error", call.cmd(), call.sub());
  vexaSetResult(call.interp, "", 0);
  return status;
}

}  // namespace

char *vexaDictToList(vexaInterp *, vexaVar *var) {
  // Null stands for an empty dictionary as well as for a variable that is not one, so callers
  // can't tell these apart by the return value.
  if (!var || var->type != VAR_DICTIONARY || !var->table || var->table->count() == 0) return nullptr;
  std::string text = table_text(var->table);
  // The copy is made with strdup, so the caller owns it and releases it with free.
  return strdup(text.c_str());
}

int vexaDictClear(vexaInterp *interp, const char *name) {
  if (!name || !*name) return 0;
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!is_dictionary(var) || !var->table) return 0;
  // Only the pairs go; the variable keeps its table and type and remains an empty dictionary.
  var->table->clear();
  mark_changed(var);
  return 1;
}

char *vexaDictSetPath(const char *text, const char *const *keys, int32_t count, const char *value) {
  // A path needs at least one key, because the recursion below reads keys[0] without checking.
  // Otherwise the caller gets a new string to release with free, as dict_set does.
  if (!keys || count < 1) return nullptr;
  std::string rebuilt = set_path_text(text, keys, count, value ? value : "");
  return strdup(rebuilt.c_str());
}

// "dict": subcommand ?argument ...? (create, set, get, item, walk, debug, info,
// exists, size, unset, merge, for, keys, values, remove, replace, lappend,
// append, filter, map, with, clear).
static int vexaCommandDict(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Cleared before dispatch, so a subcommand that sets no result, such as walk, does not leave an
  // old dictionary tag in place.
  interp->result_type = 0;
  Call call{interp, argc, argv};
  auto run = [&call](const vexaSubcommand<DictHandler> &row) { return run_subcommand(row.handler, call); };
  // The last callback handles a failed lookup: a known subcommand with a wrong number of words
  // gets the usage message, any other failure the unknown option message.
  return vexaDispatchSubcommand(subcommands, argv[1], argc, run, [&](vexaSubcommandLookup lookup) {
    if (lookup == VEXA_SUBCOMMAND_WRONG_COUNT) return vexaWrongArgs(interp, argc, argv);
    return vexaReportErrorAt(interp, "%s: Unknown option '%s'", argv[0], argv[1]);
  });
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"dict", vexaCommandDict},
};

}  // namespace

// A const object at namespace scope has internal linkage unless it was declared extern first, so
// other sources can link to this name only through such a declaration.
const vexaBuiltinTable vexaDictionaryCommands = vexaTableOf(builtins);
