// File commands whose results a script cannot show whole: bytes read into a
// variable with their NUL bytes, and shortcut targets (here symbolic links).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interp/variables.h"
#include "interp_fixture.h"

namespace {

// Runs file commands through a live interpreter on files in a temporary folder, and checks raw
// bytes as well as result texts. Each test writes its own input, evaluates script text through fx,
// then looks at the status, the result or the variable itself. The interpreter is closed before
// the files are removed. A file that a test creates must be in TearDown's list, or rmdir leaves
// the folder behind.
class FileCommands : public ::testing::Test {
 protected:
  InterpFixture fx;
  std::string folder;
  void SetUp() override {
    char name[] = "/tmp/file_commands_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    fx.open();
  }
  void TearDown() override {
    fx.close();
    // A test need not create all of these: unlink fails on an absent name and its answer is
    // ignored.
    for (const char *file : {"zeros.bin", "target.txt", "link.lnk", "copy.bin"}) unlink((folder + "/" + file).c_str());
    rmdir(folder.c_str());
  }
};

TEST_F(FileCommands, ReadfileKeepsNulBytesInTheVariableAndTheResult) {
  const char bytes[] = {'a', 0, 'b', 0, 0, 'c'};
  FILE *f = fopen((folder + "/zeros.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes, 1, sizeof bytes, f);
  fclose(f);
  ASSERT_EQ(fx.eval("readfile " + folder + "/zeros.bin data"), 0);
  EXPECT_EQ(fx.result(), "6");
  vexaVar *var = vexaGetVar(&fx.interp, "data", -1);
  ASSERT_NE(var, nullptr);
  // A length taken as text would stop at the first NUL and give 1.
  EXPECT_EQ(var->size, 6);
  EXPECT_EQ(memcmp(var->val, bytes, sizeof bytes), 0);
  ASSERT_EQ(fx.eval("readfile " + folder + "/zeros.bin"), 0);
  EXPECT_EQ(fx.interp.result_len, 6);
  ASSERT_EQ(fx.eval("readfile " + folder + "/zeros.bin part -max 3"), 0);
  EXPECT_EQ(fx.result(), "3");
}

TEST_F(FileCommands, BytesReadIntoAVariableReachEveryByteReaderUntilTextReplacesThem) {
  const char bytes[] = {'a', 'b', 0, 0, 'c', 'd'};
  FILE *f = fopen((folder + "/zeros.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes, 1, sizeof bytes, f);
  fclose(f);
  // Read into a plain variable and, through upvar, into the caller's one.
  ASSERT_EQ(fx.eval("readfile " + folder + "/zeros.bin v"), 0);
  ASSERT_EQ(fx.eval("proc into {name} {upvar $name w; readfile " + folder + "/zeros.bin w}; into via"), 0);
  for (const char *name : {"v", "via"}) {
    ASSERT_EQ(fx.eval(std::string("list [binary length ") + name + "] [binary tohex " + name + " -var] [md5 " + name +
                      " -var] [binary base64 " + name + " -var]"),
              0)
        << name;
    // The six bytes are 61 62 00 00 63 64 in hex. A reader that stopped at the first NUL would
    // count, digest and encode only "ab".
    EXPECT_EQ(fx.result(), "6 616200006364 e807d3c46b8ba82a2383adea3c865613 YWIAAGNk") << name;
    ASSERT_EQ(fx.eval(std::string("set ") + name + " abc; list [binary length " + name + "] [md5 " + name +
                      " -var] [catch {binary tohex " + name + " -var}]"),
              0)
        << name;
    // Setting text must drop the old bytes: the length falls from 6 to 3, the digest is that of
    // "abc", and catch answers 1 because tohex with -var now fails.
    EXPECT_EQ(fx.result(), "3 900150983cd24fb0d6963f7d28e17f72 1") << name;
  }
}

TEST_F(FileCommands, LinkToPathAnswersTheTargetOfALinkNamedAsAShortcut) {
  std::string target = folder + "/target.txt";
  FILE *f = fopen(target.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(symlink(target.c_str(), (folder + "/link.lnk").c_str()), 0);
  ASSERT_EQ(fx.eval("link_to_path " + folder + "/link.lnk"), 0);
  EXPECT_EQ(fx.result(), target);
  ASSERT_EQ(fx.eval("file type " + folder + "/link.lnk"), 0);
  EXPECT_EQ(fx.result(), "link");
  EXPECT_EQ(fx.eval("link_to_path " + target), 1);  // no shortcut: status 1, no message
  EXPECT_EQ(fx.output.find("link_to_path"), std::string::npos);
}

}  // namespace
