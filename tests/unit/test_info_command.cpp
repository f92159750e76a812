// Routines of the info area that scripts cannot reach directly: the file
// command's existence test, is_empty on stack and dictionary variables, the
// version and GUID texts, and the machine's memory figures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/language/introspection.h"
#include "commands/system/info_command.h"
#include "incw/hash_table.h"
#include "incw/stack.h"
#include "incw/system_services.h"
#include "platform/machine.h"
#include "interp/variables.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Most tests here drive an interpreter that their fixture opens before the test and closes after
// it: some pass C words or variables straight to the routines, others evaluate a script and
// compare result(). That text belongs to the last call, so it is read before the next one. The
// version, GUID and memory tests need no interpreter, and the first two free the texts they are
// handed.
struct DirExistsFixture : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
  // Runs the test on a writable copy of the path; answers the result and leaves
  // the path as the routine left it.
  std::string run(std::string &path) {
    char word[] = "file";
    char *words[3] = {word, path.data(), nullptr};
    int status = vexaDirExists(&interp, 2, words);
    // The routine cuts the path by writing a terminator into the string's own storage, which
    // leaves size() unchanged. Resizing to strlen makes later comparisons see the cut: "/tmp/"
    // goes from 5 characters to 4.
    path.resize(strlen(path.c_str()));
    // A failing status becomes a text such as "status 6", which can match neither "1" nor "0", so
    // the caller's comparison fails and shows the code.
    return status == VEXA_OK ? result() : "status " + std::to_string(status);
  }
};

TEST_F(DirExistsFixture, FindsFilesAndFoldersAndStripsTrailingSeparatorsInPlace) {
  struct Case {
    const char *path;
    const char *answer;
    const char *left;
  };
  // The second path is /tmp// followed by one backslash, so both kinds of separator are stripped.
  // A root keeps one slash instead of becoming empty, and the last case shows that stripping
  // happens even when nothing exists there.
  const Case cases[] = {
      {"/tmp/", "1", "/tmp"},   {"/tmp//\\", "1", "/tmp"}, {"/", "1", "/"},
      {"//", "1", "/"},         {"/etc/passwd", "1", "/etc/passwd"},
      {"/nonexistent/x/", "0", "/nonexistent/x"},
  };
  for (const Case &c : cases) {
    // Each case gets its own copy because run() shortens it; c.path stays whole for the failure
    // message.
    std::string path = c.path;
    EXPECT_EQ(run(path), c.answer) << c.path;
    EXPECT_EQ(path, c.left) << c.path;
  }
}

TEST_F(DirExistsFixture, NeedsExactlyTheCommandWordAndThePath) {
  char word[] = "file";
  char *words[2] = {word, nullptr};
  EXPECT_EQ(vexaDirExists(&interp, 1, words), 6);
}

struct IsEmptyFixture : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

TEST_F(IsEmptyFixture, StackAndDictionaryVariablesAreEmptyByTheirContents) {
  ASSERT_EQ(set_var(&interp, "s", "<stack>", nullptr), 0);
  vexaVar *s = vexaGetVar(&interp, "s", -1);
  // The variable starts as plain text and is turned into a stack by hand while its stack pointer
  // is still unset. Its text "<stack>" is not empty, so the answer "1" must come from the type and
  // contents.
  s->type = VAR_STACK;
  EXPECT_EQ(eval("is_empty s"), VEXA_OK);
  EXPECT_EQ(result(), "1");  // no Stack at all
  s->stack = new Stack(4, 1);  // the variable owns it from here
  EXPECT_EQ(eval("is_empty s"), VEXA_OK);
  EXPECT_EQ(result(), "1");
  s->stack->pushstr("x");
  EXPECT_EQ(eval("is_empty s"), VEXA_OK);
  EXPECT_EQ(result(), "0");

  ASSERT_EQ(set_var(&interp, "d", "<dict>", nullptr), 0);
  vexaVar *d = vexaGetVar(&interp, "d", -1);
  // Table and type are handed over in one call here, and no delete follows in the test.
  vexaSetVarTable(d, vexaNewTable(100), VAR_DICTIONARY);
  EXPECT_EQ(eval("is_empty d"), VEXA_OK);
  EXPECT_EQ(result(), "1");  // a value text, but no entries
  d->table->set("k", "v", 0);
  EXPECT_EQ(eval("is_empty d"), VEXA_OK);
  EXPECT_EQ(result(), "0");
}

TEST(WindowsVersionText, ListAndPlainFormsCarryTheSameParts) {
  char *plain = windows_version_text(0, 0, 0);
  char *list = windows_version_text(1, 0, 0);
  char *numbers = windows_version_text(0, 1, 0);
  char *true_numbers = windows_version_text(0, 1, 1);
  // The checks below build std::string from these pointers, which is undefined for null, so the
  // test stops here if one is missing.
  ASSERT_TRUE(plain && list && numbers && true_numbers);
  std::string name = os_version_name();
  std::string build = "." + std::to_string(os_build_number());
  std::string bits = sizeof(void *) == 8 ? "64" : "32";
  // With name N, numbers 1.2, build 3 and 8-byte pointers, the plain form is "N [1.2.3] 64 bit"
  // and the list form "{N} 1.2.3 64". The braces keep a name with spaces as one list element.
  EXPECT_EQ(std::string(plain), name + " [" + numbers + build + "] " + bits + " bit");
  EXPECT_EQ(std::string(list), "{" + name + "} " + numbers + build + " " + bits);
  EXPECT_STREQ(numbers, os_version_text());
  EXPECT_STREQ(true_numbers, numbers);
  free(plain);
  free(list);
  free(numbers);
  free(true_numbers);
}

TEST(GuidText, IsThirtySixUpperCaseHexCharactersInFiveGroupsAndFresh) {
  char *first = guid_text();
  char *second = guid_text();
  ASSERT_TRUE(first && second);
  std::string text = first;
  // Groups of 8, 4, 4, 4 and 12 digits plus four dashes make 36, which puts the dashes at 8, 13,
  // 18 and 23. The loop relies on this length.
  ASSERT_EQ(text.size(), 36u);
  for (size_t k = 0; k < text.size(); ++k) {
    if (k == 8 || k == 13 || k == 18 || k == 23) {
      EXPECT_EQ(text[k], '-') << text;
    } else {
      // isxdigit accepts both cases, so islower is needed to refuse a to f. The casts matter
      // because these functions are undefined for negative char values.
      EXPECT_TRUE(isxdigit(static_cast<unsigned char>(text[k])) && !islower(static_cast<unsigned char>(text[k])))
          << text;
    }
  }
  // Also fails if both calls answered from one shared buffer, as the second text would then have
  // replaced the first.
  EXPECT_STRNE(first, second);
  free(first);
  free(second);
}

TEST(MachineMemory, FiguresAreConsistent) {
  machine_memory memory;
  ASSERT_TRUE(machine_memory_status(&memory));
  EXPECT_GT(memory.total_physical, 0u);
  EXPECT_LE(memory.available_physical, memory.total_physical);
  EXPECT_GE(memory.total_paging, memory.total_physical);
  EXPECT_LE(memory.available_paging, memory.total_paging);
  EXPECT_GT(memory.total_virtual, 0u);
  // Strictly less, because the running test already occupies part of its address space.
  EXPECT_LT(memory.available_virtual, memory.total_virtual);
  EXPECT_FALSE(machine_memory_status(nullptr));
}

struct HostnameFixture : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

TEST_F(HostnameFixture, AnswersTheKernelsHostName) {
  std::string kernel_name;
  if (FILE *file = fopen("/proc/sys/kernel/hostname", "r")) {
    char line[256] = "";
    if (fgets(line, sizeof line, file)) kernel_name = line;
    fclose(file);
  }
  while (!kernel_name.empty() && kernel_name.back() == '\n') kernel_name.pop_back();
  // Stops the test when the kernel's file could not be read, so that the answers are not compared
  // with an empty name.
  ASSERT_FALSE(kernel_name.empty());
  ASSERT_EQ(eval("hostname"), VEXA_OK);
  EXPECT_EQ(result(), kernel_name);
  ASSERT_EQ(eval("info hostname 3"), VEXA_OK);
  EXPECT_EQ(result(), kernel_name);
  // A buffer too small for the name gets its beginning, terminated.
  char small[3] = {'x', 'x', 'x'};
  // Three bytes hold two characters and the terminator, so "alpha" would give "al". The array is
  // prefilled with x, so the terminator has to come from the routine.
  machine_host_name(small, sizeof small);
  EXPECT_EQ(std::string(small), kernel_name.substr(0, 2));
}

}  // namespace
