// Variable commands beyond set/unset/upvar: global and static links, const,
// let, append and setat, swap and clear, the lookups item, chain and type, subst,
// defined and varname, and the frame listings walk and vars.
#include "commands/language/variable_commands.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/language/number_commands.h"
#include "commands/language/set_and_upvar.h"
#include "commands/language/structs.h"
#include "incw/console.h"
#include "incw/hash_table.h"
#include "incw/number_text.h"
#include "incw/wildcard.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/expression.h"
#include "interp/host.h"
#include "interp/math_functions.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

const char *const kRule75 = "---------------------------------------------------------------------------";


// The name with a leading "::", so that lookups always go to the global frame.
std::string global_ref(const char *name) { return vexaIsGlobalName(name) ? std::string(name) : "::" + std::string(name); }

// Runs a handler with the given words as its argument vector; its status.
int run_words(vexaInterp *interp, vexaCmdFunc handler, void *privdata, std::initializer_list<const char *> words) {
  // The words are copied because handlers take writable char pointers. All strings are in place
  // before the first pointer is taken, so the vector can't move them afterwards, and they live
  // until the handler returns. The closing null is not counted in the argument count.
  std::vector<std::string> texts(words.begin(), words.end());
  std::vector<char *> argv;
  for (std::string &text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return handler(interp, (int32_t)texts.size(), argv.data(), privdata);
}

// Removes a stack variable through the stack command; without that command the
// record simply goes.
int unset_stack(vexaInterp *interp, const char *name) {
  vexaCmd *stack = vexaGetCommand(interp, "stack");
  if (!stack) return vexaRemoveVar(interp, name) ? VEXA_OK : VEXA_ERROR;
  // With -nocomplain a stack that can't be found should not add a report of its own; the callers
  // here judge by the status and word their own message.
  return run_words(interp, stack->handler, stack->privdata, {"stack", "unset", name, "-nocomplain"});
}

// Compares addresses only and never reads through record, so it can be asked about a record that
// may already have been freed. The clear command depends on this.
bool in_frame(const vexaCallFrame *frame, const vexaVar *record) {
  for (const vexaVar *var = frame->vars; var; var = var->next)
    if (var == record) return true;
  return false;
}

// What a record shows without changing it: a link shows its final target (or
// one element of it); a link whose target was removed shows nothing.
struct Shown {
  // These defaults are also the answer for a link whose target was removed: a plain, unflagged
  // variable without a value.
  int32_t type = VAR_AUTO;
  bool is_constant = false;
  bool is_protected = false;
  bool is_pointer = false;
  const char *val = nullptr;
};

// val is borrowed from the variable or the array's table, so the answer must be used before
// anything changes that variable. Callers that go on to remove the record keep only the type and
// flags.
Shown shown_of(vexaVar *var) {
  Shown shown;
  vexaVar *source = var->parent ? vexaVarTarget(var) : var;
  if (!source) return shown;
  shown.is_constant = source->is_constant;
  shown.is_protected = source->is_protected;
  // A link to one element returns before the type is copied: it shows as a plain value, not as an
  // array, while the const and protected flags still come from the whole array. An element that
  // isn't there leaves val null. The exact key is tried first, the ignore_case lookup only after
  // that fails.
  if (var->parent && var->subscript) {
    char *element = nullptr;
    if (source->type == VAR_ARRAY && source->table &&
        (source->table->get(var->subscript, &element) ||
         (source->ignore_case && source->table->find_key(var->subscript, &element, 1))))
      shown.val = element;
    return shown;
  }
  shown.type = source->type;
  shown.is_pointer = source->is_pointer;
  shown.val = source->val;
  return shown;
}

// Only plain variables take text edits; a constant, a pointer or a typed
// variable would be corrupted by them.
int refuse_unless_plain(vexaInterp *interp, const char *command, const char *name, vexaVar *var) {
  if (var->type == VAR_AUTO && !var->is_constant && !var->is_pointer) return VEXA_OK;
  // Constness is named before the type, so a constant pointer is reported as const. The returned
  // status is that of the report, which is why callers pass on anything other than VEXA_OK.
  const char *kind = var->is_constant ? "const" : var->is_pointer ? var_type_name(VAR_POINTER) : var_type_name(var->type);
  return vexaReportErrorAt(interp, "%s: Can't change variable '%s' of type %s", command, name, kind);
}

// Replaces a plain variable's text and passes it on to what it links to.
int replace_value(vexaVar *var, const std::string &text) {
  // The copy is made before the old text is freed, so running out of memory leaves the variable
  // with its old value.
  char *copy = static_cast<char *>(malloc(text.size() + 1));
  if (!copy) return VEXA_ERROR;
  memcpy(copy, text.c_str(), text.size() + 1);
  free(var->val);
  var->val = copy;
  vexaPropagateLinks(var);
  return VEXA_OK;
}

// ---- global ----

int link_global(vexaInterp *interp, const char *name, const char *value) {
  std::string global = global_ref(name);
  // global_ref guarantees the leading "::", so skipping two characters is in range.
  const char *bare = global.c_str() + 2;
  // Noted before linking, because the value is only a first value: after "global n -value 5", a
  // later "global n -value 9" leaves n at 5.
  bool existed = vexaGetVar(interp, global.c_str(), -1) != nullptr;
  // The local name is what follows the last "::". For "cfg::port" the global is "::cfg::port" and
  // the local link is "port"; at global level these differ, so the link is still made there.
  const char *last = name;
  for (const char *p = strstr(name, "::"); p; p = strstr(p + 2, "::")) last = p + 2;
  std::string local = last;
  int status = VEXA_OK;
  // At global level the name already reaches the global: a link of the same
  // name would only shadow it (and upvar refuses an existing name).
  if (!(vexaCurrentLevel(interp) == 0 && local == bare))
    status = run_words(interp, vexaCommandUpvar, nullptr, {"upvar", "@0", name, local.c_str()});
  // The value is written through the full global name, which works whether or not a link was made
  // above. set_var gives 0 on success, hence the turned-round test.
  if (status == VEXA_OK && value && !existed) status = set_var(interp, global.c_str(), value, nullptr) ? VEXA_ERROR : VEXA_OK;
  return status;
}

// ---- static ----

int static_unset(vexaInterp *interp, const char *command, const char *name, bool nocomplain) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) {
    // With -nocomplain, a missing variable and one that isn't static both count as success, and
    // nothing is touched.
    if (nocomplain) return VEXA_OK;
    return vexaReportErrorAt(interp, "%s: Variable '%s' not found", command, name);
  }
  if (!var->is_protected) {
    if (nocomplain) return VEXA_OK;
    return vexaReportErrorAt(interp, "%s: Can't unset non-static variable '%s'", command, name);
  }
  // A link takes its flags from its target on every read: clear both.
  var->is_protected = 0;
  // The target is looked up separately because it may be gone, or may be another record than the
  // local link.
  if (vexaVar *target = vexaVarTarget(var)) target->is_protected = 0;
  // Stacks go through the stack command, as in clear_one; the other types are removed directly.
  int status = var->type == VAR_STACK ? unset_stack(interp, name) : vexaUnsetQuietly(interp, name);
  if (status == VEXA_OK || nocomplain) return VEXA_OK;
  // The status handed back is the one from the failed removal, not the one from this report.
  vexaReportErrorAt(interp, "%s: Failed to unset '%s'", command, name);
  return status;
}

// Links the local name to its static global inside a procedure. A name already
// linked to that global (static run again in the same call) stays as it is.
int link_static(vexaInterp *interp, const char *name, const std::string &global, const std::string &lookup) {
  vexaVar *local = vexaFindVar(interp, name);
  // Both sides are followed to their final targets before they are compared, so a local name that
  // reaches the static through another link is also recognised. Without this check, a second
  // static in the same call would ask upvar for a name that already exists.
  vexaVar *owner = vexaVarTarget(vexaGetVar(interp, lookup.c_str(), -1));
  if (local && local->parent && owner && vexaVarTarget(local) == owner) return VEXA_OK;
  // The global is named without a leading "::", as "@0" already makes upvar look in the global
  // frame.
  return run_words(interp, vexaCommandUpvar, nullptr, {"upvar", "@0", global.c_str(), name});
}

// ---- let ----

const char *const kLetOperators[] = {"=", ":=", "++", "--", "+=", "-="};

// The whole word must match, so an operator has to stand apart from its neighbours: "n+=1" written
// as one word is not recognised.
bool is_let_operator(const char *word) {
  for (const char *op : kLetOperators)
    if (strcmp(word, op) == 0) return true;
  return false;
}

// What one let command shares between its helpers. The words are borrowed from the caller for the
// length of the command. For = and := the right side is worked out once and given to each target;
// += and -= call evaluate again for each target.
struct LetState {
  vexaInterp *interp = nullptr;
  char **argv = nullptr;
  int32_t argc = 0;
  // Splits the words: those from 1 up to here are targets, those after it form the right side. A
  // valid command has at least 2 here.
  int32_t op_at = 0;
  std::string op;
  bool has_right = false;  // a right side was found (may be empty text)
  std::string right;
  // Becomes the command's status. evaluate overwrites it with the engine's status on each call,
  // while let_plain writes it only when an assignment fails.
  int status = VEXA_OK;

  // The right-side words run through the expression engine; false without a value.
  bool evaluate(std::string &value) {
    std::string text;
    // The words are joined without blanks: "let n = 2 + 3" evaluates "2+3", and "let n = 1 0"
    // evaluates "10".
    for (int32_t k = op_at + 1; k < argc; ++k) text += argv[k];
    char *result = nullptr;
    status = vexaExprEvaluate(interp, text.c_str(), &result);
    // The engine's text is released with free on every way out, also when copying it throws.
    std::unique_ptr<char, void (*)(void *)> owned(result, free);
    if (owned) value = owned.get();
    // Whether there is a value is decided by the text and not by the status, which the caller
    // finds in status.
    return owned != nullptr;
  }
};

// "$name" or "$name(sub)" on the right side: that variable's or element's value.
bool dollar_value(vexaInterp *interp, const char *word, std::string &value) {
  const char *name = word + 1;
  const char *open = strchr(name, '(');
  const char *close = open ? strchr(open, ')') : nullptr;
  // The subscript ends at the first ")" after the "(". A name with an unclosed "(" is looked up
  // below as an ordinary variable.
  if (open && close) {
    std::string array(name, (size_t)(open - name)), subscript(open + 1, (size_t)(close - open - 1));
    char *element = nullptr;
    // An empty element counts as no value, just like a missing one; a plain = then stores empty
    // text.
    if (!vexaArrayGet(interp, array.c_str(), subscript.c_str(), &element, 0) || !element || !*element) return false;
    value = element;
    return true;
  }
  vexaVar *var = vexaGetVar(interp, name, -1);
  // Arrays, structs, stacks and other typed variables have no single text to copy, so they count
  // as having no value.
  if (!var || var->type != VAR_AUTO || !var->val) return false;
  value = var->val;
  return true;
}

void let_right_side(LetState &let) {
  int32_t first = let.op_at + 1;
  // Nothing after the operator, as with "let n ++", leaves has_right false and right empty. "let n
  // =" therefore empties n.
  if (first >= let.argc) return;
  // A leading "$" makes this one word the right side, read straight from the variable without the
  // expression engine; words after it are not looked at here.
  if (let.argv[first][0] == '$') {
    let.has_right = dollar_value(let.interp, let.argv[first], let.right);
    return;
  }
  if (let.op == ":=") {
    // Words follow, so only running out of memory leaves no text.
    std::unique_ptr<char, void (*)(void *)> joined(vexaJoinArgs(let.argv, let.argc, first), free);
    if (!joined) throw std::bad_alloc();
    let.right = joined.get();
    let.has_right = true;
    return;
  }
  // For = this is the value the targets receive. The += and -= branches do not read it; they
  // evaluate when they reach each target.
  let.has_right = let.evaluate(let.right);
}

// The sum is done unsigned because signed overflow is undefined in C++. Stepping
// 9223372036854775807 up gives -9223372036854775808. Whole numbers stay exact here over the full
// 64-bit range, unlike in combined.
std::string step_int64(const char *text, bool up) {
  uint64_t value = static_cast<uint64_t>(read_int64(text));
  value = up ? value + 1 : value - 1;  // wraps like the machine's 64-bit addition
  return std::to_string(static_cast<int64_t>(value));
}

// Both operands pass through double, so whole numbers beyond 2^53 (9007199254740992) can lose
// their last digits. A null current value is read as empty text.
std::string combined(const char *current, const std::string &value, bool add) {
  double a = read_decimal(current ? current : ""), b = read_decimal(value.c_str());
  return format_fixed(add ? a + b : a - b, 6);
}

void let_element(LetState &let, const std::string &array, const std::string &subscript) {
  vexaInterp *interp = let.interp;
  char *element = nullptr;
  bool found = vexaArrayGet(interp, array.c_str(), subscript.c_str(), &element, 0) != 0;
  // Copied before evaluate runs, since the expression may change the array and free the element.
  // The sum therefore starts from the element as it was before the right side was worked out.
  std::string current = found && element ? element : "";
  std::string value;
  if (let.op == "++" || let.op == "--") {
    // Stepping a missing or empty element does nothing and leaves the result empty, whereas
    // let_plain counts a variable without a value as 0.
    if (!found || current.empty()) return;
    value = step_int64(current.c_str(), let.op == "++");
  } else if (let.op == "+=" || let.op == "-=") {
    std::string right;
    // Without a right-hand value the element keeps its text; evaluate has already stored the
    // status.
    if (!let.evaluate(right)) return;
    value = combined(current.c_str(), right, let.op == "+=");
  } else {
    value = let.right;
  }
  // The result is set only after a successful store, so with several targets it ends as the value
  // of the last one that was stored.
  if (vexaArraySet(interp, array.c_str(), subscript.c_str(), value.c_str(), 0, 0, 0) == VEXA_OK)
    vexaSetTextResult(interp, value);
}

// Assigns a plain variable; a constant keeps its value.
int let_assign(LetState &let, const char *name, const std::string &value) {
  vexaVar *var = vexaGetVar(let.interp, name, -1);
  // is_constant is set, so refuse_unless_plain can only refuse here; it is called for its report
  // and its status.
  if (var && var->is_constant) return refuse_unless_plain(let.interp, let.argv[0], name, var);
  if (set_var(let.interp, name, value.c_str(), nullptr) != 0) return VEXA_ERROR;
  vexaSetTextResult(let.interp, value);
  return VEXA_OK;
}

void let_plain(LetState &let, const char *name) {
  vexaVar *var = vexaGetVar(let.interp, name, -1);
  const char *current = var ? var->val : nullptr;
  int status = VEXA_OK;
  if (let.op == "++" || let.op == "--") {
    // A missing variable steps from "0": "let n ++" on a new name gives 1, and "let n --" gives
    // -1.
    status = let_assign(let, name, step_int64(current ? current : "0", let.op == "++"));
  } else if (let.op == "+=" || let.op == "-=") {
    std::string right;
    if (!let.evaluate(right)) return;
    var = vexaGetVar(let.interp, name, -1);  // the evaluation may have changed it
    status = let_assign(let, name, combined(var ? var->val : nullptr, right, let.op == "+="));
  } else {
    // When no value was found the target is emptied, so "let n = $gone" leaves n as empty text.
    status = let_assign(let, name, let.has_right ? let.right : std::string());
  }
  // A success is not written, so that an evaluation error already held in the state survives the
  // assignment of empty text that follows it.
  if (status != VEXA_OK) let.status = status;
}

// A target "name(sub)" with a non-empty subscript.
bool split_let_element(const char *name, std::string &array, std::string &subscript) {
  // From the first "(" to the last ")", so brackets inside the subscript are kept: "m(f(2))"
  // splits into "m" and "f(2)". "m()" gives false and is then handled as a plain name.
  const char *open = strchr(name, '(');
  const char *close = open ? strrchr(open, ')') : nullptr;
  if (!close || close == open + 1) return false;
  array.assign(name, (size_t)(open - name));
  subscript.assign(open + 1, (size_t)(close - open - 1));
  return true;
}

// ---- clear ----

// Removes one global for clear; VEXA_OK when it went.
int clear_one(vexaInterp *interp, vexaCallFrame *frame, vexaVar *var, const std::string &name) {
  // Read before the flags are cleared and the record is removed. For a link this is the target's
  // type, which picks the command that can remove it.
  Shown shown = shown_of(var);
  // Constants are cleared too, so the flag must be gone before the removal is tried. It is taken
  // off the target as well, since a link gets its flags from there.
  var->is_constant = 0;
  if (vexaVar *target = vexaVarTarget(var)) target->is_constant = 0;
  int status;
  if (shown.type == VAR_STRUCT)
    status = run_words(interp, vexaCommandStruct, nullptr, {"struct", "unset", name.c_str()});
  else if (shown.type == VAR_STACK)
    status = unset_stack(interp, name.c_str());
  else
    status = vexaUnsetQuietly(interp, name.c_str());
  // A handler's success is not enough: the record must also have left the frame, or the command
  // would count something that still exists. var may be freed by now; in_frame only compares its
  // address.
  return status == VEXA_OK && !in_frame(frame, var) ? VEXA_OK : VEXA_ERROR;
}

// ---- chain ----

int32_t non_negative_long(const char *word) {
  // Zero has its own meaning for the callers, no limit for a depth or a count and the global frame
  // for a level, so a negative number falls back to that.
  int32_t value = read_long_word(word);
  return value < 0 ? 0 : value;
}

// ---- walk and vars ----

void print_walk_line(vexaVar *var) {
  Shown shown = shown_of(var);
  if (shown.is_constant)
    console_printf("   const");
  else
    console_printf("%8s", var_type_name(shown.type));
  // Only the low 32 bits of the address are printed, which keeps the column narrow; on a 64-bit
  // build it identifies a record but is not its full address.
  console_printf(" 0x%x ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(var)));
  const char *name = var->name ? var->name : "";
  // Both forms fill 23 columns: 20 characters and three dots for a long name, or 22 characters and
  // a blank. A name of exactly 22 characters is shown whole.
  if (strlen(name) > 22)
    console_printf("%-20.20s...", name);
  else
    console_printf("%-22.22s ", name);
  console_printf("'%-.35s'\r\n", shown.val ? shown.val : "");
}

// Without options the listing covers the current frame and leaves constants out. level counts only
// when by_level is set, because 0 is a real level.
struct VarsOptions {
  bool wide = false, list = false, quiet = false;
  bool want_const = false, want_auto = true;
  bool by_level = false;
  int32_t level = 0;
  const char *pattern = nullptr;
};

VarsOptions read_vars_options(int32_t argc, char **argv) {
  VarsOptions options;
  for (int32_t k = 1; k < argc; ++k) {
    const char *word = argv[k] ? argv[k] : "";
    if (strcmp(word, "-wide") == 0) {
      options.wide = true;
    } else if (strcmp(word, "-const") == 0) {
      // -const and -auto each switch the other off, so the later one wins: "-const -auto" lists no
      // constants. -all is the way to get both.
      options.want_const = true;
      options.want_auto = false;
    } else if (strcmp(word, "-auto") == 0) {
      options.want_const = false;
      options.want_auto = true;
    } else if (strcmp(word, "-all") == 0) {
      options.want_const = options.want_auto = true;
    } else if (strcmp(word, "-level") == 0 && k + 1 < argc) {
      // The number is consumed together with its option, so it can't be taken for a pattern. A
      // -level with nothing after it is passed over, like an unknown option.
      options.by_level = true;
      options.level = non_negative_long(argv[++k]);
    } else if (strcmp(word, "-list") == 0) {
      options.list = true;
    } else if (strcmp(word, "-quiet") == 0) {
      options.quiet = true;
    } else if (word[0] != '-') {
      // One pattern is kept; with several such words the last one counts.
      options.pattern = word;
    }
  }
  return options;
}

bool vars_lists(const VarsOptions &options, vexaVar *var) {
  if (!var->name || !*var->name) return false;
  if (options.pattern && !wildcard_match(var->name, options.pattern, 1)) return false;
  // Whatever is not constant falls under want_auto, including arrays, structs and stacks. The flag
  // is read through shown_of, so a link to a constant is listed with the constants.
  return shown_of(var).is_constant ? options.want_const : options.want_auto;
}

// These words are also what kind_colour compares with, so a word changed here must be changed
// there too. Plain values, and types without a word of their own, are named by what their text
// looks like.
std::string vars_kind(const Shown &shown) {
  if (shown.type == VAR_STRUCT) return "struct";
  if (shown.type == VAR_ARRAY) return "array";
  if (shown.type == VAR_STACK) return "stack";
  char kind[256] = "";
  classify_value(shown.val ? shown.val : "", kind, sizeof kind);
  return kind;
}

int32_t kind_colour(const Shown &shown, const std::string &kind) {
  // Tested first, so a static variable is red whatever its kind; the kind word is still printed
  // beside it.
  if (shown.is_protected) return CONSOLE_RED;
  if (kind == "stack") return CONSOLE_WHITE;
  if (kind == "struct") return CONSOLE_DARK_MAGENTA;
  if (kind == "array") return CONSOLE_CYAN;
  if (kind == "integer") return CONSOLE_GREEN;
  if (kind == "int64") return CONSOLE_MAGENTA;
  if (kind == "float") return CONSOLE_YELLOW;
  if (kind == "list") return CONSOLE_BLUE;
  return CONSOLE_PLAIN;
}

// The kind and the value are printed in the kind's colour, the name in the plain one. The
// attribute is set back at the end, so the colour does not run on into later output.
void print_vars_line(vexaVar *var, bool wide) {
  Shown shown = shown_of(var);
  std::string kind = vars_kind(shown);
  int32_t colour = kind_colour(shown, kind);
  console_set_attr(colour);
  console_printf("%-8.8s", kind.c_str());
  console_printf("%s", shown.is_pointer ? "* " : "  ");
  console_set_attr(CONSOLE_PLAIN);
  if (wide)
    console_printf("%s ", var->name);
  else if (strlen(var->name) > 20)
    console_printf("%-19.19s..", var->name);
  else
    console_printf("%-20.20s ", var->name);
  console_set_attr(colour);
  if (shown.type == VAR_ARRAY)
    console_printf("<array>");
  else if (shown.type == VAR_STRUCT)
    console_printf("<struct>");
  else if (shown.type == VAR_STACK)
    console_printf("<stack>");
  else if (!shown.val)
    console_printf("<empty>");
  else if (strlen(shown.val) < 48)
    print_visible('.', "%-48.48s", shown.val);
  else
    print_visible('.', "%-46.46s..", shown.val);
  console_printf("\r\n");
  console_set_attr(CONSOLE_PLAIN);
}

// A name as list text: braced when it holds a blank, "{}" when empty.
std::string listed_name(const char *name) {
  if (!*name) return "{}";
  if (strchr(name, ' ')) return "{" + std::string(name) + "}";
  return name;
}

}  // namespace

// "global": name ?name ...? ?-value value?
static int vexaCommandGlobal(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int32_t names_end = argc;
  const char *value = nullptr;
  // The option is recognised only as the last word but one, so the value after it can be any text.
  // At least three words are needed for that place to lie past the command word.
  if (argc >= 3 && strcmp(argv[argc - 2], "-value") == 0) {
    value = argv[argc - 1];
    names_end = argc - 2;
  }
  int status = VEXA_OK;
  for (int32_t k = 1; k < names_end; ++k) status = link_global(interp, argv[k], value);
  if (status == VEXA_OK) {
    vexaSetResult(interp, "1", 0);
    return VEXA_OK;
  }
  vexaReportErrorAt(interp, "%s: %s setting variable '%s'", argv[0], "Error", argv[1]);
  // Set after the report, so that a script which catches the error reads "0" as the result.
  vexaSetResult(interp, "0", 0);
  return status;
}

// "static": var ?value? ?-unset? ?-nocomplain?
static int vexaCommandStatic(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, "0", 0);
  bool removal = false, nocomplain = false;
  // Words that are not options are only counted here; the count decides whether a first value was
  // given.
  int32_t value_words = 0;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-unset") == 0)
      removal = true;
    else if (strcmp(argv[k], "-nocomplain") == 0)
      nocomplain = true;
    else
      ++value_words;
  }
  const char *name = argv[1];
  if (removal) return static_unset(interp, argv[0], name, nocomplain);
  const char *value = value_words > 0 ? argv[2] : nullptr;

  bool in_proc = vexaCurrentLevel(interp) > 0;
  const char *proc = interp->callframe ? interp->callframe->proc_name : nullptr;
  // The storage is a global named after the procedure, so two procedures can each have a static of
  // the same name: n in procedure tick lives in "tick::n". Without a procedure name the bare name
  // is used.
  std::string global = proc ? std::string(proc) + "::" + name : std::string(name);
  std::string lookup = global_ref(global.c_str());
  // Must be asked before the link is made, because it decides whether the first value is stored.
  // Only the run that finds no global stores one.
  bool existed = vexaGetVar(interp, lookup.c_str(), -1) != nullptr;
  if (in_proc) {
    // Done on each run, also when the global exists: the local link belongs to one call of the
    // procedure, while the value lives on in the global frame.
    int status = link_static(interp, name, global, lookup);
    if (status != VEXA_OK) return status;
  }

  int status = VEXA_OK;
  if (!existed) {
    // The variable is first set to empty text and only then given its value. Both go through the
    // local name, which inside a procedure is the link just made.
    status = run_words(interp, vexaCommandSet, nullptr, {"set", name, ""});
    if (status == VEXA_OK && value) status = run_words(interp, vexaCommandSet, nullptr, {"set", name, value});
  } else if (value) {
    // On later runs the given value is not stored, so "static n 0" at the top of a procedure does
    // not reset n at each call. The value only matters for the report about a typed variable.
    vexaVar *owner = vexaVarTarget(vexaGetVar(interp, lookup.c_str(), -1));
    if (owner && owner->type != VAR_AUTO && !nocomplain)
      status = vexaReportErrorAt(interp, "%s: Can't assign to variable %s of type %s", argv[0], name,
                                 var_type_name(owner->type));
  }
  // The mark goes on the final target, not on the link, and is set again on each run. It makes
  // clear pass the variable over and static_unset accept it.
  if (vexaVar *owner = vexaVarTarget(vexaGetVar(interp, lookup.c_str(), -1))) owner->is_protected = 1;
  return status;
}

// "const": name value ?-nocomplain?
static int vexaCommandConst(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int16_t overwrite = 0;
  // The search starts after the value, so a constant whose value is the text "-nocomplain" is
  // possible.
  for (int32_t k = 3; k < argc; ++k)
    if (strcmp(argv[k], "-nocomplain") == 0) overwrite = 1;
  return vexaCreateConst(interp, argv[1], argv[2], 0, overwrite);
}

// "let": name ?name ...? op ?word ...? with op one of = := ++ -- += -=
static int vexaCommandLet(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // 0 can stand for "not found" because an operator needs a target before it and so can't come
  // before word 2. The first operator word ends the search; later ones belong to the right side.
  int32_t op_at = 0;
  for (int32_t k = 2; k < argc && !op_at; ++k)
    if (is_let_operator(argv[k])) op_at = k;
  if (!op_at) return vexaWrongArgs(interp, argc, argv);
  LetState let;
  let.interp = interp;
  let.argv = argv;
  let.argc = argc;
  let.op_at = op_at;
  let.op = argv[op_at];
  try {
    // Worked out before any target is changed, so with = all the targets of "let a b = ..." get
    // the same value, even if the expression reads a.
    let_right_side(let);
    // Cleared after the right side has run, so nothing the evaluation left there is taken for the
    // result when no target is stored.
    vexaSetResult(interp, "", 0);
    for (int32_t k = 1; k < op_at; ++k) {
      std::string array, subscript;
      if (split_let_element(argv[k], array, subscript))
        let_element(let, array, subscript);
      else
        let_plain(let, argv[k]);
    }
  } catch (const VexaFault &fault) {
    // A fault in the expression engine stops the remaining targets, but those already assigned
    // keep their new values. The command then ends with the status gathered so far.
    report_exception("vexaCommandLet", fault.message);
  } catch (const std::bad_alloc &) {
    return vexaMemoryError(interp, argv[0]);
  }
  return let.status;
}

// "append": var-or-element value ?value ...? ?-return?
static int vexaCommandAppend(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  // Only the last word can be the option; anywhere else "-return" is text to append. "append n
  // -return" has no values and simply gives back the current text.
  bool give_value = argv[argc - 1][0] == '-' && strcmp(argv[argc - 1], "-return") == 0;
  int32_t values_end = give_value ? argc - 1 : argc;
  const char *name = argv[1];
  const char *open = strchr(name, '(');

  if (!open) {
    vexaVar *var = vexaGetVar(interp, name, -1);
    // A missing variable is first created empty, so an append can start a text. If it still can't
    // be found, the command ends without a report.
    if (!var && set_var(interp, name, "", nullptr) == 0) var = vexaGetVar(interp, name, -1);
    if (!var) {
      vexaSetResult(interp, "", 0);
      return VEXA_ERROR;
    }
    vexaValueExtent extent = vexaExtentOf(var);
    vexaPrepareWrite(var);
    // Must come before the value is extended: growing the text of a constant, a pointer or a typed
    // variable would damage it.
    int status = refuse_unless_plain(interp, argv[0], name, var);
    if (status != VEXA_OK) return status;
    // The value grows in place: a loop of appends must cost what it adds, not the
    // whole text each time.
    int32_t count = values_end - 2;
    size_t few[4];
    std::vector<size_t> many;
    size_t *lengths = few;
    // Up to four values use the array on the stack, so the usual short append needs no allocation
    // for its lengths. Both buffers are declared outside this block because lengths points into
    // one of them until the value has been extended.
    if (count > 4) {
      many.resize((size_t)count);
      lengths = many.data();
    }
    for (int32_t k = 0; k < count; ++k) lengths[k] = strlen(argv[k + 2]);
    if (!vexaExtendValue(var, extent, argv + 2, lengths, count)) return vexaMemoryError(interp, argv[0]);
    vexaSetResult(interp, give_value ? var->val : "", give_value ? (int32_t)extent.length : 0);
    return VEXA_OK;
  }

  const char *close = strrchr(name, ')');
  // Refuses an element name without a ")", with it before the "(", or with nothing between them,
  // such as "m()".
  if (!close || close < open || close == open + 1) return vexaReportErrorAt(interp, "%s: Exception", argv[0]);
  std::string array(name, (size_t)(open - name));
  vexaVar *var = vexaGetVar(interp, array.c_str(), -1);
  if (!var || (var->type != VAR_ARRAY && var->type != VAR_AUTO))
    return vexaReportErrorAt(interp, "%s: Variable '%s' can't store an array", argv[0], array.c_str());
  std::string subscript = vexaCleanSubscript(std::string(open + 1, (size_t)(close - open - 1)));
  char *element = nullptr;
  if (!vexaArrayGet(interp, array.c_str(), subscript.c_str(), &element, 0)) return VEXA_ERROR;
  // A copy, since storing the longer text may free the old one while it is still being read.
  std::string text = element ? element : "";
  for (int32_t k = 2; k < values_end; ++k) text += argv[k];
  int status = vexaArraySet(interp, array.c_str(), subscript.c_str(), text.c_str(), 0, 0, 0);
  // The array is looked up afresh after the store instead of reusing var, and its links are then
  // brought up to date.
  vexaPropagateLinks(vexaGetVar(interp, array.c_str(), -1));
  return status;
}

// "setat": var-or-element text start length
static int vexaCommandSetAt(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 5) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[1];
  bool element = strchr(name, '(') != nullptr;
  vexaVar *var = nullptr;
  if (element) {
    var = vexaArrayVarOfRef(interp, name);
  } else {
    var = vexaGetVar(interp, name, -1);
    // As in append, a missing plain variable is created empty. An element name gets no such help:
    // its array has to be found.
    if (!var && set_var(interp, name, "", nullptr) == 0) var = vexaGetVar(interp, name, -1);
  }
  if (!var) return vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], name);

  const char *text = argv[2];
  int64_t length_of_text = (int64_t)strlen(text);
  int64_t start = read_long_word(argv[3]);
  // Positions count from 1. The upper limit is applied first, so that empty text ends with start 1
  // and not 0. For "abcdef" with start 5 and length 9, start stays 5 and the length is cut to 6 -
  // 5 + 1 = 2, giving "ef".
  if (start > length_of_text) start = length_of_text;
  if (start < 1) start = 1;
  int64_t length = read_long_word(argv[4]);
  if (length < 0) length = 0;
  if (length > length_of_text - start + 1) length = length_of_text - start + 1;
  // The chosen piece becomes the whole new value; nothing of the variable's old text is kept. A
  // length of 0 or less stores empty text.
  std::string piece = length_of_text == 0 || length < 1 ? std::string() : std::string(text + start - 1, (size_t)length);

  if (element) return vexaArraySetByRef(interp, name, piece.c_str(), 0, 0, 0);
  vexaPrepareWrite(var);
  int status = refuse_unless_plain(interp, argv[0], name, var);
  if (status != VEXA_OK) return status;
  // An existing text is replaced in place and passed on to its links; a variable that has no text
  // yet goes through set_var.
  if (var->val) return replace_value(var, piece);
  return set_var(interp, name, piece.c_str(), nullptr) ? VEXA_ERROR : VEXA_OK;
}

// "swap": name1 name2
static int vexaCommandSwap(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 3) return vexaWrongArgs(interp, argc, argv);
  vexaVar *vars[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    // Only the current frame is searched, so both names must exist at this level; a global is
    // reached from a procedure only through a link.
    vexaVar *var = vexaFindInFrame(interp->callframe, argv[k + 1]);
    // A link whose target was removed reads as missing.
    if (!var || (var->parent && !vexaVarTarget(var)))
      return vexaReportError(interp, "%s: Variable '%s' not found at level %i in '%s'\r\n", argv[0], argv[k + 1],
                             vexaCurrentLevel(interp), vexaProcName(interp));
    vars[k] = var;
  }
  // Both are tested before anything changes, so a refused swap leaves the two variables as they
  // were. A link to a constant counts as constant.
  if (shown_of(vars[0]).is_constant || shown_of(vars[1]).is_constant)
    return vexaReportError(interp, "%s: Can't swap const values at level %i in '%s'\r\n", argv[0],
                           vexaCurrentLevel(interp), vexaProcName(interp));
  // The two records are handed over with their frame and no value is copied here, so large values
  // cost no more to swap than short ones.
  vexaSwapVarNames(interp->callframe, vars[0], vars[1]);
  return VEXA_OK;
}

// Removes the globals that are neither static nor struct members, constants included, and returns
// how many went, or their names with -list. Variables that could not be removed are left out of
// both.
int nemboCommandClear(vexaInterp *interp, int32_t argc, char **argv, void *) {
  const char *command = argc > 0 && argv && argv[0] ? argv[0] : "clear";
  if (vexaCurrentLevel(interp) != 0) return vexaReportErrorAt(interp, "%s: Valid only at global level", command);
  bool listing = false;
  for (int32_t k = 1; k < argc; ++k)
    if (argv[k] && strcmp(argv[k], "-list") == 0) listing = true;
  vexaCallFrame *frame = vexaFrameAtLevel(interp, 0);
  int64_t removed = 0;
  std::string names;
  vexaVar *next = nullptr;
  for (vexaVar *var = frame ? frame->vars : nullptr; var; var = next) {
    // Taken first, because removing var may free it.
    next = var->next;
    Shown shown = shown_of(var);
    // Members are passed over since they go when their struct is removed; removing them singly
    // would take a struct apart.
    if (shown.is_protected || shown.type == VAR_FIELD || !var->name) continue;
    // A copy, because the name is still needed for the listing after the record is gone.
    std::string name = var->name;
    if (clear_one(interp, frame, var, name) == VEXA_OK) {
      ++removed;
      if (listing) names += listed_name(name.c_str()) + " ";
    }
    // A struct takes its members with it: when the next record went too, start
    // again from the head (what is left there is skipped or fails again).
    if (next && !in_frame(frame, next)) next = frame->vars;
  }
  // In a listing each name is followed by a blank, the last one too. When nothing was removed the
  // listing reads "{}", while the plain form gives "0".
  std::string result = listing ? (names.empty() ? "{}" : names) : std::to_string(removed);
  vexaSetResult(interp, result.c_str(), (int32_t)result.size());
  return VEXA_OK;
}

// "item": name ?default? ?-literal?
static int vexaCommandItem(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, "", 0);
  if (argc >= 3 && strcmp(argv[argc - 1], "-literal") == 0) {
    // With -literal no variable is read: the first word itself is the result, or the default when
    // that word is empty. A default is present only with at least four words, as the last one is
    // the option.
    const char *literal = *argv[1] ? argv[1] : argc >= 4 ? argv[2] : "";
    vexaSetResult(interp, literal, 0);
    return VEXA_OK;
  }
  const char *found = vexaResolveValue(interp, argv[1]);
  std::string value;
  if (found)
    value = strcmp(found, "{}") == 0 ? "" : found;
  else
    value = argc >= 3 ? argv[2] : "";
  vexaSetResult(interp, value.c_str(), (int32_t)value.size());
  return VEXA_OK;
}

// "chain": name ?default? ?-depth n?
static int vexaCommandChain(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *fallback = argc >= 3 ? argv[2] : nullptr;
  int32_t depth = 0;
  // The last -depth that has a number after it counts. Depth 0, also the outcome for a negative
  // number, means there is no limit.
  for (int32_t k = 1; k + 1 < argc; ++k)
    if (strcmp(argv[k], "-depth") == 0) depth = non_negative_long(argv[k + 1]);
  bool found_any = false;
  std::string value;
  std::string name = argv[1];
  // Names already followed: without a depth, a circle of variables ends the walk
  // instead of running for ever; with one, the walk goes round it step by step.
  std::unordered_set<std::string> seen{name};
  // Each value found becomes the next name. With a = "b", b = "c" and c = "done", the walk ends at
  // "done", as no variable has that name; with -depth 2 it stops at "c".
  for (int32_t steps = 0; depth == 0 || steps < depth; ++steps) {
    const char *next = vexaResolveValue(interp, name.c_str());
    if (!next) break;
    value = next;
    found_any = true;
    // value is already set when a circle is noticed, so the repeated name is the result: with a =
    // "b" and b = "a", "chain a" gives "a".
    if (depth == 0 && !seen.insert(value).second) break;
    name = value;
  }
  if (found_any) {
    vexaSetResult(interp, value.c_str(), (int32_t)value.size());
    return VEXA_OK;
  }
  if (fallback) {
    vexaSetResult(interp, fallback, 0);
    return VEXA_OK;
  }
  vexaReportErrorAt(interp, "%s: No intermediate variable '%s'", argv[0], argv[1]);
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

// "subst": ?-nobackslashes? ?-nocommands? ?-novariables? text
static int vexaCommandSubst(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int16_t backslashes = 1, commands = 1, variables = 1;
  const char *text = nullptr;
  // The first word that is not an option is the text and ends the loop, so later words are not
  // looked at. With options alone the text stays null and the result is empty.
  for (int32_t k = 1; k < argc && !text; ++k) {
    if (strcmp(argv[k], "-nobackslashes") == 0)
      backslashes = 0;
    else if (strcmp(argv[k], "-nocommands") == 0)
      commands = 0;
    else if (strcmp(argv[k], "-novariables") == 0)
      variables = 0;
    else
      text = argv[k];
  }
  // The switches are passed in the order variables, commands, backslashes, which differs from the
  // order of their declaration.
  char *substituted = text ? vexaSubstText(interp, text, variables, commands, backslashes) : nullptr;
  vexaSetResult(interp, substituted ? substituted : "", 0);
  // Released only once the result has been set from it.
  free(substituted);
  return VEXA_OK;
}

// "defined": name ?-proc? ?-command? ?-funct?
static int vexaCommandDefined(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool want_proc = false, want_command = false;
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-proc") == 0) want_proc = true;
    if (strcmp(argv[k], "-command") == 0) want_command = true;
    // This question is answered at once, before any command is looked up, so -proc and -command
    // have no effect beside it.
    if (strcmp(argv[k], "-funct") == 0) {
      vexaSetResult(interp, vexaIsMathFunction(argv[1]) ? "1" : "0", 0);
      return VEXA_OK;
    }
  }
  // The name is looked up among the commands and procedures, not among the variables. Without an
  // option either sort answers "1".
  vexaCmd *cmd = vexaGetCommand(interp, argv[1]);
  bool answer = cmd != nullptr;
  if (cmd && want_proc) answer = cmd->is_proc != 0;
  // Runs after the -proc test, so with both options this one decides.
  if (cmd && want_command) answer = cmd->is_proc == 0;
  vexaSetResult(interp, answer ? "1" : "0", 0);
  return VEXA_OK;
}

// "type": name ?-var?
static int vexaCommandType(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  bool var_only = argc > 2 && strcmp(argv[2], "-var") == 0;
  const char *name = argv[1];
  vexaVar *var = vexaGetVar(interp, name, -1);
  // A name that is no variable is classified as a value itself: "type 42" looks at the text 42.
  std::string text = name;
  if (var) {
    // Relies on the order of the type codes: those from VAR_CONST to VAR_STACK are answered by
    // their name. A new typed code must lie within this range to be named here.
    if (var->type >= VAR_CONST && var->type <= VAR_STACK) {
      std::string kind = std::string(var->is_constant ? "const " : "") + var_type_name(var->type);
      vexaSetResult(interp, kind.c_str(), (int32_t)kind.size());
      return VEXA_OK;
    }
    if (var->is_constant) {
      vexaSetResult(interp, "const", 0);
      return VEXA_OK;
    }
    text = var->val ? var->val : "";
  }
  char kind[256];
  // -var skips the look at the text, so a missing name and a plain variable both give "undefined".
  // kind holds nothing until classify_value succeeds, and it is read only then.
  const char *answer = !var_only && classify_value(text.c_str(), kind, sizeof kind) ? kind : "undefined";
  vexaSetResult(interp, answer, 0);
  return VEXA_OK;
}

// "varname": name
static int vexaCommandVarName(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Works on the text alone; no variable has to exist. "::m(3)" gives "m", while a "::" further
  // inside the name is kept.
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *name = vexaIsGlobalName(argv[1]) ? argv[1] + 2 : argv[1];
  const char *open = strchr(name, '(');
  std::string bare = open ? std::string(name, (size_t)(open - name)) : std::string(name);
  vexaSetResult(interp, bare.c_str(), (int32_t)bare.size());
  return VEXA_OK;
}

// "walk": ?count? ?-level n?
static int vexaCommandWalk(vexaInterp *interp, int32_t argc, char **argv, void *) {
  int32_t count = 0;
  // The count can only be the first word; without one it stays 0 and the whole frame is shown.
  if (argc > 1 && argv[1][0] != '-') count = non_negative_long(argv[1]);
  vexaCallFrame *frame = interp->callframe;
  for (int32_t k = 1; k + 1 < argc; ++k)
    if (strcmp(argv[k], "-level") == 0) frame = vexaFrameAtLevel(interp, non_negative_long(argv[k + 1]));
  if (!frame) return VEXA_ERROR;
  console_set_attr(CONSOLE_YELLOW);
  console_printf("%s: Level %li\r\n\r\n", argc > 0 ? argv[0] : "walk", (long)frame->level);
  console_reset_attr();
  console_set_attr(CONSOLE_YELLOW);
  console_printf("    Type Address   Name                    Value\r\n");
  console_reset_attr();
  console_set_attr(CONSOLE_YELLOW);
  console_printf("%s\n", kRule75);
  console_reset_attr();
  int32_t shown = 0;
  // Prints records in the order they stand in the frame, with no filter, so struct members and
  // nameless records appear and count towards the limit.
  for (vexaVar *var = frame->vars; var && (count == 0 || shown < count); var = var->next, ++shown)
    print_walk_line(var);
  console_printf("\r\n");
  return VEXA_OK;
}

int vexaCommandVars(vexaInterp *interp, int32_t argc, char **argv, void *) {
  const char *command = argc > 0 && argv && argv[0] ? argv[0] : "vars";
  VarsOptions options = read_vars_options(argc, argv);
  // A level that does not exist gives no frame, which is not an error here: the listing is empty
  // and the count is 0.
  vexaCallFrame *frame = options.by_level ? vexaFrameAtLevel(interp, options.level) : interp->callframe;
  // Gathered first, so that the list, the printed lines and the count all rest on the same
  // selection.
  std::vector<vexaVar *> listed;
  for (vexaVar *var = frame ? frame->vars : nullptr; var; var = var->next)
    if (vars_lists(options, var)) listed.push_back(var);

  if (options.list) {
    std::string names;
    for (vexaVar *var : listed) {
      if (!names.empty()) names += ' ';
      names += listed_name(var->name);
    }
    while (!names.empty() && names.back() == ' ') names.pop_back();
    vexaSetResult(interp, names.c_str(), (int32_t)names.size());
    return VEXA_OK;
  }
  if (!options.quiet) {
    // Only -const alone gives the heading "constants"; with -all it reads "variables", although
    // constants are listed too.
    console_printf("\r\nDefined %s", options.want_auto ? "variables " : "constants ");
    if (options.pattern) console_printf("matching '%s' ", options.pattern);
    console_printf("at level %i\r\n", frame ? (int)frame->level : 0);
    console_printf("%s\n", kRule75);
    for (vexaVar *var : listed) print_vars_line(var, options.wide);
    if (listed.empty()) {
      console_printf("<no matches found>");
      console_printf(" (try: %s -const)", command);
      console_printf("\r\n");
    }
  }
  // The count is the result with or without printing, so -quiet lets a script ask how many
  // variables match.
  std::string count = std::to_string(listed.size());
  vexaSetResult(interp, count.c_str(), (int32_t)count.size());
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

// The handlers marked static can be reached from outside only through this table, so a new command
// needs a row here. The word in a row is the name scripts use.
const vexaBuiltin builtins[] = {
    {"append", vexaCommandAppend},
    {"chain", vexaCommandChain},
    {"clear", nemboCommandClear},
    {"const", vexaCommandConst},
    {"defined", vexaCommandDefined},
    {"global", vexaCommandGlobal},
    {"item", vexaCommandItem},
    {"let", vexaCommandLet},
    {"setat", vexaCommandSetAt},
    {"static", vexaCommandStatic},
    {"subst", vexaCommandSubst},
    {"swap", vexaCommandSwap},
    {"type", vexaCommandType},
    {"varname", vexaCommandVarName},
    {"vars", vexaCommandVars},
    {"walk", vexaCommandWalk},
};

}  // namespace

const vexaBuiltinTable vexaVariableCommands = vexaTableOf(builtins);
