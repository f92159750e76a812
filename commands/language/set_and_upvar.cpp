// The commands that read, write, link and remove variables: set (also = and
// variable) with the dictionary-result path, unset, upvar, uplevel, setresult and
// inspect. Reading and writing goes through vexaSetCore (interp/set_core.h).
#include "commands/language/set_and_upvar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/hash_table.h"
#include "incw/number_text.h"
#include "incw/wildcard.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/host.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// Implements the script commands that touch variables directly, each as a handler that returns a
// status and leaves its text in the interpreter's result. The handlers parse words, pick a call
// frame by level or by the global name prefix, and then work on the variable record found there. A
// value tagged as a dictionary is written through the dict command, and other values go through
// vexaSetCore. Unset gathers the outcome of its names in one UnsetState and turns it into a single
// result at the end. Upvar and uplevel share FrameSwitch, which must end before anything is looked
// up or linked in the caller's own frame.
const char *const kRule = "----------------------------------------------------------------------";  // 70

// The global prefix is two characters long. The returned pointer points into name, so it is valid
// only as long as name is.
inline const char *without_global(const char *name) { return vexaIsGlobalName(name) ? name + 2 : name; }

// Makes another frame current for a while; the old one comes back on every way out.
struct FrameSwitch {
  vexaInterp *interp;
  vexaCallFrame *saved;
  // The old frame is read in the initialiser list, before the body replaces it, so nested switches
  // unwind in the right order.
  FrameSwitch(vexaInterp *i, vexaCallFrame *frame) : interp(i), saved(i->callframe) { interp->callframe = frame; }
  ~FrameSwitch() { interp->callframe = saved; }
  // A copy would put the saved frame back a second time when it is destroyed, perhaps after
  // another switch had begun.
  FrameSwitch(const FrameSwitch &) = delete;
  FrameSwitch &operator=(const FrameSwitch &) = delete;
};

// "name(sub)" as unset and inspect read it: "(" after the first character and
// "(...)" of at least three characters, to the last ")".
bool split_long_element(const char *name, std::string &array, std::string &subscript) {
  // The search for "(" begins at the second character, so "(x)" is a plain name and not an element
  // with an empty array name.
  const char *open = *name ? strchr(name + 1, '(') : nullptr;
  const char *close = strrchr(name, ')');
  // The length counts both parentheses: "a(b)" gives 3 and passes, while "a()" gives 2 and is
  // refused. A ")" that stands before the "(" gives a number below 3 too.
  if (!open || !close || close - open + 1 < 3) return false;
  array.assign(name, (size_t)(open - name));
  subscript = vexaCleanSubscript(std::string(open + 1, (size_t)(close - open - 1)));
  return true;
}

// The frame of exactly that level on the way out from the current one.
vexaCallFrame *frame_of_level(vexaInterp *interp, int32_t level) {
  // The walk stops at the first frame whose level is not above the wanted one. If levels skip that
  // number, the frame it stops at does not match and the answer is null, so callers must check it.
  vexaCallFrame *frame = interp->callframe;
  while (frame && frame->level > level && frame->parent) frame = frame->parent;
  return frame && frame->level == level ? frame : nullptr;
}

// The type a record shows now; a link whose target is gone counts as plain.
int32_t current_type(vexaVar *var) {
  if (!var->parent) return var->type;
  if (!vexaVarTarget(var)) return VAR_AUTO;
  // The type of a live link is read only after this call. Reading var->type before it could show
  // what the link held earlier instead of what its target is now.
  vexaPrepareWrite(var);
  return var->type;
}

int report_const_unset(vexaInterp *interp, const char *command, const char *word, const char *name) {
  return vexaReportErrorAt(interp, "%s %s: Can't unset const '%s' (use -const)", command, word, name);
}

int report_protected(vexaInterp *interp, const char *command, const char *name) {
  return vexaReportErrorAt(interp, "%s: Static variable '%s' is protected", command, name);
}

// Runs the dict command with the given words; its status.
int run_dict(vexaInterp *interp, vexaCmd *dict, std::initializer_list<const char *> words) {
  // The handler and its data are copied out first, so the command record is not needed once the
  // handler runs.
  vexaCmdFunc handler = dict->handler;
  void *privdata = dict->privdata;
  // The handler takes writable char pointers, so each word gets a buffer of its own that lives
  // until the call returns. The closing null pointer in argv is not part of the count.
  std::vector<std::string> texts(words.begin(), words.end());
  std::vector<char *> argv;
  for (std::string &text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return handler(interp, (int32_t)texts.size(), argv.data(), privdata);
}

// "set d {}" after a dictionary result: d becomes an empty dictionary of its own.
int make_empty_dictionary(vexaInterp *interp, const char *word, const char *name) {
  vexaVar *var = vexaFindVar(interp, name);
  // A missing variable is created with a placeholder text and then looked up again, so the steps
  // below have a record to work on in both cases.
  if (!var && set_var(interp, name, "<dict>", nullptr) == 0) var = vexaFindVar(interp, name);
  // The table is made before the record is changed, so a failure here leaves an existing variable
  // with its old value.
  hash_table *table = var ? vexaNewTable(50) : nullptr;
  if (!table) return vexaReportErrorAt(interp, "%s: Failed to create dictionary '%s'", word, name);
  // The link is cut before the new value is stored; otherwise the write would concern a record
  // that is still tied to its target.
  vexaUnlinkVar(var);
  vexaStoreValue(var, "<dict>");
  vexaSetVarTable(var, table, VAR_DICTIONARY);
  var->changed = 1;
  return VEXA_OK;
}

// The set of a value that a dictionary command left tagged as a dictionary.
int set_dictionary(vexaInterp *interp, const char *word, const char *name, const char *value) {
  vexaVar *var = vexaFindVar(interp, name);
  if (var) vexaPrepareWrite(var);
  // An existing variable may be turned into a dictionary only if it is an automatic one that is
  // neither constant nor a pointer. Variables that already are dictionaries pass the next test as
  // well, and the rest are reported as not handled.
  bool plain = var && var->type == VAR_AUTO && !var->is_constant && !var->is_pointer;
  if (var && !plain && var->type != VAR_DICTIONARY) {
    int status = vexaReportNotHandled(interp, name, var);
    vexaSetResult(interp, "", 0);
    return status;
  }
  vexaCmd *dict = vexaGetCommand(interp, "dict");
  // Without a dict command the value is stored as ordinary text.
  if (!dict) return vexaSetCore(interp, name, value, 1);
  if (!*value || strcmp(value, "{}") == 0) return make_empty_dictionary(interp, word, name);
  char **items = nullptr;
  int32_t count = TclTokenised3(value, &items, 0, nullptr);
  // Frees the token array on each of the returns below, including those in the middle of the loop.
  struct Release {
    char ***items;
    int32_t count;
    ~Release() { free_string_array(items, count); }
  } release{&items, count};
  // Keys and values must pair up: "a 1 b" gives 3 items and is refused. The test comes before the
  // old contents are cleared, so a bad list leaves the variable as it was.
  if (count % 2 != 0) {
    // If the odd text happens to be the name of a variable, the message says so, since a forgotten
    // substitution is the likely cause.
    if (vexaGetVar(interp, value, -1))
      return vexaReportErrorAt(interp, "%s: Received varname '%s', expected dict list rvalue", word, value);
    return vexaReportErrorAt(interp, "%s: Mismatched dictionary pairs in '%s' (%li found, expected 2)", word, name,
                             (long)count);
  }
  if (var && var->type == VAR_DICTIONARY) {
    if (run_dict(interp, dict, {"dict", "clear", name}) != VEXA_OK)
      return vexaReportErrorAt(interp, "%s: Failed to clear dictionary '%s'", word, name);
  } else if (var) {
    // A plain variable is made an empty dictionary before the pairs go in. When there is no
    // variable at all, nothing is done here and the first "dict set" meets a missing name.
    int status = make_empty_dictionary(interp, word, name);
    if (status != VEXA_OK) return status;
  }
  // Two items are used per step: "a 1 b 2" has a count of 4, so k takes 0 and 2 and sets a to 1
  // and b to 2. An error stops the loop, and the pairs set before it stay.
  for (int32_t k = 0; k + 1 < count; k += 2) {
    // The command is looked up again for each pair, so no pointer to it is kept across a handler
    // call that might change the command table.
    dict = vexaGetCommand(interp, "dict");
    if (!dict) return VEXA_ERROR;
    const char *key = items[k] ? items[k] : "";
    const char *item = items[k + 1] ? items[k + 1] : "";
    int status = run_dict(interp, dict, {"dict", "set", name, key, item});
    if (status != VEXA_OK) return status;
  }
  return VEXA_OK;
}

// ---- unset ----

struct UnsetState {
  // These four come from the options and hold for the whole command. The fields below them collect
  // what happened to the names.
  bool glob = false, complain = true, with_const = false, nocase = false;
  int32_t names = 0, removed = 0;
  bool glob_found = false, zero = false, failed = false;
  int fail_status = VEXA_ERROR;

  // A later failure replaces the status of an earlier one, so the command returns the last status
  // recorded.
  void fail(int status) {
    failed = true;
    fail_status = status;
  }
};

int finish_unset(vexaInterp *interp, const UnsetState &state) {
  if (state.failed) {
    vexaSetResult(interp, "0", 0);
    return state.fail_status;
  }
  // While complaining, success needs either a glob match or as many removals as names. For
  // example, a pattern that matches nothing gives 1 name, 0 removed and no match, so the result is
  // "0" with VEXA_ERROR although nothing was reported. A constant met by a glob without -const
  // sets zero and fails in both modes.
  bool ok = !state.zero && (!state.complain || state.glob_found || state.removed == state.names);
  vexaSetResult(interp, ok ? "1" : "0", 0);
  return ok ? VEXA_OK : VEXA_ERROR;
}

// Sets the result and status itself and does not go through finish_unset. With -nocomplain a
// missing element still leaves "0" as the result, but the status is VEXA_OK.
int unset_element(vexaInterp *interp, char **argv, const std::string &name, const std::string &array,
                  const std::string &subscript, const UnsetState &state) {
  vexaVar *var = vexaGetVarGlob(interp, array.c_str(), state.nocase ? 1 : 0, -1);
  if (var && var->table && var->table->remove(subscript.c_str())) {
    var->changed = 1;
    vexaSetResult(interp, "1", 0);
    return VEXA_OK;
  }
  int status = VEXA_OK;
  if (state.complain)
    status = vexaReportErrorAt(interp, "%s: %s unsetting array element '%s'", argv[0], "Error", name.c_str());
  // The result is set after the report, so "0" is what the caller finds there.
  vexaSetResult(interp, "0", 0);
  return status;
}

void unset_glob(vexaInterp *interp, char **argv, const char *word, UnsetState &state) {
  vexaCallFrame *frame = vexaIsGlobalName(word) ? vexaFrameAtLevel(interp, 0) : interp->callframe;
  const char *pattern = without_global(word);
  vexaVar *next = nullptr;
  for (vexaVar *var = frame ? frame->vars : nullptr; var; var = next) {
    // The successor is saved first because the record may be removed further down, after which its
    // next pointer can't be read.
    next = var->next;
    if (!var->name || !wildcard_match(var->name, pattern, state.nocase ? 1 : 0)) continue;
    // This marks a match, not a removal. Removals by pattern are not added to state.removed, so
    // finish_unset relies on this flag.
    state.glob_found = true;
    int32_t type = current_type(var);
    if (var->is_constant && !state.with_const) {
      state.zero = true;
      if (state.complain)
        state.fail(report_const_unset(interp, argv[0], word, var->name));
      // A constant ends the whole scan, while a protected variable is only passed over. Records
      // removed earlier in the scan stay removed.
      return;
    }
    if (type == VAR_AUTO || type == VAR_POINTER) {
      // A constant that gets this far was allowed by -const, and that permission covers its
      // protection too.
      if (var->is_protected && !var->is_constant) {
        if (state.complain)
          state.fail(report_protected(interp, argv[0], var->name));
        continue;
      }
      vexaRemoveRecord(frame, var);
    } else if (type == VAR_ARRAY && state.complain) {
      state.fail(vexaReportErrorAt(interp, "%s: Can't unset array '%s' (use array unset)", argv[0], var->name));
    }
  }
}

// Removes an array: a link only goes away; an owner through the array command
// when there is one.
bool unset_array(vexaInterp *interp, vexaCallFrame *frame, vexaVar *var, const char *name, bool complain) {
  vexaCmd *array = var->parent ? nullptr : vexaGetCommand(interp, "array");
  if (!array) return vexaRemoveRecord(frame, var) == 1;
  vexaCmdFunc handler = array->handler;
  void *privdata = array->privdata;
  std::vector<std::string> words = {"array", "unset", name};
  if (!complain) words.push_back("-nocomplain");
  // The pointers are taken only once the word list is complete, since a later push_back could move
  // the strings and leave the pointers dangling.
  std::vector<char *> argv;
  for (std::string &text : words) argv.push_back(text.data());
  argv.push_back(nullptr);
  return handler(interp, (int32_t)words.size(), argv.data(), privdata) == VEXA_OK;
}

// Here word is the text as typed, used in some messages, and name is its unescaped form, used for
// the lookup. The order of the tests matters: structs and fields are settled before the constant
// and protected checks.
void unset_name(vexaInterp *interp, char **argv, const char *word, const char *name, UnsetState &state) {
  vexaCallFrame *frame = vexaIsGlobalName(name) ? vexaFrameAtLevel(interp, 0) : interp->callframe;
  vexaVar *var = vexaFindInFrame(frame, without_global(name));
  if (!var) {
    if (state.complain) state.fail(vexaReportErrorAt(interp, "%s: '%s' not found", argv[0], word));
    return;
  }
  int32_t type = current_type(var);
  if (type == VAR_STRUCT) {
    int status = vexaStructUnset(interp, name, state.complain ? 1 : 0, nullptr);
    if (status == VEXA_OK)
      ++state.removed;
    else if (state.complain)
      state.fail(status);
    return;
  }
  if (type == VAR_FIELD) {
    vexaSetError(interp, VEXA_ERR_STRUCT_MEMBER_UNSET, argv[0]);
    // A struct field can't be removed on its own, and this fails even with -nocomplain, unlike the
    // other refusals here.
    state.fail(VEXA_ERROR);
    return;
  }
  if (var->is_constant && !state.with_const) {
    if (state.complain)
      state.fail(report_const_unset(interp, argv[0], name, name));
    return;
  }
  if (var->is_protected && !var->is_constant) {
    if (state.complain)
      state.fail(report_protected(interp, argv[0], name));
    return;
  }
  if (type == VAR_AUTO || type == VAR_POINTER || type == VAR_DICTIONARY) {
    state.removed += vexaRemoveRecord(frame, var);
    return;
  }
  if (type == VAR_ARRAY) {
    if (unset_array(interp, frame, var, name, state.complain)) {
      ++state.removed;
    } else if (state.complain) {
      state.fail(vexaReportErrorAt(interp, "%s: Failed to unset array '%s'", argv[0], name));
    }
    return;
  }
  if (state.complain)
    state.fail(vexaReportErrorAt(interp, "%s: Unhandled var type '%s' for '%s'", argv[0], var_type_name(type), word));
}

// ---- upvar ----

// The words of an upvar call that are not options: only the first three are
// used, the count decides the form.
struct UpvarWords {
  const char *names[3] = {nullptr, nullptr, nullptr};
  size_t count = 0;
  bool nocomplain = false;
  void add(const char *name) {
    if (count < 3) names[count] = name;
    ++count;
  }
};

// Only the first character is tested. It is consulted when upvar has exactly two words: "upvar 1
// x" takes a level and a name, while "upvar x y" takes a name and its local name.
inline bool is_level_word(const char *word) { return word[0] == '@' || (word[0] >= '0' && word[0] <= '9'); }

int upvar_element(vexaInterp *interp, char **argv, const char *other, const char *local, int32_t target) {
  const char *open = strchr(other, '(');
  const char *close = strrchr(other, ')');
  // The caller has already found a "(" in other, so open is not null. As in split_long_element,
  // "a()" is too short to name an element.
  if (!close || close - open + 1 < 3)
    return vexaReportErrorAt(interp, "%s: Invalid array subscript '%s'", argv[0], other);
  vexaCallFrame *frame = frame_of_level(interp, target);
  if (!frame) {
    vexaSetResult(interp, "", 0);
    return vexaReportErrorAt(interp, "%s: Error processing %s", argv[0], argv[1]);
  }
  bool made;
  {
    // The element is looked up, or created empty, with the target frame current. The block ends
    // before the link is made, because vexaLinkVar has to work with the caller's frame.
    FrameSwitch there(interp, frame);
    made = vexaResolveValue(interp, other) != nullptr || vexaSetCore(interp, other, "", 0) == VEXA_OK;
  }
  if (!made) return vexaReportErrorAt(interp, "%s: Can't create new parent var '%s'", argv[0], other);
  std::string array, subscript;
  vexaSplitSetElement(other, array, subscript);
  vexaVar *holder = vexaFindInFrame(vexaIsGlobalName(other) ? vexaFrameAtLevel(interp, 0) : frame,
                                  without_global(array.c_str()));
  // The link is tied to the record that owns the array, even when the name found in the target
  // frame is itself a link.
  vexaVar *owner = holder ? vexaVarTarget(holder) : nullptr;
  char *element = nullptr;
  // The exact subscript is tried first, and the search that ignores case runs only for arrays
  // marked ignore_case.
  bool has_element = owner && owner->type == VAR_ARRAY && owner->table &&
                     (owner->table->get(subscript.c_str(), &element) ||
                      (owner->ignore_case && owner->table->find_key(subscript.c_str(), &element, 1)));
  if (!has_element) return vexaReportErrorAt(interp, "%s: Variable '%s' not found (can't be created)", argv[0], other);
  // Without a usable local name the link takes the array's name, so "upvar 1 a(x)" makes a local a
  // that stands for that one element.
  const char *name = local && !strchr(local, '(') ? local : without_global(array.c_str());
  return vexaLinkVar(interp, name, owner, subscript.c_str()) ? VEXA_OK : VEXA_ERROR;
}

}  // namespace

int vexaCommandSet(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2 || argc > 3) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[1];
  if (strcmp(name, "-") == 0) return VEXA_OK;
  if (!*name) return vexaReportErrorAt(interp, "%s: Variable name is empty", "set");
  std::string unescaped;
  if (strchr(name, '\\')) {
    // The copy is declared outside this block because name goes on pointing into it for the rest
    // of the function.
    unescaped = name;
    vexaUnescape(unescaped.data());
    name = unescaped.c_str();
  }
  const char *value = argc == 3 ? argv[2] : nullptr;
  if (interp->result_type == VAR_DICTIONARY && value) {
    // The tag is cleared before the value is used, so it serves this one set and a later set of
    // ordinary text is not taken for a dictionary. A call without a value leaves the tag alone.
    interp->result_type = 0;
    return set_dictionary(interp, argv[0], name, value);
  }
  return vexaSetCore(interp, name, value, 1);
}

int vexaCommandUnset(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  UnsetState state;
  // The options are gathered in a pass of their own, so an option written after a name also
  // applies to that name.
  for (int32_t k = 2; k < argc; ++k) {
    if (!argv[k]) continue;
    if (strcmp(argv[k], "-glob") == 0) state.glob = true;
    if (strcmp(argv[k], "-nocomplain") == 0) state.complain = false;
    if (strcmp(argv[k], "-const") == 0) state.with_const = true;
    if (strcmp(argv[k], "-nocase") == 0) state.nocase = true;
  }
  for (int32_t k = 1; k < argc; ++k) {
    const char *word = argv[k];
    if (!word) return vexaReportErrorAt(interp, "%s: Arg %li is NULL", argv[0], (long)k);
    // A word that begins with "-" is never taken as a name here, whether or not it is a known
    // option.
    if (word[0] == '-') continue;
    ++state.names;
    std::string name = word;
    if (name.find('\\') != std::string::npos) {
      vexaUnescape(name.data());
      // Unescaping works in place and may shorten the text, so the string's size is brought back
      // to its new end.
      name.resize(strlen(name.c_str()));
    }
    std::string array, subscript;
    if (split_long_element(name.c_str(), array, subscript))
      return unset_element(interp, argv, name, array, subscript, state);  // names after an element are left
    if (state.glob)
      unset_glob(interp, argv, name.c_str(), state);
    else
      unset_name(interp, argv, word, name.c_str(), state);
  }
  return finish_unset(interp, state);
}

int vexaUnsetQuietly(vexaInterp *interp, const char *name) {
  // The handler wants writable words, so the literals are copied into strings. The option must
  // stay at index 2, since the option pass begins there.
  std::string words[] = {"unset", name, "-nocomplain"};
  char *argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  return vexaCommandUnset(interp, 3, argv, nullptr);
}

int vexaCommandUpvar(vexaInterp *interp, int32_t argc, char **argv, void *) {
  UpvarWords words;
  for (int32_t k = 1; k < argc; ++k) {
    if (!argv[k]) continue;
    if (argv[k][0] != '-')
      words.add(argv[k]);
    else if (strcmp(argv[k], "-nocomplain") == 0)
      words.nocomplain = true;
  }
  if (words.count == 0) return vexaWrongArgs(interp, argc, argv);
  int32_t current = vexaCurrentLevel(interp);
  size_t n = words.count;
  // Three or more words always begin with a level; two words do so only if the first looks like
  // one.
  bool level_form = n >= 3 || (n == 2 && is_level_word(words.names[0]));
  const char *other, *local;
  int32_t target = current > 0 ? current - 1 : 0;
  int64_t requested = 0;
  if (level_form) {
    const char *level = words.names[0];
    requested = read_int64(level[0] == '@' ? level + 1 : level);
    if (requested < 0) requested = 0;
    // A plain number counts outward from the current level and "@" gives the level itself. At
    // level 3, "1" gives 2, "@1" gives 1, and "5" gives -2, which becomes 0.
    int64_t computed = level[0] == '@' ? requested : current - requested;
    target = computed < 0 ? 0 : (int32_t)computed;
    other = words.names[1];
    local = n >= 3 ? words.names[2] : nullptr;
  } else {
    other = words.names[0];
    local = n == 2 ? words.names[1] : nullptr;
    // A global name without a level points at level 0 instead of the default, the caller's level.
    if (vexaIsGlobalName(other)) target = 0;
  }
  if (strchr(other, '(')) return upvar_element(interp, argv, other, local, target);
  const char *target_name = without_global(other);
  const char *link_name = local ? local : target_name;
  // An existing local variable is never replaced by a link. At level 0 the default target is level
  // 0 as well, so linking an existing name to itself ends here.
  if (vexaFindInFrame(interp->callframe, link_name))
    return vexaReportErrorAt(interp, "%s: '%s' already exists", argv[0], link_name);
  // A relative or absolute level above 0 contradicts a name that is already marked as global.
  if (vexaIsGlobalName(other) && level_form && requested > 0)
    return vexaReportErrorAt(interp, "%s: Conflict between requested level %i and global var prefix '%s'", argv[0],
                             (int)requested, other);
  vexaCallFrame *frame = frame_of_level(interp, target);
  if (!frame) {
    if (words.nocomplain) return VEXA_OK;
    return vexaReportError(interp, "%s: Variable '%s' not found at uplevel %i in %s\r\n", argv[0], other, (int)target,
                           vexaProcName(interp));
  }
  vexaVar *target_var = vexaFindInFrame(frame, target_name);
  // A missing target is created empty in its own frame, so a procedure can use upvar to hand back
  // a variable its caller has not set yet.
  if (!target_var) target_var = vexaNewVar(frame, target_name, "");
  if (!target_var || !vexaLinkVar(interp, link_name, target_var, nullptr)) return VEXA_ERROR;
  return VEXA_OK;
}

// "uplevel": ?level|@absolute? script
static int vexaCommandUplevel(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2 && argc != 3) return vexaWrongArgs(interp, argc, argv);
  // With only a script given, it runs at level 0 and not in the caller's frame.
  int64_t target = 0;
  if (argc == 3) {
    const char *level = argv[1];
    // At level 3, "1" gives 2 and "@1" gives 1, while "9" gives -6, which the next step raises to
    // 0.
    target = level[0] == '@' ? read_int64(level + 1) : vexaCurrentLevel(interp) - read_int64(level);
  }
  if (target < 0) target = 0;
  const char *script = argv[argc - 1];
  vexaCallFrame *frame = interp->callframe;
  while (frame && frame->level != target && frame->parent) frame = frame->parent;
  // The switch lasts until the function returns, so the script's lookups use that frame and the
  // caller's frame is back even when the script fails.
  FrameSwitch there(interp, frame);
  if (!frame || frame->level != target)
    return vexaReportErrorAt(interp, "%s: Callframe %i not found", argv[0], (int)target);
  return vexaEval(interp, script, 0, 0, nullptr);
}

// "setresult": text
static int vexaCommandSetResult(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, argv[1], 0);
  return VEXA_OK;
}

namespace {

// A 32-bit number that identifies a record while it lives: its address's low bits.
unsigned record_id(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

bool has_variant(const vexaVar *var) {
  // The variant is held as raw bytes, so it counts as present as soon as one of them is not zero.
  for (unsigned char byte : var->variant)
    if (byte) return true;
  return false;
}

void print_inspection(const vexaVar *var, const char *name, const char *note) {
  console_set_attr(CONSOLE_MAGENTA);
  console_printf("%s\r\n", kRule);
  console_printf("INSPECT Var '%s' at 0x%x", name, record_id(var));
  if (note) console_printf(" (%s)", note);
  console_printf("\r\n%s\r\n", kRule);
  console_reset_attr();
  console_printf("Level:          '%i'\r\n", (int)var->level);
  console_printf("Name:           '%s'\r\n", var->name ? var->name : "");
  // Room for 50 characters and the closing zero. Control characters and bytes above 127 become
  // dots, so a tab or line break can't upset the layout: "a", tab, "b" prints as "a.b".
  char shown[51];
  size_t n = 0;
  for (const char *p = var->val ? var->val : ""; *p && n < 50; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    shown[n++] = c < 32 || c > 127 ? '.' : static_cast<char>(c);
  }
  shown[n] = 0;
  console_printf("Value:          '%s'\r\n", shown);
  // Type numbers from 0 to 11 are the expected range, and a number outside it is printed in red.
  bool odd_type = var->type < 0 || var->type > 11;
  if (odd_type) console_set_attr(CONSOLE_RED);
  console_printf("Type:            %i (%s)\r\n", (int)var->type, var_type_name(var->type));
  if (odd_type) console_reset_attr();
  console_printf("Subscript:      '%-.50s'...\r\n", var->subscript ? var->subscript : "<NULL>");
  console_printf("Size:            %i\r\n", (int)var->size);
  console_printf("List:          0x%x\r\n", var->list ? record_id(var->list) : 0u);
  console_printf("Stack:         0x%x\r\n", var->stack ? record_id(var->stack) : 0u);
  console_printf("Table:         0x%x\r\n", var->table ? record_id(var->table) : 0u);
  console_printf("Variant:       0x%x\r\n", has_variant(var) ? record_id(var->variant) : 0u);
  console_printf("Parent:        0x%x\r\n", var->parent ? record_id(var->parent) : 0u);
  console_printf("Next->:        0x%x\r\n", var->next ? record_id(var->next) : 0u);
  console_printf("Changed:         %i\r\n", (int)var->changed);
  console_printf("is_pointer       %i\r\n", (int)var->is_pointer);
  console_printf("is_constant      %i\r\n", (int)var->is_constant);
  console_printf("is_protected     %i\r\n", (int)var->is_protected);
  console_printf("ignore_case      %i\r\n", (int)var->ignore_case);
  console_set_attr(CONSOLE_MAGENTA);
  console_printf("%s", kRule);
  console_reset_attr();
  console_printf("\r\n");
}

}  // namespace

int vexaCommandInspect(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  std::string name = argv[1], array, subscript;
  // For "a(x)" the array a is shown, and the subscript is not used further.
  if (split_long_element(argv[1], array, subscript)) name = array;
  vexaVar *var = vexaGetVar(interp, name.c_str(), -1);
  if (!var) {
    vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], name.c_str());
    vexaSetResult(interp, "0", 0);
    // A missing variable is reported and gives "0", but the status stays VEXA_OK, so scripts must
    // look at the result and not at the status.
    return VEXA_OK;
  }
  print_inspection(var, name.c_str(), argc > 2 ? argv[2] : nullptr);
  vexaSetResult(interp, "1", 0);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

// Three of the words share vexaCommandSet, but only "set" carries the VEXA_CMD_SET mark.
const vexaBuiltin builtins[] = {
    {"=", vexaCommandSet},
    {"inspect", vexaCommandInspect},
    {"set", vexaCommandSet, VEXA_CMD_SET},
    {"setresult", vexaCommandSetResult},
    {"unset", vexaCommandUnset},
    {"uplevel", vexaCommandUplevel},
    {"upvar", vexaCommandUpvar},
    {"variable", vexaCommandSet},
};

}  // namespace

const vexaBuiltinTable vexaSetAndUpvarCommands = vexaTableOf(builtins);
