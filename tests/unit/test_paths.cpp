// Path pieces and the file-system routines: taking paths apart, folder chains,
// moves that never overwrite, reading whole files and lines, temporary files and
// the special folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/paths.h"

namespace {

// Checks the path and file routines by direct calls: the path tests work on text alone, while the
// file tests build what they need in a temporary folder of their own. The routines write into
// buffers of PATH_BUFFER characters or hand back memory that the test frees. Both slashes count as
// separators, and many expected values pin down the edge cases: roots, trailing separators,
// wildcards and results that don't fit. The last test changes an environment variable and puts it
// back.
std::string stripped(const char *path, int32_t n) {
  char buffer[PATH_BUFFER];
  strcpy(buffer, path);
  path_strip_levels(buffer, n);
  return buffer;
}

TEST(PathPieces, StripLevelsCutsTrailingComponentsAndKeepsTheRoot) {
  EXPECT_EQ(stripped("/a/b/c", 1), "/a/b");
  EXPECT_EQ(stripped("/a/b/c", 2), "/a");
  EXPECT_EQ(stripped("/a/b/c", 3), "/");
  EXPECT_EQ(stripped("/a/b/c", 4), "");
  EXPECT_EQ(stripped("a\\b\\c\\ \t", 1), "a\\b");
  EXPECT_EQ(stripped("a/b//", 1), "a");
  EXPECT_EQ(stripped("/", 1), "/");
  EXPECT_EQ(stripped("a/b", 0), "a/b");
}

struct ext_case {
  const char *path;
  const char *ext;
};

class PathExtension : public ::testing::TestWithParam<ext_case> {};

TEST_P(PathExtension, IsTheLastDotOfTheFileName) {
  char out[PATH_BUFFER];
  EXPECT_STREQ(path_get_ext(GetParam().path, out), GetParam().ext) << GetParam().path;
}

// A dot in a folder name doesn't count, with either slash. A bare * as the file name is treated
// like *.* and gives ".*".
INSTANTIATE_TEST_SUITE_P(Cases, PathExtension,
                         ::testing::Values(ext_case{"dir.d\\file", ""}, ext_case{"dir.d/file", ""},
                                           ext_case{"*.*", ".*"}, ext_case{"files/*", ".*"},
                                           ext_case{"a.tar.gz", ".gz"}, ext_case{"a/b.txt", ".txt"},
                                           ext_case{"", ""}));

TEST(PathPieces, DirnameBasenameAndStem) {
  char out[PATH_BUFFER];
  EXPECT_STREQ(path_dirname("/file.txt", out, PATH_LIMIT), "/");
  EXPECT_STREQ(path_dirname("C:\\file.txt", out, PATH_LIMIT), "C:\\");
  EXPECT_STREQ(path_dirname("file.txt", out, PATH_LIMIT), "");
  EXPECT_STREQ(path_dirname("a/b/c.txt", out, PATH_LIMIT), "a/b");
  EXPECT_STREQ(path_dirname("a\\b\\c.txt", out, PATH_LIMIT), "a\\b");
  EXPECT_STREQ(path_dirname("..", out, PATH_LIMIT), "..");
  // The folder part has six characters and the limit is 5: the result is empty, not cut short.
  EXPECT_STREQ(path_dirname("abcdef/g", out, 5), "");
  EXPECT_STREQ(path_dirname_static("x/y//z"), "x/y");

  EXPECT_STREQ(path_basename("a/b\\c.txt", out), "c.txt");
  EXPECT_STREQ(path_basename("plain", out), "plain");
  EXPECT_STREQ(path_basename("..", out), "");
  EXPECT_STREQ(path_basename_static("a/"), "");

  EXPECT_STREQ(path_stem("/x/archive.tar.gz", out), "archive.tar");
  EXPECT_STREQ(path_stem("name", out), "name");
  EXPECT_STREQ(path_stem("dir.d/name", out), "name");
  EXPECT_STREQ(path_stem("dir/", out), "");
  // The only dot is the first character, so the whole name counts as the extension and the stem is
  // empty.
  EXPECT_STREQ(path_stem(".profile", out), "");
}

TEST(PathPieces, AddingSlashesAndExtensions) {
  char path[PATH_BUFFER] = "C:";
  path_add_slash(path, '/');
  // A bare drive gets no slash, since "C:/" would name the root instead of the drive's current
  // folder.
  EXPECT_STREQ(path, "C:");
  strcpy(path, "/tmp");
  path_add_slash(path, '/');
  // The second call finds the slash already there and adds nothing.
  path_add_slash(path, '/');
  EXPECT_STREQ(path, "/tmp/");
  strcpy(path, "name");
  path_add_ext(path, "txt");
  EXPECT_STREQ(path, "name.txt");
  path_add_ext(path, ".bak");
  EXPECT_STREQ(path, "name.txt.bak");
  // The dot and three letters would make PATH_LIMIT + 2 characters, so the result is cut to
  // exactly PATH_LIMIT.
  std::string long_name(PATH_LIMIT - 2, 'x');
  strcpy(path, long_name.c_str());
  path_add_ext(path, "abc");
  EXPECT_EQ(strlen(path), static_cast<size_t>(PATH_LIMIT));
  EXPECT_EQ(path_is_root("/"), 1);
  EXPECT_EQ(path_is_root("\\"), 1);
  EXPECT_EQ(path_is_root("/a"), 0);
  EXPECT_EQ(has_wildcards("a?.c"), 1);
  EXPECT_EQ(has_wildcards("abc"), 0);
}

// A fresh folder under /tmp for each test, removed afterwards.
struct FilesFixture : ::testing::Test {
  std::string root;
  void SetUp() override {
    // Must be a writable array, because mkdtemp puts the name it chose in place of the X
    // characters.
    char templ[] = "/tmp/paths_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf " + root).c_str()), 0); }
  std::string at(const std::string &name) const { return root + "/" + name; }
  void write(const std::string &name, const std::string &text) const {
    // The last argument 1 replaces the file, and 0 appends to it. A failed assertion here leaves
    // only this helper, so the calling test still runs on.
    ASSERT_EQ(write_file_data(at(name).c_str(), text.data(), text.size(), 1), 1);
  }
};

TEST_F(FilesFixture, QueriesSeeFilesFoldersAndPatterns) {
  write("a.txt", "hello");
  EXPECT_EQ(file_exists(at("a.txt").c_str()), 1);
  EXPECT_EQ(file_exists(at("*.txt").c_str()), 1);
  EXPECT_EQ(file_exists(at("*.none").c_str()), 0);
  EXPECT_EQ(file_size64(at("a.txt").c_str()), 5);
  // Of the size routines only file_size_find accepts a pattern; this one gives 0 for it.
  EXPECT_EQ(file_size64(at("*.txt").c_str()), 0);
  EXPECT_EQ(file_size_find(at("*.txt").c_str()), 5u);
  EXPECT_EQ(file_size_stream(at("a.txt").c_str()), 5);
  EXPECT_EQ(is_directory(root.c_str()), 1);
  EXPECT_EQ(is_directory((root + "/").c_str()), 1);
  EXPECT_EQ(is_directory(at("a.txt").c_str()), 0);
  EXPECT_EQ(is_directory("/"), 1);
  EXPECT_EQ(dir_exists((root + "\\").c_str()), 1);
  EXPECT_EQ(dir_exists_no_wildcards((root + "*").c_str()), 0);
  // Neither folder exists, yet a size is still given for the path.
  EXPECT_GT(disk_total_bytes(at("missing/deeper").c_str()), 0);
  EXPECT_EQ(disk_free_bytes(""), 0);
  char full[PATH_BUFFER];
  // The folder x was never created, so the ".." is resolved even though x doesn't exist.
  ASSERT_EQ(full_path((root + "/x/../a.txt").c_str(), full), 1);
  EXPECT_EQ(std::string(full), at("a.txt"));
}

// The return value is the number of folders made: three for the new chain with mixed slashes, then
// 0 when it is all there.
TEST_F(FilesFixture, MakeDirsCountsCreatedLevels) {
  EXPECT_EQ(make_dirs(at("one\\two/three").c_str()), 3);
  EXPECT_EQ(dir_exists(at("one/two/three").c_str()), 1);
  EXPECT_EQ(make_dirs(at("one/two/three").c_str()), 0);
  EXPECT_EQ(make_dirs(""), 0);
}

TEST_F(FilesFixture, MoveGoesIntoFoldersAndNeverOverwrites) {
  write("a.txt", "A");
  write("b.txt", "B");
  ASSERT_EQ(make_dirs(at("sub").c_str()), 1);
  // With a last argument of 0 an existing target gives -2; with 1 the answer is 0. The target's
  // text is read back afterwards to show that it is still B.
  EXPECT_EQ(move_or_rename_file(at("a.txt").c_str(), at("b.txt").c_str(), 0), -2);
  EXPECT_EQ(move_or_rename_file(at("a.txt").c_str(), at("b.txt").c_str(), 1), 0);
  char *data = nullptr;
  EXPECT_EQ(read_file_data(at("b.txt").c_str(), &data, 0, "rb", 0), 1);
  EXPECT_STREQ(data, "B");
  free_and_null(&data);
  // A folder as the target takes the file under its old name. That uses up the source, so the next
  // move finds nothing and gives -1.
  EXPECT_EQ(move_or_rename_file(at("a.txt").c_str(), at("sub").c_str(), 0), 1);
  EXPECT_EQ(file_exists(at("sub/a.txt").c_str()), 1);
  EXPECT_EQ(move_or_rename_file(at("a.txt").c_str(), at("c.txt").c_str(), 0), -1);
}

TEST_F(FilesFixture, ReadFileDataCapsAndAppends) {
  write("d.bin", "abcdef");
  EXPECT_EQ(write_file_data(at("d.bin").c_str(), "gh", 2, 0), 1);
  char *data = nullptr;
  // The third argument caps the bytes read, and 0 reads them all: six written plus two appended
  // make 8. The data ends in a null character and belongs to the caller, who frees it before using
  // the slot again.
  EXPECT_EQ(read_file_data(at("d.bin").c_str(), &data, 3, "rb", 0), 3);
  EXPECT_STREQ(data, "abc");
  free_and_null(&data);
  EXPECT_EQ(read_file_data(at("d.bin").c_str(), &data, 0, "rb", 0), 8);
  EXPECT_STREQ(data, "abcdefgh");
  free_and_null(&data);
  write("empty", "");
  // An empty file gives no buffer at all, so the count has to be checked before the data is used.
  EXPECT_EQ(read_file_data(at("empty").c_str(), &data, 0, "rb", 0), 0);
  EXPECT_EQ(data, nullptr);
  // An invalid mode makes the open fail: nothing is left in the slot.
  EXPECT_EQ(read_file_data(at("d.bin").c_str(), &data, 0, "q", 0), 0);
  EXPECT_EQ(data, nullptr);
}

TEST_F(FilesFixture, ReadFileLinesSkipsPrefixAndKeepsTheLastEmptyLine) {
  write("l.txt", "# note\r\nfirst\r\n\r\n#x\nsecond\n");
  char **lines = nullptr;
  int32_t error = -1;
  // The # lines are skipped and, with the flag at 0, so are the empty ones, which leaves two of
  // the lines. Both CR LF and bare newlines are removed.
  int32_t count = read_file_lines(at("l.txt").c_str(), &lines, &error, "rb", "#", 0, 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(lines[0], "first");
  EXPECT_STREQ(lines[1], "second");
  free_string_array(&lines, count);

  write("two.txt", "a\nb\n");
  // With the flag at 1 the empty piece after the last newline counts too, so "a\nb\n" gives three
  // lines.
  count = read_file_lines(at("two.txt").c_str(), &lines, &error, "rb", nullptr, 1, 0);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(lines[2], "");
  free_string_array(&lines, count);

  EXPECT_EQ(read_file_lines(at("none").c_str(), &lines, &error, "rb", nullptr, 0, 0), 0);
  // A missing file reports 2, while an empty path reports 1.
  EXPECT_EQ(error, 2);
  EXPECT_EQ(read_file_lines("", &lines, &error, "rb", nullptr, 0, 0), 0);
  EXPECT_EQ(error, 1);
}

TEST_F(FilesFixture, TempNamesAreCreatedInTheirFolder) {
  // The folder doesn't exist yet and is created because of the 1; with 0 a missing folder gives
  // null. The name has 8 characters plus 4 for the extension with its dot.
  const char *name = make_temp_name((root + "/new").c_str(), "tmp", 8, 1, 4);
  ASSERT_NE(name, nullptr);
  std::string made = name;
  EXPECT_EQ(made.rfind(root + "/new/", 0), 0u) << made;
  EXPECT_EQ(made.size(), (root + "/new/").size() + 8 + 4);
  EXPECT_EQ(file_exists(made.c_str()), 1);
  EXPECT_EQ(make_temp_name((root + "/missing").c_str(), "tmp", 8, 0, 4), nullptr);
  EXPECT_EQ(make_temp_name("\\\\server\\share", "tmp", 8, 1, 4), nullptr);
  // A length of 300 is refused outright, not shortened.
  EXPECT_EQ(make_temp_name((root + "/x").c_str(), "", 300, 1, 4), nullptr);
}

TEST_F(FilesFixture, ShortcutsResolveThroughLinks) {
  write("target.txt", "t");
  // The upper-case ending shows that the shortcut check ignores case.
  ASSERT_EQ(symlink(at("target.txt").c_str(), at("go.LNK").c_str()), 0);
  char out[PATH_BUFFER] = "untouched";
  EXPECT_EQ(resolve_if_shortcut(at("go.LNK").c_str(), out, PATH_LIMIT), 1);
  EXPECT_EQ(std::string(out), at("target.txt"));
  strcpy(out, "untouched");
  EXPECT_EQ(resolve_if_shortcut(at("target.txt").c_str(), out, PATH_LIMIT), 0);
  EXPECT_STREQ(out, "untouched");
  // The target doesn't fit in 3 characters, so the call reports failure.
  EXPECT_EQ(resolve_if_shortcut(at("go.LNK").c_str(), out, 3), 0);
}

TEST(SpecialFolders, ComeFromTheXdgVariables) {
  // Copied into a string because the setenv below can invalidate the pointer from getenv. A
  // variable that was set but empty ends up unset afterwards.
  std::string saved_data = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  char *local = shell_folder_path(0x001c);
  ASSERT_NE(local, nullptr);
  EXPECT_STREQ(local, "/tmp/xdg-data");
  free(local);
  // The same folder number with the top bit set gives the same path. The cast is needed because
  // 0x801c is too large for a signed 16-bit value.
  char *with_flag = shell_folder_path(static_cast<int16_t>(0x801c));
  ASSERT_NE(with_flag, nullptr);
  EXPECT_STREQ(with_flag, "/tmp/xdg-data");
  free(with_flag);
  EXPECT_EQ(shell_folder_path(0x0024), nullptr);  // the Windows folder has no counterpart
  if (saved_data.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
}

}  // namespace
