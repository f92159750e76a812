// The dialogs: the filter list the file dialogs build, and the console
// conversations that stand in for the dialog windows (answers come from a pipe
// on standard input; its end cancels).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/console.h"
#include "incw/dialogs.h"
#include "platform/console.h"

namespace {

// Checks the filter list built for file dialogs and the console form of the open, save, folder and
// input dialogs. The filter tests unpack a buffer of null-terminated strings into a vector and
// compare it whole. The conversation tests go through run, which puts a pipe in place of standard
// input, calls the dialog and collects what it prints, and then through take, which turns the
// answer into a string and frees it. Each run replaces the text of the one before, so checks on
// the printed text belong to the latest dialog.
std::vector<std::string> filter_strings(const char *filter) {
  char list[DIALOG_FILTER_BUFFER];
  dialog_filter_list(filter, list);
  std::vector<std::string> strings;
  // Adding strlen(p) + 1 steps over a string and its terminator. An empty string, that is a second
  // null in a row, ends the list.
  for (const char *p = list; *p; p += strlen(p) + 1) strings.push_back(p);
  return strings;
}

using strings = std::vector<std::string>;

TEST(DialogFilter, CommaPatternsBecomeTheirOwnDescriptions) {
  EXPECT_EQ(filter_strings("*.txt,*.log"), (strings{"*.txt", "*.txt", "*.log", "*.log", "All Files (*.*)", "*.*"}));
  EXPECT_EQ(filter_strings(",,*.c,,"), (strings{"*.c", "*.c", "All Files (*.*)", "*.*"}));
}

TEST(DialogFilter, PairsAreTakenAsTheyStandAndAnEmptyPairEndsTheList) {
  EXPECT_EQ(filter_strings("Text files|*.txt"), (strings{"Text files", "*.txt", "All Files (*.*)", "*.*"}));
  // The closing "||" leaves an empty pair, which keeps the "All Files" entry from being added.
  EXPECT_EQ(filter_strings("Text files|*.txt||"), (strings{"Text files", "*.txt"}));
  EXPECT_EQ(filter_strings(nullptr), (strings{"All Files (*.*)", "*.*"}));
  EXPECT_EQ(filter_strings(""), (strings{"All Files (*.*)", "*.*"}));
  EXPECT_EQ(filter_strings(",,,"), (strings{"All Files (*.*)", "*.*"}));
}

TEST(DialogFilter, LongFiltersGetNoAllFilesEntryAndAreCutAt260) {
  std::string long_pair = "D|" + std::string(236, 'x');  // 238 characters, then "|"
  EXPECT_EQ(filter_strings(long_pair.c_str()), (strings{"D", std::string(236, 'x')}));
  std::string shorter = "D|" + std::string(235, 'x');  // 238 with its "|": room for "All Files"
  // Four strings are the given pair and the "All Files" pair; one more character, as above, leaves
  // two.
  EXPECT_EQ(filter_strings(shorter.c_str()).size(), 4u);
  std::string huge = "D|" + std::string(400, 'y');
  char list[DIALOG_FILTER_BUFFER];
  dialog_filter_list(huge.c_str(), list);
  // "D" and its terminator take 2 of the 260 places, so 258 of the 400 letters remain. The two
  // zeros checked next close the last string and the list.
  EXPECT_EQ(strlen(list + 2), 258u);
  EXPECT_EQ(list[PATH_LIMIT], 0);
  EXPECT_EQ(list[PATH_LIMIT + 1], 0);
}

// Runs a dialog with the given text on standard input; captures what it printed.
class DialogConversation : public ::testing::Test {
 protected:
  std::string printed;
  template <typename Dialog>
  char *run(const std::string &typed, Dialog dialog) {
    printed.clear();
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // The text is written before anyone reads it, so it has to fit in the pipe's buffer; a much
    // longer one would block here.
    EXPECT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // With the write end closed, the dialog meets the end of input after the typed text. Left
    // open, a run with "" would wait forever.
    close(ends[1]);
    // Keeps the real standard input so that it can be put back after the dialog.
    int saved_in = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    // The console is reset after each change of standard input, here and after the restore, so
    // that one conversation does not start with the state of another.
    term_reset_for_tests();
    term_capture_begin(&printed);
    char *answer = dialog();
    term_capture_end();
    dup2(saved_in, STDIN_FILENO);
    close(saved_in);
    term_reset_for_tests();
    return answer;
  }
  std::string take(char *answer) {
    std::string text = answer ? answer : "<none>";
    free(answer);
    return text;
  }
};

TEST_F(DialogConversation, OpenDialogTakesARelativeNameInsideTheInitialFolder) {
  char *answer = run("notes.txt\n", [] { return open_file_dialog(0, "*.txt", nullptr, "/tmp/x", 0); });
  EXPECT_EQ(take(answer), "/tmp/x/notes.txt");
  EXPECT_EQ(printed,
            "\r\nOpen File\r\nFolder: /tmp/x\r\nTypes: *.txt, All Files (*.*)\r\nFile name: notes.txt\r\n");
}

TEST_F(DialogConversation, OpenDialogCancelsAtTheEndOfInputOrOnAnEmptyLine) {
  EXPECT_EQ(take(run("", [] { return open_file_dialog(0, nullptr, "Pick", "/", 0); })), "<none>");
  EXPECT_NE(printed.find("Pick\r\n"), std::string::npos);
  EXPECT_EQ(take(run("\n", [] { return open_file_dialog(0, nullptr, nullptr, "/", 0); })), "<none>");
  // An absolute name ignores the initial folder /tmp, and its ".." is folded away.
  EXPECT_EQ(take(run("/etc/../etc/hosts\n", [] { return open_file_dialog(0, nullptr, nullptr, "/tmp", 0); })),
            "/etc/hosts");
}

TEST_F(DialogConversation, CancelledSaveDialogAnswersTheDefaultName) {
  EXPECT_EQ(take(run("", [] { return save_file_dialog(0, nullptr, nullptr, "/tmp", "out.txt", 0); })), "out.txt");
  EXPECT_EQ(printed.find("out.txt"), std::string::npos);  // the default name is not shown
  EXPECT_NE(printed.find("Save File"), std::string::npos);
  // With an empty default name there is nothing to fall back on, so cancelling answers null.
  EXPECT_EQ(take(run("", [] { return save_file_dialog(0, nullptr, nullptr, "/tmp", "", 0); })), "<none>");
  EXPECT_EQ(take(run("a.txt\n", [] { return save_file_dialog(0, nullptr, nullptr, "/tmp", "b", 0); })), "/tmp/a.txt");
}

TEST_F(DialogConversation, FolderDialogAsksAgainUntilAFolderIsNamed) {
  // The first line is refused and only the name prompt is repeated. The second, "..", is taken
  // relative to /tmp and gives "/".
  char *answer = run("no-such-folder-here\n..\n", [] { return browse_for_folder(0, 0, "/tmp", nullptr); });
  EXPECT_EQ(take(answer), "/");
  EXPECT_EQ(printed,
            "\r\nBrowse To Select a Folder\r\nSelect a folder\r\nFolder: /tmp\r\n"
            "Folder name: no-such-folder-here\r\nNot a folder: no-such-folder-here\r\nFolder name: ..\r\n");
}

TEST_F(DialogConversation, FolderDialogEmptyAnswerTakesTheInitialFolderOnly) {
  EXPECT_EQ(take(run("\n", [] { return browse_for_folder(0, 0, "/tmp", "Where?"); })), "/tmp");
  EXPECT_NE(printed.find("Where?\r\n"), std::string::npos);
  EXPECT_EQ(take(run("\n", [] { return browse_for_folder(0, 0, nullptr, nullptr); })), "<none>");
  // The heading appeared in the test above, where a folder was given without a title; with neither
  // of them it is left out.
  EXPECT_EQ(printed.find("Browse To Select a Folder"), std::string::npos);
  // End of input cancels even though an initial folder is there; only an empty line accepts it.
  EXPECT_EQ(take(run("", [] { return browse_for_folder(0, 0, "/tmp", nullptr); })), "<none>");
}

TEST_F(DialogConversation, InputBoxEditsTheDefaultText) {
  // Two backspaces remove "ld" of "old", then "w" is typed.
  EXPECT_EQ(take(run("\b\bw\n", [] { return input_box_dialog(0, "Name?", "old", "Title", -1, -1, 0, 0, 0, -1, 0); })),
            "ow");
  // The 21 characters are 2 + 5 + 2 for the title line, 5 + 2 for the prompt and 5 for "> old".
  // The echo of the editing keys follows and is not checked.
  EXPECT_EQ(printed.substr(0, 21), "\r\nTitle\r\nName?\r\n> old");
  EXPECT_EQ(take(run("\n", [] { return input_box_dialog(0, "", "keep", "", -1, -1, 0, 0, 0, -1, 0); })), "keep");
}

TEST_F(DialogConversation, InputBoxAnswersNoneWhenCancelledOrEmptied) {
  EXPECT_EQ(take(run("", [] { return input_box_dialog(0, "p", "text", "", -1, -1, 0, 0, 0, -1, 0); })), "<none>");
  // Deleting the whole default text and pressing Enter gives the same null answer as cancelling.
  EXPECT_EQ(take(run("\b\n", [] { return input_box_dialog(0, "p", "x", "", -1, -1, 0, 0, 0, -1, 0); })), "<none>");
  // Of 300 typed characters the box keeps the first 255.
  std::string long_text(300, 'k');
  EXPECT_EQ(take(run(long_text + "\n", [] { return input_box_dialog(0, "p", "", "", -1, -1, 0, 0, 0, -1, 0); })),
            std::string(255, 'k'));
}

TEST_F(DialogConversation, PasswordBoxMasksTypingAndNeverShowsThePreset) {
  // The answer is "abc" and not "secretabc": the preset is not a text to be edited here.
  EXPECT_EQ(take(run("abc\n", [] { return input_box_dialog(0, "Password", "secret", "", -1, -1, 0, 0, 0, -1, 1); })),
            "abc");
  EXPECT_EQ(printed.find("secret"), std::string::npos);
  EXPECT_NE(printed.find("> ***\r\n"), std::string::npos);
}

}  // namespace
