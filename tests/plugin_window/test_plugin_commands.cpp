// The plug-in's commands ini, bellcode, rgb and get_csidl through their exported
// handlers and a fake host, without a display: INI reading rules and writing,
// the bell code's groups, rings, pauses and busy flag, the colour text and the
// special folders.
#include "tests/plugin_window/display_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "incw/sound.h"
#include "plugin/bell_player.h"

namespace {

namespace fs = std::filesystem;

// What a handler returned and what it printed. The command's value is not in here: it arrives in
// fake_host::result.
struct call_result {
  int status;
  std::string output;
};

// Calls a handler the way the host would: the count leaves out the closing null pointer, and the
// command's own name is word 0. The words are copied because the handler takes writable char
// pointers, and the pointers are gathered only after all copies exist. The printed text goes
// straight into call.output, so the capture must end before the function returns. One interpreter
// object serves every call.
call_result run(vexaPluginHandler handler, const std::vector<std::string> &words) {
  static vexaInterp interp{};
  std::vector<std::string> copies(words);
  std::vector<char *> argv;
  for (std::string &word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  call_result call{};
  term_capture_begin(&call.output);
  call.status = handler(&interp, static_cast<int32_t>(words.size()), argv.data(), nullptr);
  term_capture_end();
  return call;
}

// Binary mode keeps "\r\n" apart from "\n", which the ini tests compare exactly. A missing file
// reads as an empty string.
std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces earlier contents. The stream closes on return, so a handler called next sees the whole
// text.
void write_text(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A folder of its own for each test, removed afterwards.
class PluginCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    no_display = std::make_unique<without_display>();
    // The process number and the test name keep test programs running side by side out of each
    // other's folders.
    folder = fs::temp_directory_path() / ("vexa_plug_" + std::to_string(getpid()) + "_" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    // A parameterised test's name contains a slash, as in "FormatsSixHexDigits/0", which makes two
    // folder levels. create_directories builds both.
    fs::create_directories(folder);
  }
  void TearDown() override {
    // Checked after each test of this fixture, so a handler that strays to another host routine
    // fails whichever test it happens in.
    EXPECT_EQ(fake_host::forbidden_calls, 0) << "the plug-in called a routine other than 7 and 10";
    fs::remove_all(folder);
    no_display.reset();
  }
  // Only builds the path. The file need not exist, which the tests for missing files use.
  std::string file(const char *name) const { return (folder / name).string(); }
  std::unique_ptr<without_display> no_display;
  fs::path folder;
};

// ---------------------------------------------------------------- rgb

struct RgbRow {
  std::vector<std::string> words;
  std::string result;
};

class RgbTest : public PluginCommandTest, public testing::WithParamInterface<RgbRow> {};

TEST_P(RgbTest, FormatsSixHexDigits) {
  call_result call = run(nemboCommandRGB, GetParam().words);
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.output, "");
  EXPECT_EQ(fake_host::result, GetParam().result);
}

// Each number is written with at least two hex digits and the text ends after six. 255, 128, 0
// gives "ff" "80" "00"; 256, 0, 0 gives "100" "00" "00", cut to "100000"; 4095 in last place gives
// "0000fff", cut to "0000ff". A negative number or a word without leading digits counts as 0,
// missing words do too, and a fourth number is ignored.
INSTANTIATE_TEST_SUITE_P(
    Values, RgbTest,
    testing::Values(RgbRow{{"rgb", "255", "128", "0"}, "ff8000"}, RgbRow{{"rgb", "256", "0", "0"}, "100000"},
                    RgbRow{{"rgb"}, "000000"}, RgbRow{{"rgb", "-5", "16", "x"}, "001000"},
                    RgbRow{{"rgb", " 1", "2abc", "3", "4"}, "010203"},
                    RgbRow{{"rgb", "0", "0", "4095"}, "0000ff"}));

TEST_F(PluginCommandTest, RgbNeedsNoHostLink) {
  // The names listed here are host routines that cannot be found. rgb still answers, so it does
  // not depend on the link the way the three commands in the next test do.
  fake_host::missing = {"eval"};
  call_result call = run(nemboCommandRGB, {"rgb", "1", "2", "3"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.output, "");
  EXPECT_EQ(fake_host::result, "010203");
}

// ---------------------------------------------------------------- host link

TEST_F(PluginCommandTest, IniBellcodeAndGetCsidlStopWhenTheHostIsNotLinked) {
  fake_host::missing = {"run"};
  // All three get the same words, because the link is checked before the words are looked at. The
  // result must stay "<unset>": a handler that stops here sets no value at all.
  for (vexaPluginHandler handler : {nemboINI, nemboCommandBellcode, nemboGetCSIDL}) {
    call_result call = run(handler, {"x", "read", "a", "b", "c"});
    EXPECT_EQ(call.status, 1);
    EXPECT_NE(call.output.find("Exception in [vexa_init: run not linked\n]"), std::string::npos) << call.output;
    EXPECT_EQ(fake_host::result, "<unset>");
  }
}

// ---------------------------------------------------------------- ini read

const char kIniText[] =
    "; settings\r\n"
    "[]\r\n"
    "lost=in no section\r\n"
    "[open\r\n"
    "lost=in no section either\r\n"
    "[  Main\t]\r\n"
    "Name=  Driftglow  \r\n"
    "   indented = no\r\n"
    "   spaced=yes\r\n"
    "blank =never found\r\n"
    "comment=  kept text \t; and a comment\r\n"
    "nothing=;only a comment\r\n"
    "flag=Yes\r\n"
    "off=NO\r\n"
    "other=maybe\r\n"
    "\r\n"
    "[Next]\r\n"
    "Name=second\r\n"
    "only=in next\r\n";

struct IniReadRow {
  std::vector<std::string> words;  // "F" stands for the fixture file
  std::string result;               // "<prev>" when untouched
};

class IniReadTest : public PluginCommandTest, public testing::WithParamInterface<IniReadRow> {};

TEST_P(IniReadTest, AnswersTheValueOrNothing) {
  write_text(file("test.ini"), kIniText);
  std::vector<std::string> words = GetParam().words;
  // The folder differs from test to test while the table is fixed, so the path is filled in here.
  for (std::string &word : words)
    if (word == "F") word = file("test.ini");
  // A marker that no row can read from the file. It separates "the result was left alone" from
  // "the result was set to an empty text", which both occur in the table.
  fake_host::result = "<prev>";
  call_result call = run(nemboINI, words);
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.output, "");
  EXPECT_EQ(fake_host::result, GetParam().result);
}

// Some pairs are easily confused. Blanks before a key are skipped, but a blank before "=" stays
// part of the key, so "blank" does not match "blank =". With "bool" an absent key sets an empty
// result, while a value such as "maybe" leaves the old result standing.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniReadTest,
    testing::Values(
        IniReadRow{{"ini", "read", "F", "main", "name"}, "Driftglow"},     // section and key in any case
        IniReadRow{{"ini", "read", "F", "MAIN", "spaced"}, "yes"},         // leading blanks before the key
        IniReadRow{{"ini", "read", "F", "Main", "indented"}, ""},          // blank before "=": never found
        IniReadRow{{"ini", "read", "F", "Main", "blank"}, ""},
        IniReadRow{{"ini", "read", "F", "Main", "comment"}, "kept text"},  // up to ";", trimmed
        IniReadRow{{"ini", "read", "F", "Main", "nothing"}, ""},
        IniReadRow{{"ini", "read", "F", "Main", "only"}, ""},              // the next section ends the search
        IniReadRow{{"ini", "read", "F", "Next", "name"}, "second"},
        IniReadRow{{"ini", "read", "F", "", "lost"}, ""},                  // "[]" names no section
        IniReadRow{{"ini", "read", "F", "open", "lost"}, ""},              // nor does "[" without "]"
        IniReadRow{{"ini", "read", "F", "Missing", "name"}, ""},
        IniReadRow{{"ini", "read", "F", "Main", ""}, ""},
        IniReadRow{{"ini", "read", "F", "Main", "name", "extra"}, "Driftglow"},
        IniReadRow{{"ini", "read", "no_such.ini", "Main", "name"}, ""},
        IniReadRow{{"ini", "read", "bool", "F", "main", "flag"}, "1"},
        IniReadRow{{"ini", "read", "BOOL", "F", "main", "off"}, "0"},      // "bool" in any case
        IniReadRow{{"ini", "read", "bool", "F", "main", "spaced"}, "1"},
        IniReadRow{{"ini", "read", "bool", "F", "main", "other"}, "<prev>"},  // not a boolean word
        IniReadRow{{"ini", "read", "bool", "F", "main", "absent"}, ""}));

TEST_F(PluginCommandTest, IniReadsARelativeNameFromTheCurrentFolder) {
  write_text(file("here.ini"), "[a]\nk=v\n");
  // The current folder belongs to the whole process, so it is put back straight after the call and
  // before TearDown deletes the folder.
  fs::path previous = fs::current_path();
  fs::current_path(folder);
  run(nemboINI, {"ini", "read", "here.ini", "a", "k"});
  fs::current_path(previous);
  EXPECT_EQ(fake_host::result, "v");
}

TEST_F(PluginCommandTest, IniAnswersOtherFormsWithTheSyntaxMessage) {
  // "READ" is refused although "bool" is accepted in any case. "write" without a fifth argument
  // word is refused too: a key is removed only by an empty value that is actually given. Each
  // refused form sets the result to "0", replacing the marker.
  const std::vector<std::vector<std::string>> forms = {
      {"ini"},
      {"ini", "read"},
      {"ini", "read", "f", "s"},
      {"ini", "READ", "f", "s", "k"},
      {"ini", "read", "bool"},
      {"ini", "write", "f", "s", "k"},
      {"ini", "delete", "f", "s", "k", "v"},
  };
  for (const std::vector<std::string> &words : forms) {
    fake_host::result = "<prev>";
    call_result call = run(nemboINI, words);
    EXPECT_EQ(call.status, 1) << words.size();
    EXPECT_EQ(call.output, "INI: Invalid command (Check syntax)\r\n");
    EXPECT_EQ(fake_host::result, "0");
  }
}

// ---------------------------------------------------------------- ini write

std::string ini_get(const std::string &path, const char *section, const char *key) {
  // Gives the value through the shared fake_host::result and ignores the status, so it suits plain
  // reads, which set an empty result when nothing is found.
  run(nemboINI, {"ini", "read", path, section, key});
  return fake_host::result;
}

std::string ini_set(const std::string &path, const char *section, const char *key, const char *value) {
  // The answer is "1" when the request was carried out and "0" when it was refused or failed.
  run(nemboINI, {"ini", "write", path, section, key, value});
  return fake_host::result;
}

TEST_F(PluginCommandTest, IniWriteCreatesTheFileSectionAndKey) {
  std::string path = file("new.ini");
  EXPECT_EQ(ini_set(path, "Main", "speed", "5"), "1");
  EXPECT_EQ(ini_set(path, "Main", "size", "big"), "1");
  EXPECT_EQ(ini_set(path, "Other", "x", "1"), "1");
  // Keys are added in the order of the calls, a new section goes to the end, and a new file gets
  // plain "\n" line ends.
  EXPECT_EQ(read_text(path), "[Main]\nspeed=5\nsize=big\n[Other]\nx=1\n");
  EXPECT_EQ(ini_get(path, "main", "SIZE"), "big");
}

TEST_F(PluginCommandTest, IniWriteReplacesAKeyInPlaceAndKeepsTheRest) {
  std::string path = file("keep.ini");
  write_text(path, "; top\r\n[A]\r\nName=old\r\nkeep=1\r\n\r\n[B]\r\nName=b\r\n");
  // The match ignores case, but the line is rewritten with the caller's spelling, so "Name=old"
  // becomes "name=new". The file's "\r\n" endings are kept, and the added line gets one as well.
  EXPECT_EQ(ini_set(path, "a", "name", "new"), "1");
  EXPECT_EQ(ini_set(path, "A", "added", "2"), "1");  // after the section's last line, before the gap
  EXPECT_EQ(read_text(path), "; top\r\n[A]\r\nname=new\r\nkeep=1\r\nadded=2\r\n\r\n[B]\r\nName=b\r\n");
  EXPECT_EQ(ini_get(path, "B", "Name"), "b");
}

TEST_F(PluginCommandTest, IniWriteWithAnEmptyValueRemovesTheKey) {
  std::string path = file("remove.ini");
  write_text(path, "[A]\nx=1\ny=2\n[B]\nx=3\n");
  EXPECT_EQ(ini_set(path, "A", "x", ""), "1");
  EXPECT_EQ(read_text(path), "[A]\ny=2\n[B]\nx=3\n");
  // Removing a key that is not there also answers "1" and leaves the file as it was. The x in
  // section B shows that removal stays within the named section.
  EXPECT_EQ(ini_set(path, "A", "absent", ""), "1");
  EXPECT_EQ(read_text(path), "[A]\ny=2\n[B]\nx=3\n");
}

TEST_F(PluginCommandTest, IniWriteWithAnEmptyKeyRemovesTheSection) {
  std::string path = file("section.ini");
  write_text(path, "[A]\nx=1\n\n[B]\nx=3\n[C]\nz=4\n");
  // With key and value both empty, everything from "[B]" up to the next header goes. The blank
  // line before "[B]" belongs to section A and therefore remains.
  EXPECT_EQ(ini_set(path, "b", "", ""), "1");
  EXPECT_EQ(read_text(path), "[A]\nx=1\n\n[C]\nz=4\n");
  EXPECT_EQ(ini_get(path, "C", "z"), "4");
}

// A line that begins with "[" but names no section still ends the section for
// the reader: a key the writer stores or replaces must be one the reader finds.
TEST_F(PluginCommandTest, IniWriteKeepsToTheSectionTheReaderSees) {
  std::string path = file("open.ini");
  write_text(path, "[A]\nx=1\n[unclosed\nk=old\n");
  // "k=old" stands after "[unclosed" and so outside section A. Replacing it would answer "1" for a
  // value the reader could not find, so a new line is put before the bracket. Removing the section
  // stops at the same place.
  EXPECT_EQ(ini_set(path, "A", "k", "new"), "1");
  EXPECT_EQ(read_text(path), "[A]\nx=1\nk=new\n[unclosed\nk=old\n");
  EXPECT_EQ(ini_get(path, "A", "k"), "new");
  EXPECT_EQ(ini_set(path, "A", "", ""), "1");
  EXPECT_EQ(read_text(path), "[unclosed\nk=old\n");
}

TEST_F(PluginCommandTest, IniWriteRefusesAKeyWithEqualsOrNoSection) {
  std::string path = file("refuse.ini");
  write_text(path, "[A]\nx=1\n");
  // Key "x=y" with value "2" would be stored as "x=y=2", which cannot be told from key "x" with
  // value "y=2".
  EXPECT_EQ(ini_set(path, "A", "x=y", "2"), "0");
  EXPECT_EQ(ini_set(path, "", "x", "2"), "0");
  // Missing folders are not created for the file; the write answers "0".
  EXPECT_EQ(ini_set(file("no/such/folder.ini").c_str(), "A", "x", "2"), "0");
  EXPECT_EQ(read_text(path), "[A]\nx=1\n");
}

// ---------------------------------------------------------------- get_csidl

TEST_F(PluginCommandTest, GetCsidlAnswersTheSpecialFolderOrNothing) {
  // The values are copied into strings because a later setenv may invalidate the pointers getenv
  // returned.
  std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
  std::string saved_data = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_DATA_HOME", file("data").c_str(), 1);
  call_result call = run(nemboGetCSIDL, {"get_csidl", "40"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(fake_host::result, folder.string());
  run(nemboGetCSIDL, {"get_csidl", "28"});
  EXPECT_EQ(fake_host::result, file("data"));
  // 32796 is 32768 + 28, and its low byte alone, 0x1c = 28, chooses the folder. The answer must be
  // the same as for 28.
  run(nemboGetCSIDL, {"get_csidl", "32796"});  // 0x801c: the create flag in the high byte
  EXPECT_EQ(fake_host::result, file("data"));
  // An unknown number is not an error: the status is 0 and the result empty.
  call = run(nemboGetCSIDL, {"get_csidl", "999"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(fake_host::result, "");
  setenv("HOME", saved_home.c_str(), 1);
  if (saved_data.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
}

TEST_F(PluginCommandTest, GetCsidlWithoutANumberPrintsTheSyntax) {
  call_result call = run(nemboGetCSIDL, {"get_csidl"});
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "get_csidl : Syntax is: get_csidl \n");
  EXPECT_EQ(fake_host::result, "<unset>");
}

// ---------------------------------------------------------------- bellcode

struct GroupsRow {
  // fields is how many numbers the code holds and may exceed the number of groups. counts are the
  // 16-bit ring counts that are kept.
  const char *code;
  int32_t fields;
  std::vector<int16_t> counts;
};

class BellGroupsTest : public testing::TestWithParam<GroupsRow> {};

TEST_P(BellGroupsTest, SplitsTheCodeIntoFourGroups) {
  // Left uninitialised on purpose of the check: the function has to write all four entries,
  // including the zeros for groups the code does not have.
  int16_t counts[BELL_GROUPS];
  EXPECT_EQ(bell_code_groups(GetParam().code, counts), GetParam().fields);
  EXPECT_EQ(std::vector<int16_t>(counts, counts + BELL_GROUPS), GetParam().counts);
}

// A run of separators counts as one, and "-" is a separator, so "-3" gives 3. A part that is no
// number still takes a group, with 0 rings. Counts wrap at 16 bits: 65537 - 65536 = 1 and 40000 -
// 65536 = -25536. With five numbers the function reports 5 but stores four.
INSTANTIATE_TEST_SUITE_P(
    Codes, BellGroupsTest,
    testing::Values(GroupsRow{"3.2", 2, {3, 2, 0, 0}}, GroupsRow{"1.2.3.4.5", 5, {1, 2, 3, 4}},
                    GroupsRow{"2 - 3,,1/ 4", 4, {2, 3, 1, 4}}, GroupsRow{"-./, ", 0, {0, 0, 0, 0}},
                    GroupsRow{"-3", 1, {3, 0, 0, 0}}, GroupsRow{"x.2", 2, {0, 2, 0, 0}},
                    GroupsRow{"65537", 1, {1, 0, 0, 0}}, GroupsRow{"40000", 1, {-25536, 0, 0, 0}}));

// A WAV file: one channel, 8000 samples per second, 16 bits, 80 samples of silence.
std::string tiny_wav() {
  std::string wav = "RIFF";
  // WAV numbers are stored with the low byte first: 16000 is 0x3e80 and becomes 80 3e 00 00.
  auto u32 = [&wav](uint32_t v) {
    for (int i = 0; i < 4; i++) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&wav](uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xff));
    wav.push_back(static_cast<char>(v >> 8));
  };
  // The RIFF size counts what follows it: 36 more header bytes and 160 of samples. The whole file
  // is 8 bytes longer, 204.
  u32(36 + 160);
  wav += "WAVEfmt ";
  u32(16);
  // In order: PCM, one channel, 8000 samples per second, 8000 * 2 = 16000 bytes per second, 2
  // bytes per sample frame, 16 bits per sample.
  u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  wav += "data";
  u32(160);
  wav.append(160, '\0');
  return wav;
}

// Bells with short pauses, restored afterwards.
class BellcodeTest : public PluginCommandTest {
 protected:
  void SetUp() override {
    PluginCommandTest::SetUp();
    // The real pauses are saved before they are overwritten, both for TearDown and for the test
    // that measures them.
    saved = bell_wait;
    bell_wait = {1, 1, 1};
    write_text(file("bell.wav"), tiny_wav());
  }
  void TearDown() override {
    bell_wait = saved;
    // The flag is global and one test sets it by hand. Left at 1, it would silence the bells of
    // every later test.
    bell_busy = 0;
    PluginCommandTest::TearDown();
  }
  // Rings of one bellcode call.
  int32_t rings_of(const std::vector<std::string> &words, call_result *call = nullptr) {
    // bell_rings keeps counting across calls and tests, so only the difference belongs to this
    // call.
    int32_t before = bell_rings;
    call_result made = run(nemboCommandBellcode, words);
    if (call) *call = made;
    return bell_rings - before;
  }
  bell_timing saved{};
};

TEST_F(BellcodeTest, RingsEachGroupOfTheCode) {
  call_result call;
  EXPECT_EQ(rings_of({"bellcode", "3.2", file("bell.wav")}, &call), 5);
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.output, "");
  EXPECT_EQ(fake_host::result, "1");
  EXPECT_EQ(rings_of({"bellcode", "1.1.1.1.9", file("bell.wav")}), 4);  // the fifth number is ignored
  EXPECT_EQ(bell_busy, 0);
}

TEST_F(BellcodeTest, ACodeOfSeparatorsRingsNothingButAnswersOne) {
  EXPECT_EQ(rings_of({"bellcode", "..--", file("bell.wav")}), 0);
  EXPECT_EQ(fake_host::result, "1");
  // An empty code is still a code and answers "1". Leaving the word out altogether prints the
  // syntax instead.
  EXPECT_EQ(rings_of({"bellcode", "", file("bell.wav")}), 0);
  EXPECT_EQ(fake_host::result, "1");
}

TEST_F(BellcodeTest, ABellWhileOneIsSoundingPlaysNothing) {
  // Setting the flag stands in for a bell that is already sounding. The refused call must not
  // clear it, since it did not set it.
  bell_busy = 1;
  EXPECT_EQ(rings_of({"bellcode", "2", file("bell.wav")}), 0);
  EXPECT_EQ(fake_host::result, "1");
  EXPECT_EQ(bell_busy, 1);  // still the first bell's
}

TEST_F(BellcodeTest, AFileThatCannotBeReadRingsNothing) {
  write_text(file("empty.wav"), "");
  // An empty file exists, so there is no "not found" error, yet nothing is rung. The text file
  // further down has contents and does count as a ring.
  EXPECT_EQ(rings_of({"bellcode", "2", file("empty.wav")}), 0);
  EXPECT_EQ(fake_host::result, "1");
  // Not a WAV image: rung without a sound, the answer is the same.
  write_text(file("text.wav"), "not a sound");
  EXPECT_EQ(rings_of({"bellcode", "1", file("text.wav")}), 1);
  EXPECT_EQ(fake_host::result, "1");
}

TEST_F(BellcodeTest, AMissingFileIsAnErrorUnlessNocomplain) {
  call_result call;
  EXPECT_EQ(rings_of({"bellcode", "1", file("gone.wav")}, &call), 0);
  // The same message is both the command's result and its printed output, where "\r\n" is added.
  std::string message = "bellcode: File '" + file("gone.wav") + "' not found";
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(fake_host::result, message);
  EXPECT_EQ(call.output, message + "\r\n");

  call = run(nemboCommandBellcode, {"bellcode", "1", file("gone.wav"), "-nocomplain"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.output, "");
  EXPECT_EQ(fake_host::result, "0");
  // The third word is the file even when it is the option.
  call = run(nemboCommandBellcode, {"bellcode", "1", "-nocomplain"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(fake_host::result, "0");
}

TEST_F(BellcodeTest, WithoutAFileNameRingsDingWavOfTheCurrentFolder) {
  fs::path previous = fs::current_path();
  // Both calls have to run while the test's folder is current. Their counts are kept in variables,
  // and the old folder is restored before those are checked.
  fs::current_path(folder);
  call_result call;
  int32_t missing = rings_of({"bellcode", "1"}, &call);
  EXPECT_EQ(fake_host::result, "bellcode: File 'ding.wav' not found");
  write_text(file("ding.wav"), tiny_wav());
  int32_t rung = rings_of({"bellcode", "2"});
  fs::current_path(previous);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(rung, 2);
  EXPECT_EQ(fake_host::result, "1");
}

TEST_F(BellcodeTest, WithoutACodePrintsTheSyntax) {
  call_result call = run(nemboCommandBellcode, {"bellcode"});
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.output, "bellcode : Syntax is: bellcode \n");
  // Here the result is set to an empty text, unlike get_csidl, which leaves it untouched in the
  // same situation.
  EXPECT_EQ(fake_host::result, "");
}

TEST_F(BellcodeTest, OneRingKeepsTheSystemsPauses) {
  // Puts back the real pauses that SetUp had shortened, so this test takes more than four seconds.
  bell_wait = saved;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rings_of({"bellcode", "1", file("bell.wav")}), 1);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The three pauses add up to 4200 ms. The upper limit allows another 1500 ms for playing the
  // sound and for a slow machine.
  EXPECT_GE(elapsed.count(), 400 + 300 + 3500);
  EXPECT_LT(elapsed.count(), 400 + 300 + 3500 + 1500);
  EXPECT_EQ(fake_host::result, "1");
}

// ---------------------------------------------------------------- the embedded sound

std::string base64_decode(const std::string &text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  // Each character adds six bits, and a byte is taken from the top as soon as eight are waiting.
  // For "TW" the values 19 and 22 make 1238 in 12 bits; 1238 >> 4 is 77, the letter "M", and 4
  // bits stay for the next byte. Characters outside the alphabet, such as "=" and line breaks, are
  // skipped, and bits left at the end are dropped.
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    size_t value = alphabet.find(c);
    if (value == std::string::npos) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return bytes;
}

TEST(BellSoundTest, TheEmbeddedSoundIsATenthOfASecondOfMonoPcm) {
  std::string text = bell_embedded_sound;
  EXPECT_EQ(text.size(), 11832u);
  std::string image = base64_decode(text);
  wav_info info;
  // A failed parse must stop the test here, because the fields checked below would then mean
  // nothing.
  ASSERT_EQ(wav_parse(reinterpret_cast<const unsigned char *>(image.data()), image.size(), &info), WAV_OK);
  EXPECT_EQ(info.format_tag, 1);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sample_rate, 44100u);
  EXPECT_EQ(info.bits_per_sample, 16);
  // 8828 bytes at 2 bytes per sample are 4414 samples, and 4414 / 44100 is about 0.1 seconds.
  EXPECT_EQ(info.data_size, 8828u);
}

}  // namespace
