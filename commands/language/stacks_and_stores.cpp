// Stack variables and text stores: the stack ensemble over variables of type
// "stack" (each owning a fixed-capacity Stack of text copies) and the store
// ensemble over one process-wide registry of growing texts built with Buffer.
#include "commands/language/stacks_and_stores.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands/language/lists.h"
#include "commands/language/set_and_upvar.h"
#include "incw/buffer.h"
#include "incw/dynamic_strings.h"
#include "incw/size_limit.h"
#include "incw/stack.h"
#include "incw/subcommands.h"
#include "interp/errors.h"
#include "interp/variables.h"

// ---- Stack variables ----

namespace {

// Splits two script commands into their words and routes them through tables of handlers. A stack
// call is bundled into a StackCall; run_stack finds the variable and settles create, unset, a
// wrong type and a missing Stack itself, so the table's handlers receive a Stack that exists. A
// store call passes parse_store first, which takes the options out, so its table and handlers
// count the words that are left. Stacks belong to variables, while the stores share one vector, so
// a pointer from find_store holds until that vector next grows or shrinks.
struct StackCall {
  vexaInterp *interp;
  int32_t argc;
  char **argv;
  const char *cmd() const { return argv[0]; }
  const char *sub() const { return argv[1]; }
  const char *name() const { return argv[2]; }
  bool is(const char *word) const { return str_icmp(argv[1], word) == 0; }
  int level() const { return vexaCurrentLevel(interp); }
  const char *proc() const { return vexaProcName(interp); }
};

// A null text becomes an empty result. The status is VEXA_OK, so a caller that fails must return
// its own error status after it.
int give(vexaInterp *interp, const char *text) {
  vexaSetResult(interp, text ? text : "", 0);
  return VEXA_OK;
}

int give_count(vexaInterp *interp, int32_t count) {
  // The longest value, -2147483648, takes 11 characters and a terminator.
  char text[16];
  snprintf(text, sizeof text, "%li", static_cast<long>(count));
  return give(interp, text);
}

// Exact comparison, unlike that of the subcommand words. Handlers pass 3 to begin behind command,
// subcommand and name.
bool has_word_from(const StackCall &call, int32_t from, const char *word) {
  for (int32_t k = from; k < call.argc; ++k)
    if (strcmp(call.argv[k], word) == 0) return true;
  return false;
}

// Index 0 is the bottom and size() - 1 the top. stack_item takes a null answer as "no item there".
const char *item_at(const Stack &stack, int32_t index) { return static_cast<const char *>(stack.peek(index)); }

// Makes the variable first, then the Stack, and joins them last. The Stack goes to the variable
// behind a possible link, so that one variable owns and deletes it.
int stack_create(const StackCall &call) {
  if (call.argc < 4) return vexaWrongArgs(call.interp, call.argc, call.argv);
  if (set_var(call.interp, call.name(), "", nullptr) != 0)
    return vexaReportErrorAt(call.interp, "%s create: '%s' failed", call.cmd(), call.name());
  vexaVar *var = vexaGetVar(call.interp, call.name(), -1);
  vexaVar *owner = var ? vexaVarTarget(var) : nullptr;
  int32_t capacity = vexaListReadLong(call.argv[3]);
  if (capacity < 1) capacity = 1;
  // The capacity is tested as a count of pointers before the constructor can ask for that much
  // memory.
  bool fits = vexaBlockFits(capacity, sizeof(void *));
  // The unique_ptr holds the Stack until release, so the error returns and the throw below free
  // it. With nothrow a failed allocation is a null, tested next.
  std::unique_ptr<Stack> stack(owner && fits ? new (std::nothrow) Stack(capacity, 1) : nullptr);
  if (owner && !stack) {
    vexaSetError(call.interp, 5, call.cmd());
    give(call.interp, "0");
    return VEXA_ERROR;
  }
  if (!stack || !stack->allocated()) return vexaReportErrorAt(call.interp, "%s create failed", call.cmd());
  // Storing the marker can fail, so it comes before the type and the stack pointer change.
  if (vexaStoreValue(owner, "<stack>")) throw std::bad_alloc();
  delete owner->stack;  // a plain variable owns none; nothing is lost
  owner->stack = stack.release();
  owner->type = VAR_STACK;
  owner->changed = 1;
  vexaGetVar(call.interp, call.name(), -1);  // a link takes the new shape
  return give(call.interp, "1");
}

// Reached for any subcommand but create when the variable is missing. With -nocomplain that counts
// as success and answers "1".
int stack_missing(const StackCall &call) {
  if (has_word_from(call, 3, "-nocomplain")) return give(call.interp, "1");
  give(call.interp, "0");
  return vexaReportErrorAt(call.interp, "%s %s: '%s' not found", call.cmd(), call.sub(), call.name());
}

// The items bottom to top (or top to bottom) as list text; "" for none.
int stack_list(vexaInterp *interp, const Stack &stack, bool top_first) {
  std::vector<const char *> items;
  for (int32_t k = 0; k < stack.size(); ++k) {
    // With a, b and c pushed in that order, top_first reads 3 - 1 - 0 = 2 first, which is c, and
    // ends at 0, which is a. Null and empty items are left out of the list.
    const char *item = item_at(stack, top_first ? stack.size() - 1 - k : k);
    if (item && *item) items.push_back(item);
  }
  char *text = vexaJoinList(items.data(), static_cast<int32_t>(items.size()), 0);
  give(interp, text);
  free(text);
  return VEXA_OK;
}

int stack_peek(const StackCall &call, Stack &stack) {
  return give(call.interp, static_cast<const char *>(stack.top()));
}

// popstr hands the item over to this function, which frees it once the result is set; a null item
// answers an empty text.
int stack_pop(const StackCall &call, Stack &stack) {
  char *item = stack.popstr();
  give(call.interp, item);
  free(item);
  return VEXA_OK;
}

int stack_is_empty(const StackCall &call, Stack &stack) { return give(call.interp, stack.empty() ? "1" : "0"); }
// Answers the capacity, not the number of items: a stack created with 10 and holding 3 gives 10
// here and 3 from count.
int stack_size(const StackCall &call, Stack &stack) { return give_count(call.interp, stack.capacity()); }
int stack_count(const StackCall &call, Stack &stack) { return give_count(call.interp, stack.size()); }

int stack_clear(const StackCall &call, Stack &stack) {
  stack.clear();
  return give(call.interp, "1");
}

// The direction is a template argument because list and listr need two plain functions of the
// StackHandler type for their table rows.
template <bool top_first>
int stack_list_items(const StackCall &call, Stack &stack) {
  return stack_list(call.interp, stack, top_first);
}

// Pushes word by word and does not undo: with capacity 2 and one item held, pushing x and y keeps
// x and then fails on y. Empty words are skipped and take no room.
int stack_push(const StackCall &call, Stack &stack) {
  for (int32_t k = 3; k < call.argc; ++k) {
    const char *word = call.argv[k];
    if (!*word) continue;
    if (stack.size() >= stack.capacity()) {
      give(call.interp, "Stack overflow");
      return VEXA_ERROR;
    }
    int32_t before = stack.size();
    stack.pushstr(word);
    // An unchanged size is the sign that the push failed; vexaCommandStack catches the exception
    // and reports it.
    if (stack.size() == before) throw std::bad_alloc();
  }
  return give_count(call.interp, stack.size());
}

// Frees the Stack and turns the variable back into a plain one before the general unset command
// sees it. The owner's pointer is cleared after the delete so that nothing can free the Stack
// twice.
int stack_unset(const StackCall &call, vexaVar *var) {
  bool quiet = has_word_from(call, 3, "-nocomplain");
  if (vexaVar *owner = vexaVarTarget(var)) {
    delete owner->stack;
    owner->stack = nullptr;
    owner->type = VAR_AUTO;
  }
  var->stack = nullptr;  // a link only borrowed it
  var->type = VAR_AUTO;
  // The unset command takes writable words, so they are built as strings that live until it
  // returns. Its count is 3 or 2, which shows or hides the -nocomplain word.
  std::string words[] = {"unset", call.name(), "-nocomplain"};
  char *argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  int status = vexaCommandUnset(call.interp, quiet ? 3 : 2, argv, nullptr);
  give(call.interp, status == VEXA_OK ? "1" : "0");
  return status;
}

int stack_item(const StackCall &call, Stack &stack) {
  int32_t index = vexaListReadLong(call.argv[3]);
  // As the last word, -end replaces the index by that of the top item. On an empty stack this
  // gives -1, which the next line raises to 0.
  if (strcmp(call.argv[call.argc - 1], "-end") == 0) index = stack.size() - 1;
  if (index < 0) index = 0;
  const char *item = item_at(stack, index);
  if (item) return give(call.interp, item);
  // With items a, b and c, index 7 finds nothing: "stack item s 7 none" answers none, and without
  // the default word the answer is {}.
  return give(call.interp, call.argc > 4 ? call.argv[4] : "{}");
}

int stack_foreach(const StackCall &call, Stack &stack) {
  bool top_first = false;
  for (int32_t k = 5; k < call.argc; ++k)
    if (strncmp(call.argv[k], "-r", 2) == 0) top_first = true;
  // The body may push, pop or unset the stack: walk a copy of its items.
  std::vector<std::string> items;
  // A null item is kept as an empty text, so the body runs once per item. After this loop the
  // stack is not touched again, and the body may even delete it.
  for (int32_t k = 0; k < stack.size(); ++k) {
    const char *item = item_at(stack, top_first ? stack.size() - 1 - k : k);
    items.emplace_back(item ? item : "");
  }
  for (const std::string &item : items) {
    set_var(call.interp, call.argv[3], item.c_str(), nullptr);
    int status = vexaEval(call.interp, call.argv[4], 0, 0, nullptr);
    if (status == VEXA_OK || status == VEXA_CONTINUE) continue;
    // Break and return both end the loop as a success; continue and a normal end go on, and other
    // statuses are passed to the caller.
    if (status == VEXA_RETURN || status == VEXA_BREAK) return VEXA_OK;
    return status;
  }
  return VEXA_OK;
}

typedef int (*StackHandler)(const StackCall &call, Stack &stack);

// The subcommands on a stack that exists, ignoring case; "create" and "unset"
// come before the stack is read.
const vexaSubcommand<StackHandler> kSubcommands[] = {
    {"peek", stack_peek, 3, 3, VEXA_MATCH_ANY_CASE},
    {"pop", stack_pop, 3, 3, VEXA_MATCH_ANY_CASE},
    {"is_empty", stack_is_empty, 3, 3, VEXA_MATCH_ANY_CASE},
    {"size", stack_size, 3, 3, VEXA_MATCH_ANY_CASE},
    {"count", stack_count, 3, 3, VEXA_MATCH_ANY_CASE},
    {"clear", stack_clear, 3, 3, VEXA_MATCH_ANY_CASE},
    {"list", stack_list_items<false>, 3, 3, VEXA_MATCH_ANY_CASE},
    {"listr", stack_list_items<true>, 3, 3, VEXA_MATCH_ANY_CASE},
    {"push", stack_push, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE, "name item ?item ...?"},
    {"item", stack_item, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE, "name index ?default? ?-end?"},
    {"foreach", stack_foreach, 5, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE, "name variable body ?-r?"},
};

// The order of the tests matters: the type is known before the stack pointer is used, and unset
// comes before the test for a missing Stack, so a stack variable without one can still be removed.
int run_stack(const StackCall &call) {
  vexaVar *var = vexaGetVar(call.interp, call.name(), -1);
  if (!var) return call.is("create") ? stack_create(call) : stack_missing(call);
  if (call.is("create")) {
    give(call.interp, "0");
    return vexaReportErrorAt(call.interp, "%s %s: Variable '%s' already exists", call.cmd(), call.sub(), call.name());
  }
  if (var->type != VAR_STACK)
    return vexaReportErrorAt(call.interp, "%s %s: '%s' exists and is not a stack variable", call.cmd(), call.sub(),
                             call.name());
  if (call.is("unset")) return stack_unset(call, var);
  if (!var->stack) {
    give(call.interp, "0");
    return vexaReportErrorAt(call.interp, "%s %s: Stack '%s' not initialised", call.cmd(), call.sub(), call.name());
  }
  Stack &stack = *var->stack;
  auto run = [&call, &stack](const vexaSubcommand<StackHandler> &row) { return row.handler(call, stack); };
  // The lookup value is ignored, so whatever sends the dispatcher to this fallback gives the same
  // message.
  return vexaDispatchSubcommand(kSubcommands, call.sub(), call.argc, run, [&call](vexaSubcommandLookup) {
    return vexaReportErrorAt(call.interp, "%s: Unknown argument '%s'", call.cmd(), call.sub());
  });
}

}  // namespace

// "stack": subcommand name ?argument ...? (create, peek, pop, is_empty, size,
// count, clear, list, listr, push, unset, item, foreach). static -unset and
// clear call it as "stack" "unset" name "-nocomplain".
static int vexaCommandStack(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  StackCall call{interp, argc, argv};
  // Pushing, creating and copying items can throw std::bad_alloc; it is caught here so that it
  // ends as an error status of the command.
  try {
    return run_stack(call);
  } catch (const std::bad_alloc &) {
    report_exception(argv[0], argv[1]);
  }
  return VEXA_ERROR;
}

// ---- Text stores ----

struct FreeText {
  // Names come from strdup and texts from the Buffer's detach, and both are released with free,
  // not with delete.
  void operator()(char *text) const { free(text); }
};

// One store: its name (none for the unnamed store) and its growing text.
struct vexaStoreEntry {
  // Null, not an empty text, marks the unnamed store; find_store and store_list test for exactly
  // that.
  std::unique_ptr<char, FreeText> name;
  std::unique_ptr<Buffer> text;
};

namespace {

// The registry, in order of creation; shared by every interpreter.
std::vector<vexaStoreEntry> store_registry;

constexpr int32_t kDefaultBlock = 1048576;
// A smaller -size is raised to this, so 512 gives 1024 while 2000 stays as it is.
constexpr int32_t kSmallestBlock = 1024;

// The words of one store call with its options taken out.
struct StoreCall {
  vexaInterp *interp;
  // Borrowed pointers into argv, valid for the length of the call.
  std::vector<const char *> words;
  int32_t block_size = kDefaultBlock;
  const char *var_name = nullptr;
};

// An option counts from the third word on and when a word follows it, so command and subcommand
// are kept in any case. "store add log hi -size 4096" leaves the four words store, add, log and
// hi; a closing "-size" without a value is ordinary text.
StoreCall parse_store(vexaInterp *interp, int32_t argc, char **argv) {
  StoreCall call{interp, {}, kDefaultBlock, nullptr};
  for (int32_t k = 0; k < argc; ++k) {
    if (k >= 2 && k + 1 < argc && strcmp(argv[k], "-size") == 0) {
      int32_t size = vexaListReadLong(argv[++k]);
      call.block_size = size <= kSmallestBlock ? kSmallestBlock : size;
    } else if (k >= 2 && k + 1 < argc && strcmp(argv[k], "-var") == 0) {
      call.var_name = argv[++k];
    } else {
      call.words.push_back(argv[k]);
    }
  }
  return call;
}

// The entry of a name (exact comparison); for no name the first unnamed entry.
vexaStoreEntry *find_store(const char *name) {
  // An empty name and a null name mean the same store.
  bool unnamed = !name || !*name;
  for (vexaStoreEntry &entry : store_registry) {
    if (unnamed ? !entry.name : entry.name && strcmp(entry.name.get(), name) == 0) return &entry;
  }
  return nullptr;
}

void remove_store(vexaStoreEntry *entry) {
  // The pointer's distance from the start of the vector is the index to erase. The entry is gone
  // afterwards, so callers must take what they need from it first.
  store_registry.erase(store_registry.begin() + (entry - store_registry.data()));
  // erase keeps the vector's memory; swapping with an empty one gives it back once the last store
  // is gone.
  if (store_registry.empty()) std::vector<vexaStoreEntry>().swap(store_registry);
}

int syntax_error(vexaInterp *interp, const char *word) {
  return vexaReportErrorAt(interp, "%s: Syntax error '%s'", "store", word);
}

// Appends to a store that exists, whose block size stays as it was, or makes a new one. The new
// entry is complete before it joins the registry, so a failure on the way leaves the registry
// unchanged.
int store_add(const StoreCall &call, const char *name, const char *text) {
  vexaStoreEntry *entry = find_store(name);
  if (entry) {
    entry->text->addstr(text);
    return VEXA_OK;
  }
  if (!vexaBlockFits(call.block_size)) return vexaRefuseBlock(call.interp, call.words[0]);
  try {
    vexaStoreEntry added;
    if (name && *name) {
      added.name.reset(strdup(name));
      if (!added.name) throw std::bad_alloc();
    }
    added.text = std::make_unique<Buffer>(call.block_size);
    added.text->addstr(text);
    store_registry.push_back(std::move(added));
  } catch (const std::bad_alloc &) {
    return syntax_error(call.interp, call.words[1]);
  }
  return VEXA_OK;
}

// Gives a store's text to the -var variable: a missing one is made (its status
// is returned), a plain one takes the text, any other kind leaves it dropped.
int give_to_variable(const StoreCall &call, const char *text) {
  vexaVar *var = vexaGetVar(call.interp, call.var_name, -1);
  if (!var) return set_var(call.interp, call.var_name, text, nullptr) == 0 ? VEXA_OK : VEXA_ERROR;
  if (var->type == VAR_AUTO && !var->is_constant && !var->is_pointer)
    set_var(call.interp, call.var_name, text, nullptr);
  return VEXA_OK;
}

int give_text(const StoreCall &call, const char *text) {
  if (call.var_name) return give_to_variable(call, text);
  return give(call.interp, text);
}

// Takes the text out and removes the store before the text is handed on, so a second get of the
// same name finds nothing.
int store_get(const StoreCall &call, const char *name) {
  vexaStoreEntry *entry = find_store(name);
  if (!entry) return vexaReportError(call.interp, "store: Object not found\r\n");
  std::unique_ptr<char, FreeText> text(entry->text->detach());
  remove_store(entry);
  return give_text(call, text ? text.get() : "");
}

int store_length(const StoreCall &call, const char *name) {
  // With no stores at all the answer is 0; once another store exists, an unknown name is an error.
  if (store_registry.empty()) return give(call.interp, "0");
  vexaStoreEntry *entry = find_store(name);
  if (!entry) return vexaReportErrorAt(call.interp, "store: Object not found");
  return give_count(call.interp, entry->text->fill());
}

int store_peek(const StoreCall &call, const char *name) {
  if (store_registry.empty()) return give(call.interp, "");
  vexaStoreEntry *entry = find_store(name);
  if (!entry) return vexaReportError(call.interp, "store: object not found\r\n");
  const char *block = entry->text->getbuf();
  // The text is copied first, so handing it on does not depend on the Buffer's block; the store
  // itself stays.
  return give_text(call, std::string(block ? block : "").c_str());
}

// Writes pairs of name and fill: a store log with 5 characters and the unnamed one with 3 give
// "log 5 {} 3". A name with a blank is put in braces to stay one list item.
int store_list(const StoreCall &call) {
  std::string text;
  for (const vexaStoreEntry &entry : store_registry) {
    if (!text.empty()) text += ' ';
    const char *name = entry.name.get();
    if (!name)
      text += "{}";
    else if (strchr(name, ' '))
      text += std::string("{") + name + "}";
    else
      text += name;
    text += ' ';
    text += std::to_string(entry.text->fill());
  }
  return give(call.interp, text.c_str());
}

int store_clear(const StoreCall &call) {
  std::vector<vexaStoreEntry>().swap(store_registry);
  return give(call.interp, "0");
}

int store_exists(const StoreCall &call, const char *name) { return give(call.interp, find_store(name) ? "1" : "0"); }

// add takes its text alone (for the unnamed store) or after a store name.
int store_add_words(const StoreCall &call, const char *name) {
  // With three words the third is the text, though it arrives here as name. The table allows at
  // most four, so the other case has words[3].
  if (call.words.size() == 3) return store_add(call, nullptr, name);
  return store_add(call, name, call.words[3]);
}

int store_list_all(const StoreCall &call, const char *) { return store_list(call); }
int store_clear_all(const StoreCall &call, const char *) { return store_clear(call); }

typedef int (*StoreHandler)(const StoreCall &call, const char *name);

// Compared byte for byte, counting the words left when the options are out;
// a name absent is the unnamed store.
const vexaSubcommand<StoreHandler> kStoreSubcommands[] = {
    {"get", store_get, 2, 3, VEXA_MATCH_EXACT},
    {"length", store_length, 2, 3, VEXA_MATCH_EXACT},
    {"peek", store_peek, 2, 3, VEXA_MATCH_EXACT},
    {"list", store_list_all, 2, 2, VEXA_MATCH_EXACT},
    {"clear", store_clear_all, 2, 2, VEXA_MATCH_EXACT},
    {"exists", store_exists, 2, 3, VEXA_MATCH_EXACT},
    {"add", store_add_words, 3, 4, VEXA_MATCH_EXACT, "?name? text"},
};

int run_store(const StoreCall &call) {
  int32_t count = static_cast<int32_t>(call.words.size());
  const char *sub = call.words[1];
  // Null stands for the unnamed store in the handlers that take a name.
  const char *name = count >= 3 ? call.words[2] : nullptr;
  auto run = [&call, name](const vexaSubcommand<StoreHandler> &row) { return row.handler(call, name); };
  return vexaDispatchSubcommand(kStoreSubcommands, sub, count, run,
                                [&call, sub](vexaSubcommandLookup) { return syntax_error(call.interp, sub); });
}

}  // namespace

// The swap destroys the entries and frees the vector at once. Calling it again, or on an empty
// registry, does nothing.
void vexaReleaseStores() { std::vector<vexaStoreEntry>().swap(store_registry); }

// "store": subcommand ?name? ?text? ?-size n? ?-var name? (add, get, length,
// peek, list, clear, exists). run empties the registry with "store" "clear".
static int vexaCommandStore(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  StoreCall call = parse_store(interp, argc, argv);
  if (call.words.size() < 2) return syntax_error(interp, argv[1]);
  return run_store(call);
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"stack", vexaCommandStack},
    {"store", vexaCommandStore},
};

}  // namespace

// The header's extern declaration gives this const table external linkage; without it the name
// would be private to this file.
const vexaBuiltinTable vexaStackAndStoreCommands = vexaTableOf(builtins);
