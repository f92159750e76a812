// The expression commands: expr, calc (the translation to prefix commands, run),
// arity and funct. The evaluation itself is interp/expression.cpp, the
// translation interp/calc.cpp and the functions interp/math_functions.cpp.
#include "commands/language/expression_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "interp/caches.h"
#include "interp/calc.h"
#include "interp/errors.h"
#include "interp/expression.h"
#include "interp/math_functions.h"
#include "interp/variables.h"

namespace {

std::string join_words(int32_t from, int32_t to, char **argv, const char *separator, bool empty_as_braces) {
  std::string text;
  for (int32_t k = from; k < to; ++k) {
    if (k > from) text += separator;
    text += *argv[k] || !empty_as_braces ? argv[k] : "{}";
  }
  return text;
}

// A heap copy of a text, in a slot released when it goes out of scope.
struct OwnedText {
  char *text = nullptr;
  explicit OwnedText(const std::string &from) : text(strdup(from.c_str())) {
    if (!text) throw std::bad_alloc();
  }
  OwnedText(const OwnedText &) = delete;
  OwnedText &operator=(const OwnedText &) = delete;
  ~OwnedText() { free(text); }
};

// The reports of a failed precedence pass over the text; 1.
int report_precedence_failure(vexaInterp *interp, const char *word, int32_t failure, const char *text) {
  if (failure == VEXA_PRECEDENCE_RUN_OF_SIGNS)
    return vexaReportErrorAt(interp, "%s: Improper combination of + or - in '%s'", word, text);
  return vexaReportErrorAt(interp, "%s: Failed to decompose expression '%s'", word, text);
}

// expr under the word "calc": with a last word "-explain" the translation of the
// other words (folding off for good), else nothing.
int explain_translation(vexaInterp *interp, int32_t argc, char **argv) {
  if (strcmp(argv[argc - 1], "-explain") != 0) {
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  }
  vexa_fold_constants = 0;
  std::string words = join_words(1, argc - 1, argv, " ", false);
  std::string stripped;
  for (char c : words)
    if (c != ' ' && c != '\t') stripped += c;
  OwnedText text(stripped);
  int32_t precedence = vexaApplyOperatorPrecedence(&text.text);
  if (precedence == VEXA_PRECEDENCE_RUN_OF_SIGNS)
    return vexaReportErrorAt(interp, "%s: Improper combination of + or -", argv[0]);
  if (precedence != 0) return report_precedence_failure(interp, argv[0], precedence, text.text);
  char *translation = nullptr;
  if (DecomposeExpression(text.text, &translation, nullptr) == 0 && translation && *translation) {
    vexaSetResult(interp, translation, 0);
    free(translation);
    return VEXA_OK;
  }
  free(translation);
  vexaSetResult(interp, "", 0);
  return VEXA_ERROR;
}

std::string joined_words(int32_t argc, char **argv) {
  std::string text;
  for (int32_t k = 1; k < argc; ++k) text += argv[k];
  for (char &c : text)
    if (c == ',') c = ' ';
  return text;
}

}  // namespace

// "expr arg ?arg ...?"; under the word "calc" with a last word "-explain" it
// answers the translation instead.
static int vexaCommandExpr(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  interp->last_code = VEXA_OK;
  if (strcmp(argv[0], "calc") == 0) return explain_translation(interp, argc, argv);
  char *value = nullptr;
  bool value_is_result = false;  // the value is the interpreter's result already
  int status;
  if (vexaCachesEnabled() && vexaIsLiteralOperation(argc, argv)) {
    status = vexaEvaluateLiteralOperation(interp, argv, &value_is_result);
  } else if (!vexaExprRunCompiledWords(interp, argc, argv, &value, &value_is_result, &status)) {
    OwnedText text(join_words(1, argc, argv, " ", true));
    int32_t precedence = vexaApplyOperatorPrecedence(&text.text);
    if (precedence != 0) return report_precedence_failure(interp, argv[0], precedence, text.text);
    status = vexaExprEvaluate(interp, text.text, &value);
  }
  if ((status == VEXA_OK || status == VEXA_RETURN) && (value || value_is_result)) {
    if (value && *value) vexaSetResult(interp, value, 0);
    free(value);
    return status;
  }
  free(value);
  vexaSetResult(interp, "Error found in expr. Check expression arguments", 0);
  return VEXA_ERROR;
}

// "calc word ?word ...?": translates the words and evaluates the translation.
static int vexaCommandCalc(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return VEXA_OK;
  const std::string words = joined_words(argc, argv);
  OwnedText text(words);
  int32_t precedence = vexaApplyOperatorPrecedence(&text.text);
  char *translation = nullptr;
  const bool translated = precedence == 0 && DecomposeExpression(text.text, &translation, nullptr) == 0;
  if (precedence == VEXA_PRECEDENCE_RUN_OF_SIGNS)
    return vexaReportError(interp, "%s: (Runtime) Improper combination of + or - in '%s'\r\n", argv[0],
                           words.c_str());
  if (!translated)
    return vexaReportError(interp, "%s: (Runtime) Failed to decompose expression '%s'\r\n", argv[0], words.c_str());
  if (!translation) return VEXA_OK;
  int status = vexaEval(interp, translation, 0, 0, nullptr);
  free(translation);
  // Control flow stays inside calc; a failure is passed on.
  return status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP ? status : VEXA_OK;
}

// "arity name": the table arity of a function name, else -1.
static int vexaCommandArity(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  long arity = vexaIsMathFunction(argv[1]) ? vexaMathFunctionArity(argv[1]) : -1;
  char text[24];
  snprintf(text, sizeof text, "%li", arity);
  vexaSetResult(interp, text, 0);
  return VEXA_OK;
}

// "funct name ?arg ...?": calls a function by name with the arguments.
static int vexaCommandFunct(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  if (vexaMathFunctionArity(argv[1]) < 0) return vexaReportErrorAt(interp, "%s: %s is not a funct", argv[0], argv[1]);
  std::string list = "(";
  for (int32_t k = 2; k < argc; ++k) {
    if (k > 2) list += ',';
    list += argv[k];
  }
  list += ')';
  const char *at = list.c_str();
  char *value = vexaCallMathFunction(interp, argv[1], &at);
  if (!value) {
    vexaSetResult(interp, "", 0);
    return VEXA_ERROR;
  }
  vexaSetResult(interp, value, 0);
  free(value);
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"arity", vexaCommandArity},
    {"calc", vexaCommandCalc},
    {"expr", vexaCommandExpr, VEXA_CMD_EXPR},
    {"funct", vexaCommandFunct},
};

}  // namespace

const vexaBuiltinTable vexaExpressionCommands = vexaTableOf(builtins);
