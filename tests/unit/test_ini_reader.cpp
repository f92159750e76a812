// The settings-file reader and the line reader: section and key rules, comments,
// yes/no values, and lines cut at the buffer size with and without discarding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/system/option_commands.h"
#include "incw/ini_reader.h"
#include "incw/line_reader.h"
#include "interp/vexa.h"

namespace {

// Writes small texts to temporary files and checks what the two readers make of them. The settings
// tests look up keys by section in a file that SetUp fills with one line per rule, and some
// replace that text first. The line reader tests call fgetstr repeatedly on one stream, each call
// going on where the last stopped. The last test reaches the settings file through the option
// command and the global settings_path.
struct IniFixture : ::testing::Test {
  std::string file;
  void SetUp() override {
    // mkstemp writes the final name over the X characters, so this must be a writable array. The
    // descriptor is closed at once because write_text opens the file by name.
    char templ[] = "/tmp/ini_test_XXXXXX";
    int fd = mkstemp(templ);
    ASSERT_GE(fd, 0);
    close(fd);
    file = templ;
    write_text(
        "Orphan=yes\r\n"
        "[ other ]\r\n"
        "autoexec=other\r\n"
        "[ config ]\r\n"
        "AutoExec = no\r\n"
        "autoexec=no ; comment\r\n"
        "  Spaced=  kept  \r\n"
        "\tTabbed=x\r\n"
        "Quoted=\"Yes\";\r\n"
        "Maybe=maybe\r\n"
        "One=1\r\n"
        "Empty=\r\n"
        "[Next]\r\n"
        "After=1\r\n");
  }
  void TearDown() override { unlink(file.c_str()); }
  void write_text(const std::string &text) const {
    // Opening with "wb" empties the file first, so a test's own text fully replaces the one from
    // SetUp.
    FILE *f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  std::string value(const char *section, const char *key) const {
    const char *v = ini_get_string(file.c_str(), section, key);
    // The "=" prefix keeps an empty value ("=") apart from a missing key ("(none)").
    return v ? std::string("=") + v : "(none)";
  }
};

TEST_F(IniFixture, KeysAreFoundOnlyInTheirSectionWithEqualsRightAfterTheKey) {
  // "AutoExec = no" does not count because of the blank before its equals sign; it would have
  // given "= no". The answer comes from the next line, with the comment and the blank before it
  // cut off.
  EXPECT_EQ(value("Config", "AutoExec"), "=no");
  EXPECT_EQ(value("CONFIG", "autoexec"), "=no");
  EXPECT_EQ(value("other", "AutoExec"), "=other");
  EXPECT_EQ(value("Config", "Orphan"), "(none)");
  // Blanks before the key are skipped and those at the line's end are cut, but blanks right after
  // the equals sign belong to the value. A tab before the key is not skipped, as the next check
  // shows.
  EXPECT_EQ(value("Config", "Spaced"), "=  kept");
  EXPECT_EQ(value("Config", "Tabbed"), "(none)");
  EXPECT_EQ(value("Config", "After"), "(none)");
  EXPECT_EQ(value("Next", "After"), "=1");
  EXPECT_EQ(value("Config", "Missing"), "(none)");
  EXPECT_EQ(value("", "AutoExec"), "(none)");
  EXPECT_EQ(ini_get_string("/tmp/no/such/settings.ini", "Config", "AutoExec"), nullptr);
}

TEST_F(IniFixture, BooleansAcceptYesTrueAndOne) {
  // 7 is neither yes nor no, so a flag the routine left untouched would show.
  int32_t flag = 7;
  EXPECT_EQ(ini_get_bool(file.c_str(), "Config", "Quoted", &flag), 1);
  EXPECT_EQ(flag, 1);
  // The return value says that a value was found and the flag says what it means: an unknown word
  // gives 1 with flag 0.
  EXPECT_EQ(ini_get_bool(file.c_str(), "Config", "Maybe", &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ini_get_bool(file.c_str(), "Config", "One", &flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ini_get_bool(file.c_str(), "Config", "AutoExec", &flag), 1);
  EXPECT_EQ(flag, 0);
  flag = 7;
  // An empty value returns 0 like something not found, yet the flag is still written: it goes from
  // 7 to 0.
  EXPECT_EQ(ini_get_bool(file.c_str(), "Config", "Empty", &flag), 0);
  EXPECT_EQ(flag, 0);
}

TEST_F(IniFixture, LongLinesAreReadInPiecesOf255) {
  // The 255 x characters fill exactly one piece, so "Key=v" opens the next piece and is matched as
  // if it began a line.
  write_text("[Config]\n" + std::string(255, 'x') + "Key=v\n");
  EXPECT_EQ(value("Config", "Key"), "=v");
}

// A stream over a fixed text, closed when the test ends.
struct LineReaderFixture : ::testing::Test {
  FILE *stream = nullptr;
  void open_text(const std::string &text) {
    stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    fwrite(text.data(), 1, text.size(), stream);
    rewind(stream);
  }
  void TearDown() override {
    if (stream) fclose(stream);
  }
};

TEST_F(LineReaderFixture, LongLineRestStaysWithoutDiscard) {
  open_text("abcdefg\r\nnext");
  char buffer[6];
  // The limit of 5 excludes the terminator, hence the 6-byte buffer. A cut line answers its last
  // character stored, 'e', and the next call returns the rest, "fg", without the carriage return.
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 0), 'e');
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 0), 10);
  EXPECT_STREQ(buffer, "fg");
  // A last line without a line feed still answers 10; the end is reported by the following call.
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 0), 10);
  EXPECT_STREQ(buffer, "next");
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 0), -1);
}

TEST_F(LineReaderFixture, EndBeforeAnyCharacterAnswersMinusOne) {
  open_text("x\n");
  char buffer[6];
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 0), 10);
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 0), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(fgetstr(stream, nullptr, 5, 0, 0), -1);
}

TEST_F(LineReaderFixture, DiscardSkipsToTheNextLineAndTabsExpand) {
  open_text("abcdefg\n\tx\n");
  char buffer[6];
  // With discard set, the unread "fg" is skipped up to the line feed, so the answer is 10 although
  // the text was cut.
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 1), 10);
  EXPECT_STREQ(buffer, "abcde");
  // A tab width of 3 turns the tab into three blanks, which count towards the limit: 3 + 1
  // characters fit in 5.
  EXPECT_EQ(fgetstr(stream, buffer, 5, 3, 1), 10);
  EXPECT_STREQ(buffer, "   x");
  EXPECT_EQ(fgetstr(stream, buffer, 5, 0, 1), -1);
  EXPECT_EQ(fgetstr(stream, nullptr, 5, 0, 1), -1);
}

TEST_F(LineReaderFixture, DiscardStopsAtTheEndOfTheStream) {
  open_text("abcdefg");
  char buffer[4];
  // Meeting the end of the stream while discarding answers 255, not -1, because characters were
  // stored before it.
  EXPECT_EQ(fgetstr(stream, buffer, 3, 0, 1), 255);
  EXPECT_STREQ(buffer, "abc");
}

}  // namespace

namespace {

// "option NAME reset" takes its value from the settings file's Config section.
TEST_F(IniFixture, OptionResetReadsTheSettingsFile) {
  write_text("[Config]\r\nAutoExec=no\r\nStackTrace=\"yes\"\r\n");
  // The options are globals that outlive a test, so they are reset both before and after.
  vexaOptionsResetForTests();
  strcpy(settings_path, file.c_str());
  vexaInterp interp{};
  vexaInterpInit(&interp);
  vexaRegisterCommand(&interp, "option", vexaCommandOption, nullptr, 0);
  // Switching autoexec on first makes sure that the 0 checked below was brought by the reset and
  // not left from before.
  EXPECT_EQ(vexaEval(&interp, "option autoexec on; option autoexec reset; option stacktrace reset", 0, 0, nullptr),
            VEXA_OK);
  EXPECT_EQ(opt_autoexec, 0);
  EXPECT_EQ(opt_stacktrace, 1);
  vexaOptionsResetForTests();
  vexaFreeCommands(&interp);
  free(interp.callframe);
  free(interp.result);
}

}  // namespace
