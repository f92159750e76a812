// Procedures: the call with its frame, argument binding and recursion limit.
// The commands that define and manage them are in
// commands/language/procedure_commands.cpp.
#include "interp/procedures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/short_text.h"
#include "interp/errors.h"
#include "interp/evaluator.h"
#include "interp/options.h"
#include "interp/subst.h"
#include "interp/variables.h"

namespace {

// The remaining words as one list text: words holding a blank or tab in braces,
// an empty word as "{}" so that it stays an element. Short lists are joined in
// place, without a heap block.
using JoinedWords = vexaShortText<256>;

void join_rest(int32_t argc, char **argv, int32_t from, JoinedWords &out) {
  for (int32_t k = from; k < argc; ++k) {
    const char *word = argv[k] ? argv[k] : "";
    bool spaced = false;
    const char *end = word;
    for (; *end; ++end) spaced |= *end == ' ' || *end == '\t';
    if (k > from) out.put(' ');
    if (spaced || end == word) out.put('{');
    out.append(word, (size_t)(end - word));
    if (spaced || end == word) out.put('}');
  }
}

// Binds the call's words to the formal arguments in the current frame.
int bind_arguments(vexaInterp *interp, const vexaProc *proc, int32_t argc, char **argv) {
  int32_t last = proc->argc - 1;
  while (last >= 0 && proc->args[last].words == 0) --last;
  int32_t next = 1;
  for (int32_t k = 0; k < proc->argc; ++k) {
    const vexaProcArg &formal = proc->args[k];
    if (formal.words == 0) continue;
    int32_t left = argc - next;
    JoinedWords joined;
    const char *value;
    if (left <= 0) {
      value = formal.default_text ? formal.default_text : "";
    } else if (k != last || left == 1 || strcmp(formal.name, "args") != 0) {
      value = argv[next++];
    } else {
      join_rest(argc, argv, next, joined);
      next = argc;
      value = joined.text();
    }
    if (set_var(interp, formal.name, value, nullptr) != 0) {
      vexaReportErrorAt(interp, "proc '%s' Failed to set variable '%s'", argv[0], formal.name);
      vexaReportErrorAt(interp, "proc: Exception calling '%s'", argv[0]);
      vexaSetResult(interp, "", 0);
      return VEXA_ERROR;
    }
  }
  return VEXA_OK;
}

// Keeps a procedure record alive while a call runs; the last call of a record
// whose commands were all removed releases it.
struct Activation {
  vexaProc *proc;
  explicit Activation(vexaProc *p) : proc(p) { ++proc->active_calls; }
  Activation(const Activation &) = delete;
  Activation &operator=(const Activation &) = delete;
  ~Activation() {
    VEXA_ASSERT(proc->active_calls > 0);
    if (--proc->active_calls == 0 && proc->orphaned) vexaReleaseProc(proc);
  }
};

// Drops the procedure's frame on every way out, whatever frame is current then.
struct ProcFrame {
  vexaInterp *interp;
  vexaCallFrame *frame = nullptr;
  explicit ProcFrame(vexaInterp *i) : interp(i) {}
  ProcFrame(const ProcFrame &) = delete;
  ProcFrame &operator=(const ProcFrame &) = delete;
  ~ProcFrame() {
    if (!frame) return;
    interp->callframe = frame;
    vexaDropCallFrame(interp);
  }
};

int run_procedure(vexaInterp *interp, vexaProc *proc, int32_t argc, char **argv) {
  ProcFrame pushed(interp);
  pushed.frame = vexaPushCallFrame(interp, argv[0]);
  if (!pushed.frame) throw std::bad_alloc();
  if (bind_arguments(interp, proc, argc, argv) != VEXA_OK) return VEXA_ERROR;
  if (!pushed.frame->proc_name) pushed.frame->proc_name = vexaCopyText(argv[0]);
  if (!proc->body) return VEXA_ERROR;
  vexaSetResult(interp, "", 0);  // an empty body gives ""
  if (!proc->held_body) {
    proc->held_body = new (std::nothrow) vexaHeldScript(proc->body);
    if (!proc->held_body) throw std::bad_alloc();
  }
  int status = vexaEvalHeld(interp, *proc->held_body);
  return status == VEXA_RETURN ? VEXA_OK : status;
}

}  // namespace

// ---- The call ----

int vexaCallProc(vexaInterp *interp, int32_t argc, char **argv, void *privdata) {
  vexaProc *proc = static_cast<vexaProc *>(privdata);
  if (!proc) {
    vexaReportErrorAt(interp, "proc: NULL pointer in pd");
    return VEXA_ERROR;
  }
  if (interp->callframe && interp->callframe->level >= VEXA_MAX_PROC_LEVEL) {
    vexaReportError(interp, "Stack overflow in proc '%s' at level %li (check recursion) in %s\r\n", argv[0],
                    (long)interp->callframe->level, vexaProcName(interp));
    return VEXA_ERROR;
  }
  if (proc->argc > 0 && !proc->args) {
    vexaReportErrorAt(interp, "proc '%s' argument list '%s' is invalid", argv[0], proc->arglist ? proc->arglist : "");
    return VEXA_ERROR;
  }
  Activation running(proc);
  try {
    return run_procedure(interp, proc, argc, argv);
  } catch (const VexaFault &) {
    report_exception("proc", "Unhandled exception");
  } catch (const std::bad_alloc &) {
    report_exception("proc", "Unhandled exception");
  }
  return VEXA_ERROR;
}

int vexaProcActiveState(vexaInterp *interp, const char *name) {
  if (!interp || !name || !interp->callframe) return 0;
  const vexaCallFrame *frame = interp->callframe;
  if (frame->level > 0 && frame->proc_name && strcmp(frame->proc_name, name) == 0) return 1;
  for (frame = frame->parent; frame; frame = frame->parent)
    if (frame->proc_name && strcmp(frame->proc_name, name) == 0) return 2;
  return 0;
}
