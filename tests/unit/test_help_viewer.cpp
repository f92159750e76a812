// The help viewer over a help file written for each test in a fresh folder:
// topics, markup lines, code sections, the keyword search, help for "/?" after a
// command, the missing file, and the page prompt ending at end of input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/system/help_viewer.h"
#include "platform/console.h"
#include "tests/unit/command_fixtures.h"

namespace {

// Each topic below feeds particular tests, and rewording a line changes what they compare. "puts"
// holds the keyword on three lines, one of them a see-also line, and "notend" comes last because
// it has no "..end" and must run to the end of the file.
const char *const kHelpText =
    ".intro\n"
    "Intro title\n"
    "plain line\n"
    "..end\n"
    ".set var\n"
    "Set Var Title\n"
    "line about set\n"
    "..link\n"
    "target\n"
    "..END\n"
    "still in topic\n"
    "..red\n"
    "red line\n"
    "..grey\n"
    "grey line\n"
    "..end\n"
    "after grey\n"
    "..code\n"
    "set x 10 # c\n"
    "..end\n"
    "code closed\t  \n"
    "..end\n"
    "after end not shown\n"
    ".dim\n"
    "Dim title\n"
    "\tdim makes an array\n"
    "..end\n"
    ".puts\n"
    "Puts title\n"
    "keyword: see also set\n"
    "  puts first KEYWORD hit\n"
    "puts second keyword\n"
    "..end\n"
    ".notend\n"
    "No end title\n"
    "runs to eof keyword\n";

// No keys: every page prompt ends as Esc.
struct HelpViewer : ScratchFolderTest {
  HelpViewer() : ScratchFolderTest("help_viewer") {}
  // Binary mode keeps "\n" as one byte on any platform. The stream is a temporary, so the file is
  // flushed and closed before the caller's next statement reads it.
  void write_help(const std::string &text) { std::ofstream("vexa.man", std::ios::binary) << text; }
  // The attribute of the first cell of the screen row that begins with text; -1 when none.
  static int attr_of_row(const std::string &text) {
    // Rows are tried from the top and the first match wins, so the text must begin only one row to
    // give a clear answer.
    for (int row = 0; row < term_height(); ++row) {
      std::string cells;
      char bytes[4];
      // Reads one cell per byte of text, so the text searched for has to be plain ASCII.
      for (int c = 0; c < static_cast<int>(text.size()); ++c) cells.append(bytes, term_cell_text(c, row, bytes));
      if (cells == text) return term_cell_attr(0, row);
    }
    return -1;
  }
};

TEST_F(HelpViewer, ShowsTheTopicOfTheJoinedWordsInAnyCase) {
  write_help(kHelpText);
  EXPECT_EQ(eval("help SET Var"), VEXA_OK);
  // The title is padded to 79 columns: 13 characters and 66 blanks.
  EXPECT_TRUE(shown("Set Var Title" + std::string(66, ' ') + "\r\nline about set\r\n"));
  EXPECT_TRUE(shown("target\r\nstill in topic\r\n"));          // "..end" after "..link" does nothing
  EXPECT_TRUE(shown("red line\r\ngrey line\r\nafter grey\r\n"));  // that "..end" closed the colour only
  EXPECT_TRUE(shown("code closed\r\n"));                          // trailing blanks removed
  EXPECT_FALSE(shown("after end not shown"));
  EXPECT_FALSE(shown(".."));
  EXPECT_FALSE(shown("Intro title"));
  EXPECT_EQ(attr_of_row("Set Var Title"), 62);
  EXPECT_EQ(attr_of_row("red line"), 12);
  // "..grey" gives the same attribute 7 as the ordinary line checked next.
  EXPECT_EQ(attr_of_row("grey line"), 7);
  EXPECT_EQ(attr_of_row("line about set"), 7);
}

TEST_F(HelpViewer, CodeSectionsAreHighlightedWithTheCommandNames) {
  write_help(kHelpText);
  eval("help set var");
  // Only the first cell is looked at, the "s" of the command name "set"; the number and the
  // comment in that row are not checked.
  EXPECT_EQ(attr_of_row("set x 10 # c"), 11);
  EXPECT_EQ(attr_of_row("code closed"), 7);
}

TEST_F(HelpViewer, ATopicWithoutEndRunsToTheEndOfTheFile) {
  write_help(kHelpText);
  eval("help notend");
  EXPECT_TRUE(shown("runs to eof keyword\r\n"));
}

TEST_F(HelpViewer, ReportsAnUnknownTopicAndAMissingFile) {
  write_help(kHelpText);
  EXPECT_EQ(eval("help no such"), VEXA_OK);
  EXPECT_TRUE(shown("Help topic 'no such' not found\r\n"));
  std::filesystem::remove("vexa.man");
  // Cleared so that text from the previous command cannot satisfy the next check.
  output.clear();
  EXPECT_EQ(eval("help intro"), VEXA_OK);
  EXPECT_TRUE(shown("Help file 'vexa.man' not found\r\n"));
  output.clear();
  EXPECT_EQ(eval("find word"), VEXA_OK);
  // The count printed for a missing file is the -1 that vexaHelpView answers in that case.
  EXPECT_TRUE(shown("\r\nFound -1 topic(s)\r\n"));
}

TEST_F(HelpViewer, FindListsEachTopicOnceSortedWithoutSeeAlsoLines) {
  write_help(kHelpText);
  EXPECT_EQ(eval("find keyword"), VEXA_OK);
  std::string heading = " Help topics containing keyword 'keyword'";
  // The heading has 41 characters here, so 38 blanks bring it to 79.
  EXPECT_TRUE(shown(heading + std::string(79 - heading.size(), ' ') + "\r\n\r\n"));
  EXPECT_TRUE(shown("Topic                     Text\r\n\r\n"));
  char first[100], second[100];
  // A row is 25 + 1 + 54 = 80 columns; with "\r\n" and the final zero that is 83 bytes, which fits
  // the buffers of 100.
  snprintf(first, sizeof first, "%-25.25s %-54.54s\r\n", "notend", "runs to eof keyword");
  snprintf(second, sizeof second, "%-25.25s %-54.54s\r\n", "puts", "puts first KEYWORD hit");
  // Comparing both rows as one string proves the order: "notend" comes first although "puts"
  // stands earlier in the file. The hit in capitals counts, and its leading blanks are dropped.
  EXPECT_TRUE(shown(std::string(first) + second));
  EXPECT_FALSE(shown("see also"));
  EXPECT_FALSE(shown("second keyword"));
  EXPECT_TRUE(shown("\r\nFound 2 topic(s)\r\n"));
}

TEST_F(HelpViewer, ViewerAnswersForEachMode) {
  write_help(kHelpText);
  EXPECT_EQ(vexaHelpView(&interp, "vexa.man", "dim", 0, 1, 15), 1);
  EXPECT_EQ(vexaHelpView(&interp, "vexa.man", "nothing", 0, 1, 15), 0);
  // Mode 1 searches and answers the number of topics with a hit. The quotes around the keyword are
  // not matched, since the help text contains none.
  EXPECT_EQ(vexaHelpView(&interp, "vexa.man", "\"keyword\"", 1, 1, 15), 2);
  // With the fifth argument 0, the see-also line of "puts" counts as a hit.
  EXPECT_EQ(vexaHelpView(&interp, "vexa.man", "see also", 1, 0, 15), 1);
  EXPECT_EQ(vexaHelpView(&interp, "vexa.man", "", 1, 1, 15), 0);
  // An empty file name answers 0, unlike a named file that does not exist, which answers -1.
  EXPECT_EQ(vexaHelpView(&interp, "", "dim", 0, 1, 15), 0);
  EXPECT_EQ(vexaHelpView(&interp, "missing.man", "dim", 0, 1, 15), -1);
}

TEST_F(HelpViewer, HelpOptionAfterACommandShowsItsTopic) {
  write_help(kHelpText);
  EXPECT_EQ(eval("dim /?"), VEXA_OK);
  EXPECT_TRUE(shown("Dim title"));
  EXPECT_TRUE(shown("  dim makes an array\r\n"));  // a tab shown as two blanks
  EXPECT_FALSE(shown("Wrong number of args"));
  output.clear();
  EXPECT_EQ(eval("dim --HELP"), VEXA_OK);
  EXPECT_TRUE(shown("Dim title"));
  output.clear();
  // The counterpart of the check above: dim with one argument does complain, so the missing
  // complaint shows that "/?" kept dim from running. The count of 2 includes the command word.
  EXPECT_EQ(eval("dim x"), VEXA_STOP);
  EXPECT_TRUE(shown("Wrong number of args (2) for 'dim'"));
}

TEST_F(HelpViewer, WithoutArgumentsShowsTheBannerAndSummary) {
  // No help file is written here, so the summary cannot depend on one.
  EXPECT_EQ(eval("help"), VEXA_OK);
  EXPECT_TRUE(shown("Vexa"));
  EXPECT_TRUE(shown("\r\n\r\n Useful Commands:\r\n\r\n help topic           Show detailed help\r\n"));
  EXPECT_TRUE(shown(" vexa.exe /?         Detailed command-line help\r\n\r\n"));
}

TEST_F(HelpViewer, LongLinesContinueAsTheNextLine) {
  // The line of 259 characters is cut after 256, and the remaining three appear as a row of their
  // own.
  write_help(".long\nLong title\n" + std::string(256, 'a') + "bbb\n");
  eval("help long");
  EXPECT_TRUE(shown(std::string(256, 'a') + "\r\nbbb\r\n"));
}

TEST_F(HelpViewer, AFullPageWaitsAndEndOfInputEndsTheTopic) {
  std::string text = ".many\nMany title\n";
  // 40 rows are well over one page, so the prompt must come up before the text ends.
  for (int k = 1; k <= 40; ++k) text += "row " + std::to_string(k) + "\n";
  write_help(text);
  EXPECT_EQ(eval("help many"), VEXA_OK);
  EXPECT_TRUE(shown("row 21\r\n-- more --\r"));  // title and 21 rows fill a page of 22
  EXPECT_FALSE(shown("row 22"));
}

}  // namespace
