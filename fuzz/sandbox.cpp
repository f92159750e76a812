// The sandbox of the evaluating fuzz targets: the commands they take out and the
// work budget that bounds one input. See sandbox.h.
#include "fuzz/sandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interp/evaluator.h"
#include "interp/vexa.h"
#include "platform/console.h"

// The address sanitizer's count of heap bytes in use; absent without it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Commands that run programs, touch files or streams, read the keyboard, use
// sockets, the clipboard, the display or sound, sleep or wait, end the program,
// load plug-ins, start the shell, change the process environment or the option
// switches (autoexec would hand unknown words to the shell).
const char *const kDenied[] = {
    // Programs and the switches that lead to them.
    "@", "exec", "shell", "spawn", "autoexec", "option", "debug", "elevate",
    // Script files, the shell and child interpreters.
    "source", "load", "run", "util", "cli", "interp", "lib",
    // Files, folders and drives.
    "cd", "chdir", "copyfile", "filesize", "get_fileopen", "get_filesave", "get_folder", "getcwd", "glob",
    "link_to_path", "ls", "md", "mkdir", "mkdirs", "mktemp", "movefile", "normal_path", "pwd", "readfile", "ren",
    "rmdir", "unlink", "writefile", "file", "md5_file", "is_dir", "is_file", "diskfree", "diskstat", "disktype",
    "help", "find", "trace", "binary",
    // Streams and console input.
    "open", "close", "eof", "flush", "gets", "input_csv", "read", "rewind", "tell", "getkey", "inkey", "input",
    "pause", "waitkey", "inputbox", "msgbox", "halt", "console",
    // Sockets, clipboard, display, sound, waiting.
    "http", "clipboard", "screen", "beep", "play_wav", "stop_wav", "doevents", "vwait", "after", "sleep",
    // Ending and the environment.
    "exit", "die", "setenv",
};

// The work one input may do: evaluations started by commands (bodies,
// conditions, procedure calls, eval), commands run, the size of the texts
// evaluated, the console output it writes (newline and tab write a
// script-given count in one call) and the memory the input added (under the
// address sanitizer; what the fuzzer itself holds grows with its corpus and is
// not the input's). The few inputs that spend it all (long loops, procedures
// passing ever longer arguments down) would otherwise take most of the
// fuzzer's time: a loop body that runs a hundred times reaches every path a
// longer run would, and twice the budget costs a quarter more time per input.
constexpr int32_t kMaxEvaluations = 100;
constexpr int32_t kMaxCommands = 2500;
constexpr size_t kMaxText = 1 << 16;
constexpr size_t kMaxLiveBytes = size_t{8} << 20;
constexpr size_t kMaxOutput = size_t{64} << 10;

int32_t evaluations = 0;
size_t live_at_start = 0;  // heap bytes in use when the input started

size_t live_bytes() { return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0; }

bool over_budget(vexaInterp *interp, const char *script) {
  return ++evaluations > kMaxEvaluations || interp->exec_count > kMaxCommands ||
         static_cast<size_t>(interp->result_len) > kMaxText || (script && strnlen(script, kMaxText + 1) > kMaxText) ||
         live_bytes() > live_at_start + kMaxLiveBytes;
}

}  // namespace

void fuzz_sandbox_commands(vexaInterp *interp) {
  for (const char *word : kDenied) vexaUnregisterCommand(interp, word);
}

namespace {

bool capture_within_budget(void *context, const char *data, size_t length) {
  auto *into = static_cast<std::string *>(context);
  if (into->size() + length > kMaxOutput) return false;
  into->append(data, length);
  return true;
}

}  // namespace

void fuzz_capture_begin(std::string *into) { term_set_sink(capture_within_budget, into, false); }

void fuzz_capture_end() { term_set_sink(nullptr, nullptr, false); }

void fuzz_budget_reset() {
  evaluations = 0;
  live_at_start = live_bytes();
}

namespace {

// Whether an evaluation may start: false, with the result set, once the budget
// is spent. An interpreter made inside the code under test (the preprocessor's
// own) comes with every command: it loses the same ones before it runs anything.
bool may_evaluate(vexaInterp *interp, const char *script) {
  if (vexaGetCommand(interp, "exec")) fuzz_sandbox_commands(interp);
  if (!over_budget(interp, script)) return true;
  vexaSetResult(interp, "fuzz: work budget spent", 0);
  return false;
}

}  // namespace

// Evaluations that commands start reach the evaluator through here: the link
// step routes every call of vexaEval and vexaEvalHeld (a loop's body and
// condition) from outside the evaluator to these wrappers (--wrap), so that even
// a loop whose body runs no command spends the budget.
extern "C" int __real__Z8vexaEvalP10vexaInterpPKcssPv(vexaInterp *, const char *, int16_t, int16_t, void *);
extern "C" int __wrap__Z8vexaEvalP10vexaInterpPKcssPv(vexaInterp *interp, const char *script, int16_t subst_only,
                                                       int16_t keep_vars, void *unused) {
  if (!may_evaluate(interp, script)) return VEXA_ERROR;
  return __real__Z8vexaEvalP10vexaInterpPKcssPv(interp, script, subst_only, keep_vars, unused);
}

extern "C" int __real__Z12vexaEvalHeldP10vexaInterpR14vexaHeldScriptP13vexaIntAnswer(vexaInterp *, vexaHeldScript &,
                                                                                     vexaIntAnswer *);
extern "C" int __wrap__Z12vexaEvalHeldP10vexaInterpR14vexaHeldScriptP13vexaIntAnswer(vexaInterp *interp,
                                                                                     vexaHeldScript &script,
                                                                                     vexaIntAnswer *answer) {
  if (!may_evaluate(interp, script.text)) return VEXA_ERROR;
  return __real__Z12vexaEvalHeldP10vexaInterpR14vexaHeldScriptP13vexaIntAnswer(interp, script, answer);
}
