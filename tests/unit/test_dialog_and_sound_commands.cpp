// msgbox and inputbox answering keys typed on a pseudo-terminal: the button a key
// picks, Enter for the default button, Escape, and the text entered in an input
// box (the cases without keys are in tests/scripts/dialog_and_sound_commands.vxt).
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/unit/interp_fixture.h"
#include "tests/unit/pty_session.h"

namespace {

using pty_test::PtySession;

// Types keys on a pseudo-terminal while a script waits in msgbox or inputbox, then checks the
// answer and the screen text. A table row or a single test hands script and keys to run_with_keys,
// which evaluates the script on the terminal and brings back status, result and printed text in
// one value. The expectations look only at that value, after the interpreter has been closed.
struct typed_run {
  // Stays -1 when no terminal could be opened, so a test that expects status 0 fails instead of
  // passing on an empty run.
  int status = -1;
  std::string result;
  std::string printed;
};

// Runs the script on a terminal while the keys are typed.
typed_run run_with_keys(const std::string &script, const std::string &keys) {
  typed_run run;
  PtySession pty(80, 24);
  if (!pty.ok()) return run;
  InterpFixture fixture;
  pty.run([&] {
    fixture.open();
    // The typist must start before eval, because eval does not return until the dialog has its
    // answer. It is joined before the thread object goes out of scope; destroying a joinable
    // std::thread ends the program.
    std::thread typist = pty.type_later(keys, 100);
    run.status = fixture.eval(script);
    typist.join();
    run.result = fixture.result();
    run.printed = fixture.output;
    fixture.close();
  });
  return run;
}

class DialogKeysTest : public pty_test::TerminalEnvironment {};

struct BoxKeyRow {
  const char *flags;
  const char *keys;
  const char *button;
};

class MsgBoxKeyTest : public DialogKeysTest, public testing::WithParamInterface<BoxKeyRow> {};

TEST_P(MsgBoxKeyTest, AnswersTheButtonTheKeyPicks) {
  typed_run run = run_with_keys(std::string("msgbox Question Title ") + GetParam().flags, GetParam().keys);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.result, GetParam().button) << GetParam().flags << " " << GetParam().keys;
}

// 260 is 4 + 256: the buttons are those of 4, but Enter now answers 7 where plain 4 answers 6.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MsgBoxKeyTest,
    testing::Values(BoxKeyRow{"4", "n", "7"}, BoxKeyRow{"4", "Y", "6"}, BoxKeyRow{"3", "\x1b", "2"},
                    BoxKeyRow{"4", "\r", "6"}, BoxKeyRow{"260", "\r", "7"},  // second button as default
                    BoxKeyRow{"2", "i", "5"}, BoxKeyRow{"2", "r", "4"}, BoxKeyRow{"1", "c", "2"},
                    BoxKeyRow{"0", "xq\r", "1"},           // keys of no button are passed over
                    BoxKeyRow{"5", "\x1b[A" "r", "4"},   // so is an arrow key
                    BoxKeyRow{"6", "t", "10"}, BoxKeyRow{"6", "o", "11"}));

TEST_F(DialogKeysTest, MsgBoxShowsTitleTextAndButtons) {
  typed_run run = run_with_keys("msgbox {Save the file?} Editor 3", "y");
  EXPECT_EQ(run.result, "6");
  EXPECT_EQ(run.printed, "Editor\r\nSave the file?\r\n[y] Yes  [n] No  [c] Cancel: \r\n");
}

struct InputRow {
  const char *script;
  const char *keys;
  const char *answer;
};

class InputBoxKeyTest : public DialogKeysTest, public testing::WithParamInterface<InputRow> {};

TEST_P(InputBoxKeyTest, AnswersTheEnteredText) {
  typed_run run = run_with_keys(GetParam().script, GetParam().keys);
  // Holds for the Escape row too: cancelling gives an empty result, not a script error.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.result, GetParam().answer) << GetParam().script;
}

// In the last row the options come first and -x has a negative value; "Name?" must still be found
// as the prompt behind them.
INSTANTIATE_TEST_SUITE_P(
    Answers, InputBoxKeyTest,
    testing::Values(InputRow{"inputbox Name? Person", "Ann\r", "Ann"},
                    InputRow{"inputbox Name? Person", "\x1b", ""},                  // cancelled
                    InputRow{"inputbox Name? Person Bob", "\r", "Bob"},             // the default text
                    InputRow{"inputbox Code: Lock -password", "s3cret\r", "s3cret"},
                    InputRow{"inputbox -x -5 -w 300 Name? Person", "Zoe\r", "Zoe"}));

TEST_F(DialogKeysTest, InputBoxShowsPromptAndTitle) {
  typed_run run = run_with_keys("inputbox Name? Person", "Ann\r");
  EXPECT_NE(run.printed.find("Person"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("Name?"), std::string::npos) << run.printed;
}

TEST_F(DialogKeysTest, InputBoxWithoutWordsUsesTheDefaultPromptAndTitle) {
  typed_run run = run_with_keys("inputbox", "\r");
  EXPECT_EQ(run.result, "");
  EXPECT_NE(run.printed.find("Enter input:"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("Input"), std::string::npos) << run.printed;
}

}  // namespace
