// The command table: sorted order, lookup at the ends and between, "::" names,
// duplicates, removal and shared procedure records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "interp/vexa.h"

namespace {

// Two handlers with the same behaviour but different addresses, which is what the lookups and
// removals by handler compare.
int handler_a(vexaInterp *, int32_t, char **, void *) { return 0; }
int handler_b(vexaInterp *, int32_t, char **, void *) { return 0; }

struct TableFixture : ::testing::Test {
  vexaInterp interp{};
  void TearDown() override { vexaFreeCommands(&interp); }
  // A fatal assertion in a helper leaves the helper, not the test that called it.
  void add(const char *name, vexaCmdFunc h = handler_a) { ASSERT_EQ(vexaRegisterCommand(&interp, name, h, nullptr, 0), 0); }
};

// Builds a record on the heap, its counters zeroed by calloc. The tests hand it to the table and
// do not free it themselves.
vexaProc *new_proc() {
  auto *proc = static_cast<vexaProc *>(calloc(1, sizeof(vexaProc)));
  proc->body = strdup("body");
  proc->arglist = strdup("");
  return proc;
}

TEST_F(TableFixture, KeepsByteOrderAndFindsEveryRecord) {
  const char *names[] = {"set", "Set", "+", "puts", "a", "zz", "_x", "~"};
  for (const char *n : names) add(n);
  // Strictly rising neighbours prove both the byte order, such as "Set" before "_x" before "a",
  // and that no name occurs twice.
  for (int32_t k = 1; k < interp.cmd_count; ++k)
    EXPECT_LT(strcmp(interp.cmd_table[k - 1].name, interp.cmd_table[k].name), 0);
  for (const char *n : names) EXPECT_NE(vexaGetCommand(&interp, n), nullptr) << n;
  EXPECT_EQ(vexaGetCommand(&interp, "sett"), nullptr);
}

TEST_F(TableFixture, OneRecordTable) {
  add("only");
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(vexaFindCommandIndex(interp.cmd_table, interp.cmd_count, "only"), 1);
  EXPECT_EQ(vexaFindCommandIndex(interp.cmd_table, interp.cmd_count, "other"), 0);
}

TEST_F(TableFixture, LeadingColonsAreDroppedForLookup) {
  add("puts");
  EXPECT_NE(vexaGetCommand(&interp, "::puts"), nullptr);
  // "::" without its colons is the empty name, so it is found once a command is registered under
  // "".
  EXPECT_EQ(vexaGetCommand(&interp, "::"), nullptr);
  add("");
  EXPECT_NE(vexaGetCommand(&interp, "::"), nullptr);
}

TEST_F(TableFixture, SecondRegistrationKeepsTheFirstHandler) {
  add("stack", handler_a);
  EXPECT_EQ(vexaRegisterCommand(&interp, "stack", handler_b, nullptr, 0), VEXA_DEFINED);
  EXPECT_EQ(vexaGetCommand(&interp, "stack")->handler, handler_a);
  EXPECT_EQ(vexaRegisterCommand(&interp, nullptr, handler_b, nullptr, 0), VEXA_ERROR);
}

TEST_F(TableFixture, RemovingTheLastRecordEmptiesTheTable) {
  add("x");
  EXPECT_EQ(vexaUnregisterCommand(&interp, "x"), 1);
  // An emptied table is a null pointer, and lookup and removal must still work on it.
  EXPECT_EQ(interp.cmd_table, nullptr);
  EXPECT_EQ(vexaGetCommand(&interp, "x"), nullptr);
  EXPECT_EQ(vexaUnregisterCommand(&interp, "x"), 0);
}

TEST_F(TableFixture, AliasesShareOneProcedureRecord) {
  vexaProc *proc = new_proc();
  ASSERT_EQ(vexaRegisterCommand(&interp, "p", handler_a, proc, 1), 0);
  ASSERT_EQ(vexaRegisterCommand(&interp, "q", handler_a, proc, 1), 0);
  EXPECT_EQ(vexaCountCommandRefs(&interp, proc), 2);
  vexaUnregisterCommand(&interp, "p");
  EXPECT_STREQ(proc->body, "body");  // still alive: q uses it (the sanitizer checks the read)
  vexaUnregisterCommand(&interp, "q");
}

TEST_F(TableFixture, RunningProcedureOutlivesItsRemoval) {
  vexaProc *proc = new_proc();
  ASSERT_EQ(vexaRegisterCommand(&interp, "p", handler_a, proc, 1), 0);
  // One active call makes the removal mark the record as orphaned instead of freeing it. Once the
  // count is back to 0, vexaReleaseProc gives it up.
  proc->active_calls = 1;
  vexaUnregisterCommand(&interp, "p");
  EXPECT_EQ(proc->orphaned, 1);
  EXPECT_STREQ(proc->body, "body");
  proc->active_calls = 0;
  vexaReleaseProc(proc);
}

TEST_F(TableFixture, RemovalByHandler) {
  add("a", handler_a);
  add("b", handler_b);
  add("c", handler_a);
  EXPECT_EQ(vexaUnregisterByHandler(&interp, nullptr), 0);
  // Two records go, a and c, yet the answer is 1: it says that something was removed, not how
  // many.
  EXPECT_EQ(vexaUnregisterByHandler(&interp, handler_a), 1);
  EXPECT_EQ(interp.cmd_count, 1);
  EXPECT_STREQ(vexaFindCommandByHandler(&interp, handler_b), "b");
  EXPECT_EQ(vexaFindCommandByHandler(&interp, handler_a), nullptr);
}

}  // namespace
