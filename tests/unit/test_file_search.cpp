// The folder search behind the file commands: which names a pattern finds, in
// what order, and the attributes each entry carries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "incw/file_search.h"

namespace {

// Searches a real temporary folder that is built anew for each test and removed afterwards. SetUp
// makes five files and one subfolder, names() runs a pattern below that folder and keeps only the
// entry names, and the tests compare names, order, attributes and sizes. A file added to SetUp
// must be added to TearDown too, because rmdir removes only an empty folder.
class FileSearch : public ::testing::Test {
 protected:
  std::string folder;
  void SetUp() override {
    char name[] = "/tmp/file_search_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    for (const char *file : {"b.txt", "a.txt", "noext", ".hidden", "c.log"}) touch(file);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    // Read permission for the owner alone is what gives c.log its read-only attribute. It comes
    // after touch has written the file, and unlink still works, as that needs write permission on
    // the folder.
    chmod((folder + "/c.log").c_str(), 0400);
  }
  void TearDown() override {
    for (const char *file : {"b.txt", "a.txt", "noext", ".hidden", "c.log"}) unlink((folder + "/" + file).c_str());
    rmdir((folder + "/sub").c_str());
    rmdir(folder.c_str());
  }
  void touch(const char *name) {
    FILE *f = fopen((folder + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("data", f);
    fclose(f);
  }
  std::vector<std::string> names(const std::string &pattern) {
    std::vector<fs_dir_entry> found;
    find_entries((folder + pattern).c_str(), &found);
    std::vector<std::string> list;
    for (const fs_dir_entry &entry : found) list.push_back(entry.name);
    return list;
  }
};

using names_list = std::vector<std::string>;

TEST_F(FileSearch, StarAndStarDotStarFindEveryNameSorted) {
  names_list every{".", "..", ".hidden", "a.txt", "b.txt", "c.log", "noext", "sub"};
  EXPECT_EQ(names("/*"), every);
  EXPECT_EQ(names("/*.*"), every);
  EXPECT_EQ(names("\\*.*"), every);  // a backslash separates too
}

TEST_F(FileSearch, OtherPatternsMatchWholeNamesAndPlainNamesFindOneEntry) {
  EXPECT_EQ(names("/*.txt"), (names_list{"a.txt", "b.txt"}));
  // The ? takes one character and the dot must follow: ".." fits with nothing left for the star,
  // "." is too short, and ".hidden" has an h where the dot should be.
  EXPECT_EQ(names("/?.*"), (names_list{"..", "a.txt", "b.txt", "c.log"}));
  EXPECT_EQ(names("/noext"), (names_list{"noext"}));
  EXPECT_EQ(names("/sub/"), (names_list{}));
  EXPECT_EQ(names("/none*"), (names_list{}));
  EXPECT_EQ(names("/missing"), (names_list{}));
}

TEST_F(FileSearch, EntriesCarryAttributesAndSizes) {
  std::vector<fs_dir_entry> found;
  // Five files, sub, "." and ".." make eight.
  ASSERT_EQ(find_entries((folder + "/*").c_str(), &found), 8);
  auto entry = [&](const char *name) {
    for (const fs_dir_entry &e : found)
      if (std::string(e.name) == name) return e;
    return fs_dir_entry{};
  };
  EXPECT_EQ(entry("a.txt").attributes, FS_ATTR_ARCHIVE);
  EXPECT_EQ(entry("a.txt").size, 4);
  EXPECT_EQ(entry(".hidden").attributes, FS_ATTR_ARCHIVE | FS_ATTR_HIDDEN);
  EXPECT_EQ(entry("sub").attributes, FS_ATTR_DIRECTORY);
  EXPECT_EQ(entry("sub").size, 0);
  EXPECT_EQ(entry("..").attributes & FS_ATTR_HIDDEN, 0u);
  EXPECT_EQ(entry("c.log").attributes, FS_ATTR_ARCHIVE | FS_ATTR_READONLY);
}

}  // namespace
