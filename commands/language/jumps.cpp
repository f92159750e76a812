// Labelled code blocks and jumps. goto_block runs its (label, code) pairs in
// order; a pair labelled "goto" or "gosub" jumps to the label its code names, and
// a code ending with the goto status jumps to the label in the result.
#include "commands/language/jumps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/dynamic_strings.h"
#include "incw/stack.h"
#include "interp/errors.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// Room of the gosub stack: returns waiting at once.
constexpr int32_t kGosubDepth = 1000;

// Runs one pair's code as the eval command runs a single word.
// Once eval is in the tree this becomes:
//   char *words[] = {const_cast<char *>("eval"), code}; return vexaCommandEval(interp, 2, words, nullptr);
int run_block_code(vexaInterp *interp, char *code) { return vexaEval(interp, code, 0, 0, nullptr); }

// Labels take variable substitution only; a label that gives no text stays.
void substitute_labels(vexaInterp *interp, OwnedWords &words) {
  for (int32_t k = 0; k < words.count; k += 2) {
    if (!words.items[k]) continue;
    char *label = vexaSubst(interp, words.items[k], 1, 0, 0);
    if (!label) continue;
    free(words.items[k]);
    words.items[k] = label;
  }
}

// The pair whose label is the target, from the first pair on; -1 when none.
int32_t find_label(const OwnedWords &words, const char *target, bool nocase) {
  for (int32_t k = 0; k < words.count; k += 2) {
    const char *label = words.at(k);
    if (nocase ? str_icmp(label, target) == 0 : strcmp(label, target) == 0) return k / 2;
  }
  return -1;
}

int report_missing_label(vexaInterp *interp, const char *target) {
  return vexaReportErrorAt(interp, "goto: label '%s' not found", target);
}

// Where the run goes after a pair that ended normally: back after the pair of the
// latest gosub while one is pending, else on to the next pair. An empty stack
// (told apart from a saved pair 0 by its size) also goes on to the next pair.
int32_t next_pair(Stack &returns, bool &pending, int32_t index) {
  if (!pending) return index + 1;
  pending = false;
  if (returns.size() == 0) return index + 1;
  return (int32_t)reinterpret_cast<intptr_t>(returns.pop()) + 1;
}

}  // namespace

// goto_block {label code ?label code ...?}
static int vexaCommandGotoBlock(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  OwnedWords words;
  words.count = TclTokenised3(argv[1], &words.items, 0, nullptr);
  if (words.count < 2 || words.count % 2 != 0) return vexaReportErrorAt(interp, "%s: Invalid argument", argv[0]);
  substitute_labels(interp, words);
  const int32_t pairs = words.count / 2;
  Stack returns(kGosubDepth);
  bool pending = false;
  int32_t index = 0;
  while (index >= 0 && index < pairs) {
    const char *label = words.at(2 * index);
    const char *code = words.at(2 * index + 1);
    const bool gosub = strcmp(label, "gosub") == 0;
    if (gosub || strcmp(label, "goto") == 0) {
      int32_t target = find_label(words, code, false);
      if (target < 0) return report_missing_label(interp, code);
      if (gosub) {
        if (returns.push(reinterpret_cast<void *>((intptr_t)index)) < 0)
          return vexaReportErrorAt(interp, "%s: Gosub stack full (%i returns waiting)", argv[0], (int)returns.size());
      }
      pending = gosub;
      index = target;
      continue;
    }
    int status = VEXA_OK;
    if (!*code) {
      vexaSetResult(interp, "", 0);
    } else {
      if (*label) set_var(interp, "this", label, nullptr);
      status = run_block_code(interp, words.items[2 * index + 1]);
    }
    if (status == VEXA_ERROR || status == VEXA_EXIT || status == VEXA_STOP) return status;
    if (status == VEXA_BREAK) return VEXA_OK;
    if (status == VEXA_RETURN && !pending) return VEXA_OK;
    if (status == VEXA_GOTO) {
      const std::string target = vexaResultText(interp);
      int32_t found = target.empty() ? -1 : find_label(words, target.c_str(), true);
      if (found < 0) return report_missing_label(interp, target.c_str());
      index = found;
      continue;
    }
    index = next_pair(returns, pending, index);
  }
  return VEXA_OK;
}

// goto label: the label becomes the result and the status is 7 (goto).
static int vexaCommandGoto(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  vexaSetResult(interp, argv[1], 0);
  return VEXA_GOTO;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"goto", vexaCommandGoto},
    {"goto_block", vexaCommandGotoBlock},
};

}  // namespace

const vexaBuiltinTable vexaJumpCommands = vexaTableOf(builtins);
