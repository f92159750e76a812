// Introspection and predicates: listings of commands, procedures and math
// functions, and the is_* tests that answer "1" or "0" about commands, variables,
// texts, divisibility, paths and the user's rights.
#include "commands/language/introspection.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/language/lists.h"
#include "commands/system/option_commands.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/hash_table.h"
#include "incw/identity.h"
#include "incw/number_text.h"
#include "incw/paths.h"
#include "incw/stack.h"
#include "incw/wildcard.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/math_functions.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// Both answers end with VEXA_OK, so a "0" is an ordinary result that scripts can test, not a
// failure. Callers return this value directly.
int set_bool(vexaInterp *interp, bool value) {
  vexaSetResult(interp, value ? "1" : "0", 1);
  return VEXA_OK;
}

// "name(sub)": an element reference rather than a plain name.
bool names_element(const char *name) {
  // The parenthesis may not come first and the last character must close it: "a(b)" and even "a()"
  // are elements, while "(b)" and "a(b" are plain names.
  size_t length = strlen(name);
  const char *open = strchr(name, '(');
  return open && open != name && length > 1 && name[length - 1] == ')';
}

// Names joined by single blanks, keeping those that match the pattern (case-blind)
// when one is given.
void add_listed(std::string &text, const char *name, const char *pattern) {
  // Each kept name is followed by a blank, the last one included, so a caller has to run
  // trim_trailing_blanks once its loop is done.
  if (pattern && !wildcard_match(name, pattern, 1)) return;
  text += name;
  text += ' ';
}

void trim_trailing_blanks(std::string &text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// Shared by "commands" and "procs": procs_only narrows the same walk over the interpreter's table
// to entries flagged is_proc. Words after the pattern are ignored, and when no name matches the
// result is an empty text.
int list_commands(vexaInterp *interp, int32_t argc, char **argv, bool procs_only) {
  const char *pattern = argc > 1 ? argv[1] : nullptr;
  std::string text;
  for (int32_t k = 0; k < interp->cmd_count; ++k) {
    const vexaCmd &cmd = interp->cmd_table[k];
    if (!procs_only || cmd.is_proc) add_listed(text, cmd.name, pattern);
  }
  trim_trailing_blanks(text);
  return vexaSetTextResult(interp, text);
}

// Reads a path word in place the way the file commands do: unescaped while the
// escape option is on.
char *path_word(char *word) {
  // The unescaping overwrites the caller's argument word, so the returned pointer is the same word
  // and must point to writable memory.
  if (opt_escape) vexaUnescape(word);
  return word;
}

typedef int (*char_class_test)(int);

struct CharClass {
  const char *word;
  char_class_test test;
};

// These wrappers give the <cctype> tests one plain function type for the table below. The C
// library defines them only for EOF and values that fit an unsigned char, so callers must cast a
// char first.
int test_alnum(int c) { return isalnum(c); }
int test_alpha(int c) { return isalpha(c); }
int test_digit(int c) { return isdigit(c); }
int test_lower(int c) { return islower(c); }
int test_punct(int c) { return ispunct(c); }
int test_space(int c) { return isspace(c); }
int test_upper(int c) { return isupper(c); }
int test_xdigit(int c) { return isxdigit(c); }

// The words match argv[0] exactly, so each row needs a builtins entry of the same spelling to be
// reachable from a script.
const CharClass kCharClasses[] = {
    {"is_alnum", test_alnum}, {"is_alpha", test_alpha}, {"is_digit", test_digit}, {"is_lower", test_lower},
    {"is_punct", test_punct}, {"is_space", test_space}, {"is_upper", test_upper}, {"is_xdigit", test_xdigit},
};

// The test of a class word; the alphabetic test for an unknown word.
char_class_test class_test_of(const char *word) {
  for (const CharClass &row : kCharClasses)
    if (strcmp(row.word, word) == 0) return row.test;
  // The eight class words registered in builtins all have a row above, so this is reached only
  // when the handler is run under some other command word.
  return test_alpha;
}

}  // namespace

// ---- Listings ----

int vexaCommandCommands(vexaInterp *interp, int32_t argc, char **argv, void *) {
  return list_commands(interp, argc, argv, false);
}

int vexaCommandProcs(vexaInterp *interp, int32_t argc, char **argv, void *) {
  return list_commands(interp, argc, argv, true);
}

int vexaCommandFunctions(vexaInterp *interp, int32_t argc, char **argv, void *) {
  const char *pattern = argc > 1 ? argv[1] : nullptr;
  std::string text;
  // The math function table has no count here; the walk ends at the first index for which
  // vexaMathFunctionName gives null.
  for (int32_t k = 0; const char *name = vexaMathFunctionName(k); ++k) add_listed(text, name, pattern);
  trim_trailing_blanks(text);
  return vexaSetTextResult(interp, text);
}

// ---- Commands ----

// "is_command name", "is_proc name"
static int vexaCommandIsCommand(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // Exactly one name is accepted here, whereas is_proc below ignores words after the name.
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  return set_bool(interp, vexaGetCommand(interp, argv[1]) != nullptr);
}

static int vexaCommandIsProc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaCmd *cmd = vexaGetCommand(interp, argv[1]);
  // An unknown name answers "0" just like a command that is not a procedure; the null test must
  // come before is_proc is read.
  return set_bool(interp, cmd && cmd->is_proc);
}

// ---- Divisibility ----

// "is_mod a b ?script?"
static int vexaCommandIsMod(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  int64_t a = read_int64(argv[1]);
  int64_t b = read_int64(argv[2]);
  // Every number is divisible by -1; testing it with % would fault on INT64_MIN.
  bool divisible = b != 0 && (b == -1 || a % b == 0);
  // Without a script the answer is the test itself: 10 and 5 give "1", 10 and 4 give "0", and a
  // zero divisor gives "0" because b != 0 is checked before the remainder is taken.
  if (argc == 3) return set_bool(interp, divisible);
  if (b == 0) return VEXA_OK;
  if (!divisible) return set_bool(interp, false);
  // The script's status becomes the result as a decimal number, replacing whatever result the
  // script left. The command itself still returns VEXA_OK, so a break or an error inside the
  // script reaches the caller as text and not as a status.
  int status = vexaEval(interp, argv[3], 0, 0, nullptr);
  // The longest int, "-2147483648", takes 11 characters and the terminator, so 16 bytes are
  // enough.
  char text[16];
  snprintf(text, sizeof text, "%d", status);
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// ---- Variables ----

// "is_empty name", "is_set name ?-nocase?" (name may be "name(sub)")
static int vexaCommandIsEmpty(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[1];
  if (!*name) return set_bool(interp, true);
  if (names_element(name)) {
    char *value = nullptr;
    // A missing element answers "0", since it has to be found first. A missing plain variable
    // answers "1" further down, so the two kinds of name differ here.
    bool found = vexaArrayGetByRef(interp, name, &value, 0) == 1;
    return set_bool(interp, found && (!value || !*value));
  }
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (!var) return set_bool(interp, true);
  // Containers are judged by their contents and not by val: an array or dictionary counts as empty
  // without a table or with no entries, and a stack likewise on the next line.
  if (var->type == VAR_ARRAY || var->type == VAR_DICTIONARY) return set_bool(interp, !var->table || !var->table->count());
  if (var->type == VAR_STACK) return set_bool(interp, !var->stack || var->stack->empty());
  return set_bool(interp, !var->val || !*var->val);
}

int vexaCommandIsSet(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The usual lone name is read in place; only several words are joined.
  std::string joined;
  const char *name = argv[1];
  int16_t nocase = 0;
  // Words starting with '-' are dropped from the name and the others are glued together without a
  // blank: "arr(a" "b)" "-nocase" looks up "arr(ab)" with nocase set. Unknown options are skipped
  // silently.
  if (argc > 2 || name[0] == '-') {
    for (int32_t k = 1; k < argc; ++k) {
      if (argv[k][0] != '-')
        joined += argv[k];
      else if (strcmp(argv[k], "-nocase") == 0)
        nocase = 1;
    }
    // The name now points into joined, which therefore has to live until the lookups below are
    // done.
    name = joined.c_str();
  }
  // This also covers a call with options only, such as "is_set -nocase", where nothing was joined.
  if (!*name) return set_bool(interp, false);
  if (names_element(name)) {
    char *value = nullptr;
    // The nocase flag reaches element lookups only; the plain variable lookup below takes no such
    // flag.
    return set_bool(interp, vexaArrayGetByRef(interp, name, &value, nocase) == 1);
  }
  return set_bool(interp, vexaGetVar(interp, name, -1) != nullptr);
}

// "is_const name", "is_static name", "is_pointer name"
static int vexaCommandIsConst(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // An empty name skips the lookup and answers "0", as does a name with no variable.
  vexaVar *var = *argv[1] ? vexaGetVar(interp, argv[1], -1) : nullptr;
  return set_bool(interp, var && var->is_constant);
}

static int vexaCommandIsStatic(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaVar *var = *argv[1] ? vexaGetVar(interp, argv[1], -1) : nullptr;
  // The answer comes from the is_protected flag of the variable, so whatever sets that flag
  // decides what this command reports.
  return set_bool(interp, var && var->is_protected);
}

static int vexaCommandIsPointer(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (!*argv[1]) return set_bool(interp, false);
  vexaVar *var = vexaGetVar(interp, argv[1], -1);
  // Unlike is_const and is_static, a missing variable is reported as an error here; only an empty
  // name is quietly answered "0".
  if (!var) return vexaReportErrorAt(interp, "%s: Variable '%s' not found", argv[0], argv[1]);
  return set_bool(interp, var->is_pointer != 0);
}

// ---- Texts ----

// "is_alnum" ... "is_xdigit": text ?-var?; dispatches on the command word.
static int vexaCommandIsCharClass(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *text = argv[1];
  // The option is recognised only as the word right after the text. Word 1 is then a variable
  // name, and the value is tested in its place.
  if (argc > 2 && strcmp(argv[2], "-var") == 0) {
    vexaVar *var = vexaGetVar(interp, argv[1], -1);
    if (!var) return set_bool(interp, false);
    if (var->type != VAR_AUTO) return VEXA_ERROR;
    text = var->val ? var->val : "";
  }
  char_class_test test = class_test_of(argv[0]);
  // One failing character settles the answer: "is_digit 12a" stops at the 'a' with "0". The cast
  // is needed because a plain char may be negative for bytes above 127, which the C library tests
  // do not accept.
  for (const char *p = text; *p; ++p)
    if (!test(static_cast<unsigned char>(*p))) return set_bool(interp, false);
  // An empty text runs through the loop without a failure, so it is ruled out here and answers "0"
  // for every class.
  return set_bool(interp, *text != 0);
}

// "is_null text", "is_numeric text ?-comma?", "is_list text"
static int vexaCommandIsNull(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The word itself is tested, not a variable of that name; is_empty is the one that looks
  // variables up.
  return set_bool(interp, !*argv[1]);
}

static int vexaCommandIsNumeric(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // Working on a copy keeps the caller's word intact while commas are rewritten.
  std::string text = argv[1];
  for (int32_t k = 2; k < argc; ++k) {
    if (strcmp(argv[k], "-comma") != 0) continue;
    // Every comma is turned into a point, so "1,5" is checked as "1.5" and "1,2,3" as "1.2.3".
    for (char &c : text)
      if (c == ',') c = '.';
    break;
  }
  return set_bool(interp, !text.empty() && is_number_chars(text.c_str()));
}

static int vexaCommandIsList(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // The handler takes writable words, so the command word is a local array and not a literal. The
  // list words are set up as a script call "lcount text" would pass them, closed by a null.
  char word[] = "lcount";
  char *words[3] = {word, argv[1], nullptr};
  bool counted = vexaCommandLcount(interp, 2, words, nullptr) == VEXA_OK;
  // lcount leaves its count in the interpreter's result. It has to be read before set_bool
  // overwrites it, which holds because the argument is evaluated first. A count of 0 answers "0".
  return set_bool(interp, counted && read_int64(vexaResultText(interp)) > 0);
}

// ---- Paths ----

int vexaCommandIsFile(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  const char *path = path_word(argv[1]);
  // Folders are ruled out first because file_exists also answers for them, as vexaDirExists relies
  // on.
  if (is_directory(path)) return set_bool(interp, false);
  return set_bool(interp, file_exists(path) != 0);
}

int vexaCommandIsDir(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  std::string path = path_word(argv[1]);
  // One pair of outer braces is removed, so "{my dir}" is looked up as "my dir". The size test
  // keeps front and back from being called on an empty string.
  if (path.size() >= 2 && path.front() == '{' && path.back() == '}') path = path.substr(1, path.size() - 2);
  // "nul" is the Windows null device in any letter case; it is answered without asking the file
  // system.
  if (str_icmp(path.c_str(), "nul") == 0) return set_bool(interp, false);
  return set_bool(interp, is_directory(path.c_str()) != 0);
}

int vexaDirExists(vexaInterp *interp, int32_t argc, char **argv) {
  if (argc != 2) return vexaWrongArgs(interp, argc, argv);
  // For "logs//" the loop below cuts at lengths 6 and 5 and leaves "logs" in the caller's word.
  char *path = path_word(argv[1]);
  // The root stays a root: stripping never empties a path of separators only.
  for (size_t length = strlen(path); length > 1 && is_path_separator(path[length - 1]); --length)
    path[length - 1] = 0;
  return set_bool(interp, file_exists(path) != 0);
}

// ---- Rights ----

// "is_admin"
static int vexaCommandIsAdmin(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc != 1) return vexaWrongArgs(interp, argc, argv);
  return set_bool(interp, is_admin() != 0);
}

// ---- The built-in words ----

namespace {

// The eight character class words share one handler, which picks its test from argv[0]. A new
// class word needs a row here and one in kCharClasses, or it would silently test for letters.
const vexaBuiltin builtins[] = {
    {"commands", vexaCommandCommands},
    {"functions", vexaCommandFunctions},
    {"is_admin", vexaCommandIsAdmin},
    {"is_alnum", vexaCommandIsCharClass},
    {"is_alpha", vexaCommandIsCharClass},
    {"is_command", vexaCommandIsCommand},
    {"is_const", vexaCommandIsConst},
    {"is_digit", vexaCommandIsCharClass},
    {"is_dir", vexaCommandIsDir},
    {"is_empty", vexaCommandIsEmpty},
    {"is_file", vexaCommandIsFile},
    {"is_list", vexaCommandIsList},
    {"is_lower", vexaCommandIsCharClass},
    {"is_mod", vexaCommandIsMod},
    {"is_null", vexaCommandIsNull},
    {"is_numeric", vexaCommandIsNumeric},
    {"is_pointer", vexaCommandIsPointer},
    {"is_proc", vexaCommandIsProc},
    {"is_punct", vexaCommandIsCharClass},
    {"is_set", vexaCommandIsSet},
    {"is_space", vexaCommandIsCharClass},
    {"is_static", vexaCommandIsStatic},
    {"is_upper", vexaCommandIsCharClass},
    {"is_xdigit", vexaCommandIsCharClass},
    {"procs", vexaCommandProcs},
};

}  // namespace

// A const object at namespace scope is local to its source file by default; the extern declaration
// in the header is what makes this table visible to the registration code.
const vexaBuiltinTable vexaIntrospectionCommands = vexaTableOf(builtins);
