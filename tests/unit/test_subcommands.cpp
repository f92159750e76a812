// The subcommand table: how each kind of row compares its word, which row wins
// when several share a word, and what the dispatcher hands to the command.
#include <gtest/gtest.h>

#include <string>

#include "incw/subcommands.h"

namespace {

typedef int (*Handler)(int);

int first(int) { return 1; }
int second(int) { return 2; }
int third(int) { return 3; }

// "same" appears twice: three words go to the first row, four or more to the second.
const vexaSubcommand<Handler> kRows[] = {
    {"Exact", first, 2, 2, VEXA_MATCH_EXACT},
    {"same", first, 3, 3, VEXA_MATCH_ANY_CASE},
    {"same", second, 4, VEXA_ANY_WORDS, VEXA_MATCH_ANY_CASE},
    {"exist", third, 2, VEXA_ANY_WORDS, VEXA_MATCH_PREFIX, "name"},
};

struct LookupCase {
  const char *word;
  int32_t words;
  vexaSubcommandLookup lookup;
  int chosen;  // the chosen handler's answer, 0 for none
};

class SubcommandLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(SubcommandLookup, ChoosesTheFirstRowWhoseWordAndCountFit) {
  const LookupCase &c = GetParam();
  vexaSubcommandLookup lookup = VEXA_SUBCOMMAND_FOUND;
  const vexaSubcommand<Handler> *row = vexaFindSubcommand(kRows, c.word, c.words, &lookup);
  EXPECT_EQ(lookup, c.lookup) << c.word << " " << c.words;
  EXPECT_EQ(row ? row->handler(0) : 0, c.chosen) << c.word << " " << c.words;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SubcommandLookup,
    testing::Values(LookupCase{"Exact", 2, VEXA_SUBCOMMAND_FOUND, 1},
                    LookupCase{"exact", 2, VEXA_SUBCOMMAND_UNKNOWN, 0},   // exact rows keep case
                    LookupCase{"Exact", 3, VEXA_SUBCOMMAND_WRONG_COUNT, 0},
                    LookupCase{"SAME", 3, VEXA_SUBCOMMAND_FOUND, 1},
                    LookupCase{"same", 9, VEXA_SUBCOMMAND_FOUND, 2},
                    LookupCase{"same", 2, VEXA_SUBCOMMAND_WRONG_COUNT, 0},  // short for both rows
                    LookupCase{"sam", 3, VEXA_SUBCOMMAND_UNKNOWN, 0},       // only prefix rows take a part
                    LookupCase{"samex", 3, VEXA_SUBCOMMAND_UNKNOWN, 0},
                    LookupCase{"EXISTS", 2, VEXA_SUBCOMMAND_FOUND, 3},     // a prefix row takes longer words
                    LookupCase{"exis", 2, VEXA_SUBCOMMAND_UNKNOWN, 0},     // but not shorter ones
                    LookupCase{"", 2, VEXA_SUBCOMMAND_UNKNOWN, 0}));

TEST(SubcommandDispatch, RunsTheRowOrHandsTheRefusalToTheCommand) {
  auto call = [](const vexaSubcommand<Handler> &row) { return row.handler(0) * 10; };
  std::string refused;
  auto refuse = [&refused](vexaSubcommandLookup lookup) {
    refused = lookup == VEXA_SUBCOMMAND_UNKNOWN ? "unknown" : "count";
    return -1;
  };
  EXPECT_EQ(vexaDispatchSubcommand(kRows, "same", 5, call, refuse), 20);
  EXPECT_EQ(refused, "");
  EXPECT_EQ(vexaDispatchSubcommand(kRows, "other", 5, call, refuse), -1);
  EXPECT_EQ(refused, "unknown");
  EXPECT_EQ(vexaDispatchSubcommand(kRows, "Exact", 5, call, refuse), -1);
  EXPECT_EQ(refused, "count");
}

}  // namespace
