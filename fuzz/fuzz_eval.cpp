// Fuzz target: evaluates arbitrary script text in an interpreter that holds
// every built-in command except those that reach outside the interpreter, under
// a work budget (sandbox.cpp). One interpreter serves every input; between
// inputs it gets a fresh global frame, result and trace and watch lists (all of
// the old ones released, so the leak checker sees whatever a script left
// behind), and its command table is put back as it was made whenever the script
// changed it (procedures, renames, removals). The tables all interpreters share
// (stores, memory blocks, the call trace, cached list vectors), the option
// switches, the shell's state and the random generators are set back too, so
// that an input leaves nothing for the next one to find.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/script_commands.h"
#include "commands/system/option_commands.h"
#include "commands/system/shell.h"
#include "fuzz/sandbox.h"
#include "incw/random.h"
#include "interp/lifecycle.h"
#include "interp/vexa.h"
#include "platform/console.h"

namespace {

constexpr size_t kMaxText = 1 << 16;
constexpr uint32_t kMtDefaultSeed = 5489;  // the generator's customary default

// The harness's own bookkeeping is left out of the coverage the fuzzer steers by:
// its comparisons say nothing about the input.
#if defined(__clang__)
#define HARNESS_CODE __attribute__((no_sanitize("coverage")))
#else
#define HARNESS_CODE
#endif

struct BuiltinRecord {
  std::string name;
  vexaCmdFunc handler;
};

struct ReusedInterp {
  vexaInterp interp{};
  std::vector<BuiltinRecord> builtins;  // the table as it was made, in its order
  std::vector<vexaCmd> made;            // the records of the table in use right after it was made
};

HARNESS_CODE bool same_text(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The record made at place k is still there, under its own name: a freed name
// block may come back holding another name.
HARNESS_CODE bool made_record_at(const ReusedInterp &r, const vexaCmd &now, size_t k) {
  const vexaCmd &then = r.made[k];
  return now.name == then.name && now.handler == then.handler && now.privdata == then.privdata &&
         now.is_proc == then.is_proc && same_text(now.name, r.builtins[k].name.c_str());
}

// The table holds exactly the records it held when it was made, none more.
HARNESS_CODE bool table_unchanged(const ReusedInterp &r) {
  if (r.interp.cmd_count != static_cast<int32_t>(r.made.size()) || !r.interp.cmd_sorted) return false;
  for (size_t k = 0; k < r.made.size(); ++k)
    if (!made_record_at(r, r.interp.cmd_table[k], k)) return false;
  return true;
}

void remember_table(ReusedInterp &r) {
  r.made.assign(r.interp.cmd_table, r.interp.cmd_table + r.interp.cmd_count);
}

void remake_table(ReusedInterp &r) {
  vexaFreeCommands(&r.interp);
  for (const BuiltinRecord &b : r.builtins) vexaRegisterCommand(&r.interp, b.name.c_str(), b.handler, nullptr, 0);
  remember_table(r);
}

// Puts the table back as it was made, touching only what the input changed: the
// records it added or replaced go (procedures with them), and the built-ins it
// removed or replaced come back. Both lists are in name order, so one walk over
// them finds every difference; past a few dozen, making the table anew is quicker.
HARNESS_CODE void restore_table(ReusedInterp &r) {
  constexpr size_t kMostChanges = 32;
  if (!r.interp.cmd_sorted) return remake_table(r);
  std::vector<std::string> added;
  std::vector<size_t> missing;
  const vexaCmd *now = r.interp.cmd_table;
  size_t count = static_cast<size_t>(r.interp.cmd_count), i = 0, j = 0;
  while (i < count || j < r.made.size()) {
    if (i < count && j < r.made.size() && made_record_at(r, now[i], j)) {
      ++i, ++j;
      continue;
    }
    int order = i == count ? 1 : j == r.made.size() ? -1 : strcmp(now[i].name, r.builtins[j].name.c_str());
    if (order <= 0) added.emplace_back(now[i++].name);
    if (order >= 0) missing.push_back(j++);
    if (added.size() + missing.size() > kMostChanges) return remake_table(r);
  }
  for (const std::string &name : added) vexaUnregisterCommand(&r.interp, name.c_str());
  for (size_t k : missing)
    vexaRegisterCommand(&r.interp, r.builtins[k].name.c_str(), r.builtins[k].handler, nullptr, 0);
  remember_table(r);
}

ReusedInterp &reused_interp() {
  static ReusedInterp *r = [] {
    auto *made = new ReusedInterp;
    vexaInterpInit(&made->interp);
    vexaRegisterCoreCommands(&made->interp, 0);
    fuzz_sandbox_commands(&made->interp);
    for (int32_t k = 0; k < made->interp.cmd_count; ++k)
      made->builtins.push_back({made->interp.cmd_table[k].name, made->interp.cmd_table[k].handler});
    remember_table(*made);
    return made;
  }();
  return *r;
}

// Everything but the command table is released and made again, as a new
// interpreter would have it; the table is put back only where it changed.
HARNESS_CODE void reset_interp(ReusedInterp &r) {
  vexaCmd *table = r.interp.cmd_table;
  int32_t count = r.interp.cmd_count;
  int16_t sorted = r.interp.cmd_sorted;
  r.interp.cmd_table = nullptr;
  r.interp.cmd_count = 0;
  vexaFreeInterp(&r.interp);
  vexaReleaseProcessTables();
  vexaInterpInit(&r.interp);
  r.interp.cmd_table = table;
  r.interp.cmd_count = count;
  r.interp.cmd_sorted = sorted;
  if (!table_unchanged(r)) restore_table(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxText) return 0;
  std::string script(reinterpret_cast<const char *>(data), size);
  script.resize(strlen(script.c_str()));  // a script is a C string

  ReusedInterp &r = reused_interp();
  // The process-wide switches and generators start each input alike, so that a
  // finding replays on its own.
  vexaOptionsResetForTests();
  vexaShellResetForTests();
  opt_autoexec = 0;
  mt_seed(kMtDefaultSeed);
  c_srand(1);
  std::string output;
  fuzz_capture_begin(&output);
  fuzz_budget_reset();
  vexaEval(&r.interp, script.c_str(), 0, 0, nullptr);
  reset_interp(r);
  fuzz_capture_end();
  vexaOptionsResetForTests();
  return 0;
}
