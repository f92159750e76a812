// When the interpreter's large stack cannot be had: the largest stack that can is
// taken, the nesting limits are fitted to it with one line on standard error, and
// a runaway recursion ends with the ordinary depth error instead of a crash.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "interp/expression.h"
#include "interp/host.h"
#include "interp/nesting_limits.h"
#include "platform/process.h"
#include "tests/unit/interp_fixture.h"

namespace {

constexpr size_t kFullStack = size_t(256) << 20;

struct LimitsGuard {
  ~LimitsGuard() { vexaFitNestingLimits(kFullStack, kFullStack); }
};

int note_stack(void *seen) {
  *static_cast<size_t *>(seen) = platform_stack_obtained();
  return 7;
}

TEST(SmallStack, AStackTooLargeToHaveFallsBackToTheLargestThatCanBeHad) {
  size_t seen = 0;
  const size_t impossible = size_t(1) << 46;  // more address space than the machine has
  EXPECT_EQ(platform_run_with_stack(note_stack, &seen, impossible), 7);
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, impossible);
  EXPECT_EQ(seen, platform_stack_obtained());
  EXPECT_EQ(platform_run_with_stack(note_stack, &seen, size_t(2) << 20), 7);
  EXPECT_EQ(seen, size_t(2) << 20);
}

TEST(SmallStack, LimitsFollowTheStackAndTheUserIsToldOnce) {
  LimitsGuard restore;
  testing::internal::CaptureStderr();
  vexaHostFitLimitsToStack(kFullStack);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(vexaLimits.eval_depth, VEXA_MAX_EVAL_DEPTH);
  EXPECT_EQ(vexaLimits.expr_nesting, VEXA_MAX_EXPR_NESTING);

  testing::internal::CaptureStderr();
  vexaHostFitLimitsToStack(size_t(8) << 20);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "driftglow: a 256 MiB interpreter stack could not be had; running on a 8192 KiB stack with lower "
            "nesting limits (156 nested evaluations)\n");
  EXPECT_EQ(vexaLimits.eval_depth, VEXA_MAX_EVAL_DEPTH / 32);
  EXPECT_EQ(vexaLimits.expr_nesting, VEXA_MAX_EXPR_NESTING / 32);
  EXPECT_EQ(vexaLimits.calc_nesting, VEXA_MAX_CALC_NESTING / 32);
  EXPECT_EQ(vexaLimits.ref_nesting, VEXA_MAX_REF_NESTING / 32);

  vexaFitNestingLimits(1, kFullStack);
  EXPECT_EQ(vexaLimits.eval_depth, 1);  // never none at all
}

struct DeepRun {
  std::string script;
  int status;
  std::string error;
};

// Runs a script on the current thread with limits fitted to its stack.
int run_deep(void *p) {
  auto *run = static_cast<DeepRun *>(p);
  vexaFitNestingLimits(platform_stack_obtained(), kFullStack);
  InterpFixture host;
  host.open();
  run->status = host.eval(run->script);
  host.eval("set ::errorMsg");
  run->error = host.result();
  host.close();
  return 0;
}

// The smallest stack the fallback takes is the hardest case for the fitted limits.
TEST(SmallStack, RunawayRecursionOnTheSmallestStackIsAnOrdinaryError) {
  LimitsGuard restore;
  const char *scripts[] = {
      "proc deeper {n} {deeper [+ $n 1]}; deeper 0",
      "proc nest {n} {return [nest [expr {$n + 1}]]}; nest 0",
      "proc inner {n} {if {1} {eval {inner [+ $n 1]}}}; inner 0",
  };
  for (const char *script : scripts) {
    DeepRun run{script, -1, ""};
    platform_run_with_stack(run_deep, &run, size_t(1) << 20);
    EXPECT_EQ(run.status, VEXA_ERROR) << script;
    EXPECT_EQ(run.error, "Stack overflow") << script;
  }
}

}  // namespace
