// Ways into the evaluator for callers that already hold a command's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "incw/number_text.h"
#include "interp/hooks.h"
#include "interp/operations.h"
#include "interp/vexa.h"

// Runs a handler with the call depth counted; a fault or exhausted memory in it
// becomes the evaluator's report and VEXA_ERROR, as for any command it calls.
int vexaCallHandler(vexaInterp *interp, vexaCmdFunc handler, int32_t argc, char **argv, void *privdata);
// Answers an integer operation of three words that cannot fail (the operation
// cmd declares, on two plain integers) without the handler's call: true when
// the result is set.
inline bool vexaAnswerPlainOperation(vexaInterp *interp, const vexaCmd *cmd, char **argv) {
  int64_t a, b, value;
  int32_t code = vexaCmdOperation(cmd);
  if (code < 0 || !read_plain_int64(argv[1], &a) || !read_plain_int64(argv[2], &b) || !vexaOperate(code, a, b, &value))
    return false;
  vexaSetIntResult(interp, value);
  return true;
}

// The command of that name as the evaluator finds a command word: first where
// the name was found last time, then in the table. Null when there is none.
vexaCmd *vexaFindCommandWord(vexaInterp *interp, const char *name);

// Runs one command made of count words (copies of the texts are made) exactly as
// vexaEval runs a script of that single command line whose parse gives these
// words: same lookup, hooks, status rules and result.
int vexaEvalWords(vexaInterp *interp, int32_t count, const char *const *texts, const size_t *lengths);

// A script that one caller runs again and again while its text stays as it is
// (a loop's condition or body): its plan is found once and held by the caller.
struct vexaHeldScript {
  const char *text;
  size_t len;
  std::shared_ptr<const void> plan;  // null: not found (yet), or none for this text
  int32_t lookups = 0;
  vexaHeldScript() : text(nullptr), len(0) {}
  explicit vexaHeldScript(const char *script) : text(script), len(script ? strlen(script) : 0) {}
};

// An integer a script's run answered, when its plan knew it without reading
// the result (the result then shows it).
struct vexaIntAnswer {
  bool known = false;
  int64_t value = 0;
};

// Evaluates a held script as vexaEval evaluates its text; answer, when given,
// learns the integer a lone operation answered.
int vexaEvalHeld(vexaInterp *interp, vexaHeldScript &script, vexaIntAnswer *answer = nullptr);
