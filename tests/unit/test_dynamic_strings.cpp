// Dynamic strings, string arrays, bounded copies, case-blind compares and the
// UTF-16 converter of the foundation library.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "incw/dynamic_strings.h"

namespace {

// Owns a string array for the length of a test.
struct ArrayFixture {
    // Null with a count of 0 is the empty array. The array does not carry its own length, so the
    // two must be changed together.
    char** items = nullptr;
    int32_t count = 0;
    ~ArrayFixture() { free_string_array(&items, count); }
    // The address of text serves as a source array of one item. The final 0 sets no maximum, and
    // the returned value is the new count.
    void add(const char* text) { count = append_string_array(&items, count, &text, 1, 0); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // Null items are legal in these arrays, and std::string cannot be built from null, so they
        // are shown as "<null>".
        for (int32_t i = 0; i < count; i++) out.push_back(items[i] ? items[i] : "<null>");
        return out;
    }
};

using Texts = std::vector<std::string>;

}  // namespace

TEST(BoundedCopy, StrcpyNCopiesAtMostNAndTerminates) {
    char buf[8];
    // The filler makes a write past the terminator visible.
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(strcpy_n(buf, "abcdef", 3), buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'z');  // exactly n + 1 bytes written
    EXPECT_STREQ(strcpy_n(buf, "ab", 5), "ab");
    EXPECT_STREQ(strcpy_n(buf, "abc", 0), "");
    strcpy(buf, "keep");
    // A negative count acts like 0 and empties the buffer, while a null source, tried next, leaves
    // "keep" alone.
    EXPECT_STREQ(strcpy_n(buf, "xyz", -1), "");
    strcpy(buf, "keep");
    EXPECT_EQ(strcpy_n(buf, nullptr, 3), buf);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(strcpy_n(nullptr, "abc", 3), nullptr);
}

TEST(BoundedCopy, StrcatNReturnsNewEndOrStartForNullSource) {
    char buf[16] = "abc";
    char* end = strcat_n(buf, "def", 10);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(end, buf + 6);
    EXPECT_EQ(*end, '\0');
    // Two of the five characters are taken, so the end moves from 6 to 8.
    end = strcat_n(buf, "ghijk", 2);
    EXPECT_STREQ(buf, "abcdefgh");
    EXPECT_EQ(end, buf + 8);
    EXPECT_EQ(strcat_n(buf, "xyz", 0), buf + 8);
    EXPECT_STREQ(buf, "abcdefgh");
    // With a null source the start comes back, not the end; a caller that chains appends through
    // the returned pointer would overwrite its text.
    EXPECT_EQ(strcat_n(buf, nullptr, 3), buf);
    EXPECT_EQ(strcat_n(nullptr, "abc", 3), nullptr);
}

TEST(SwapInt32, ExchangesValues) {
    int32_t a = -5, b = 70000;
    swap_int32(&a, &b);
    EXPECT_EQ(a, 70000);
    EXPECT_EQ(b, -5);
}

TEST(Makestr, FillsLengthCharactersAndZeroLengthCountsAsOne) {
    char* s = nullptr;
    EXPECT_EQ(makestr(&s, 4, '#'), s);
    EXPECT_STREQ(s, "####");
    // The slot must be null again before the next makestr, which ends the process when it finds a
    // slot in use.
    free_and_null(&s);
    makestr(&s, 0, 'x');
    EXPECT_STREQ(s, "x");
    free_and_null(&s);
    // 0x141 cut to its low 8 bits is 0x41, the letter A.
    makestr(&s, 2, 0x141);  // only the low 8 bits fill
    EXPECT_STREQ(s, "AA");
    free_and_null(&s);
}

// Runs fn in a child whose stdout is a pipe; answers the exit code (-1 when the
// child did not exit normally) and everything the child wrote to stdout.
template <typename Fn>
static std::pair<int, std::string> run_capturing_stdout(Fn fn) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    // Text still buffered at the fork would exist in both processes, and the child would flush its
    // copy into the pipe.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        fn();
        _exit(99);  // fn was expected not to return
    }
    // The parent has to give up its own write end, or read would not see the end of the output
    // when the child exits.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    // Waiting comes after reading: a child that fills the pipe blocks until it is drained, and
    // would not exit if the parent waited first.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Makestr, NonEmptySlotPrintsMessageAndEndsWithCodeZero) {
    auto [code, out] = run_capturing_stdout([] {
        // The slot points at a local array and not at heap memory, which is enough because makestr
        // exits before it would replace the text.
        char text[] = "busy";
        char* slot = text;
        makestr(&slot, 3, 'a');
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "makestr in != NULL");
}

TEST(FatalExit, PrintsMessageAsTextFlushesAndExitsWithCode) {
    auto [code, out] = run_capturing_stdout([] {
        // Without a line end this text can stay in the stdio buffer; it reaches the parent only if
        // the exit path flushes it.
        printf("before ");
        fatal_exit("100% %s %d", 0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "before 100% %s %d");
    auto [code3, out3] = run_capturing_stdout([] { fatal_exit(nullptr, 3); });
    EXPECT_EQ(code3, 3);
    EXPECT_EQ(out3, "");
}

TEST(FatalExitDeathTest, EndsWithTheGivenExitCode) {
    EXPECT_EXIT(fatal_exit(nullptr, 0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(fatal_exit("", 5), testing::ExitedWithCode(5), "");
}

TEST(AppendDynamic, BoundedThenWholeAppend) {
    char* s = nullptr;
    // A positive third argument limits the characters taken; 0 and negative values, used below,
    // take the whole text.
    EXPECT_STREQ(append_dynamic(&s, "hello", 3), "hel");
    EXPECT_STREQ(append_dynamic(&s, "lo", 0), "hello");
    EXPECT_STREQ(append_dynamic(&s, "!!!", -2), "hello!!!");
    EXPECT_EQ(append_dynamic(&s, nullptr, 0), s);
    EXPECT_STREQ(s, "hello!!!");
    free_and_null(&s);
}

TEST(AppendDynamic, EmptyTextMakesEmptyStringButNullTextKeepsNull) {
    char* s = nullptr;
    EXPECT_EQ(append_dynamic(&s, nullptr, 0), nullptr);
    EXPECT_EQ(s, nullptr);
    // Empty text does allocate: the slot then holds "", which is different from the null left by a
    // null text.
    ASSERT_NE(append_dynamic(&s, "", 0), nullptr);
    EXPECT_STREQ(s, "");
    free_and_null(&s);
    EXPECT_EQ(append_dynamic(nullptr, "x", 0), nullptr);
}

TEST(AppendDynamic, AppendingOwnTextSurvivesReallocation) {
    char* s = nullptr;
    append_dynamic(&s, "abcd", 0);
    // Source and destination are the same block, which may move as it grows. Six doublings of 4
    // characters give 4 * 64 = 256, so the last "abcd" starts at 252.
    for (int i = 0; i < 6; i++) append_dynamic(&s, s, 0);
    EXPECT_EQ(strlen(s), 4u * 64u);
    EXPECT_EQ(strncmp(s + 252, "abcd", 4), 0);
    // A source inside the block must survive as well: the two characters from index 1, "bc", land
    // at 256.
    append_dynamic(&s, s + 1, 2);
    EXPECT_STREQ(s + 256, "bc");
    free_and_null(&s);
}

TEST(AppendCharDynamic, GrowsNullAndExistingSlots) {
    char* s = nullptr;
    EXPECT_STREQ(append_char_dynamic(&s, 'a'), "a");
    EXPECT_STREQ(append_char_dynamic(&s, 'b'), "ab");
    free_and_null(&s);
    EXPECT_EQ(append_char_dynamic(nullptr, 'a'), nullptr);
}

TEST(FreeAndNull, ReleasesAndClearsSlot) {
    char* s = strdup("x");
    EXPECT_EQ(free_and_null(&s), nullptr);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(free_and_null(&s), nullptr);
    EXPECT_EQ(free_and_null(nullptr), nullptr);
}

TEST(AllocStringArray, ItemsAreEmptyTextsWithRoomOrNull) {
    char** a = nullptr;
    ASSERT_NE(alloc_string_array(&a, 3, 10), nullptr);
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(a[i], nullptr);
        EXPECT_STREQ(a[i], "");
        // Ten characters and the terminator need 11 bytes, so the size given to alloc_string_array
        // does not count the terminator.
        strcpy_n(a[i], "0123456789", 10);  // room for 10 characters
        EXPECT_STREQ(a[i], "0123456789");
    }
    free_string_array(&a, 3);
    // A size of 0 makes the slots but no texts, so each item is null and not "".
    ASSERT_NE(alloc_string_array(&a, 2, 0), nullptr);
    EXPECT_EQ(a[0], nullptr);
    EXPECT_EQ(a[1], nullptr);
    free_string_array(&a, 2);
    EXPECT_EQ(alloc_string_array(&a, 0, 10), nullptr);
    EXPECT_EQ(a, nullptr);
}

TEST(AppendStringArray, AppendsCopiesAndNullItems) {
    ArrayFixture f;
    char source[] = "one";
    f.add(source);
    source[0] = 'X';  // the array holds its own copy
    f.add(nullptr);
    f.add("three");
    EXPECT_EQ(f.texts(), (Texts{"one", "<null>", "three"}));
}

TEST(AppendStringArray, SeveralItemsRespectMaximum) {
    ArrayFixture f;
    const char* items[] = {"a", "b", "c", "d"};
    f.count = append_string_array(&f.items, f.count, items, 4, 3);
    EXPECT_EQ(f.texts(), (Texts{"a", "b", "c"}));
    // A maximum below the present count shortens the array: "c" is dropped and nothing is added.
    f.count = append_string_array(&f.items, f.count, items, 2, 2);  // cut below the count
    EXPECT_EQ(f.texts(), (Texts{"a", "b"}));
    EXPECT_EQ(append_string_array(&f.items, f.count, items, 1, -1), 2);
    EXPECT_EQ(append_string_array(&f.items, f.count, items, 0, 0), 2);
    // Without a slot the answer is 0, whatever count was passed in.
    EXPECT_EQ(append_string_array(nullptr, 5, items, 1, 0), 0);
}

TEST(AppendStringArray, NullItemsAddEmptySlotsAfterCopies) {
    ArrayFixture f;
    f.add("a");
    f.add("b");
    // Only the address is kept for the comparison. Item pointers taken before such an append must
    // not be used after it.
    char* old_first = f.items[0];
    f.count = append_string_array(&f.items, f.count, nullptr, 2, 0);
    EXPECT_EQ(f.texts(), (Texts{"a", "b", "<null>", "<null>"}));
    EXPECT_NE(f.items[0], old_first);  // the old items were duplicated then released
    char** none = nullptr;
    // Empty slots are added only to an existing array; a null one stays null with count 0.
    EXPECT_EQ(append_string_array(&none, 0, nullptr, 2, 0), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(RemoveStringArrayItem, MovesLastItemIntoTheHole) {
    ArrayFixture f;
    for (const char* t : {"a", "b", "c"}) f.add(t);
    // The order is not kept: "c", the last item, takes the place of "a" at index 0. Code that
    // removes while walking the array must look at the same index again.
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, "a", 0), 2);
    EXPECT_EQ(f.count, 2);
    EXPECT_EQ(f.texts(), (Texts{"c", "b"}));
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, "x", 0), 2);
    EXPECT_EQ(f.texts(), (Texts{"c", "b"}));
    // An empty or null search text removes nothing.
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, "", 0), 2);
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, nullptr, 0), 2);
}

TEST(RemoveStringArrayItem, CaseRuleFollowsFlagAndNullItemsNeverMatch) {
    ArrayFixture f;
    f.add(nullptr);
    f.add("Abc");
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, "aBC", 0), 2);
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, "aBC", 1), 1);
    EXPECT_EQ(f.texts(), (Texts{"<null>"}));
}

TEST(RemoveStringArrayItem, RemovingOnlyItemReleasesArray) {
    ArrayFixture f;
    f.add("only");
    // Removing the last item also frees the array and clears the slot, so the fixture's destructor
    // finds null and has nothing to release.
    EXPECT_EQ(remove_string_array_item(&f.items, &f.count, "only", 0), 0);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.items, nullptr);
}

TEST(FreeStringArray, NullSlotReturnsZeroAndTouchesNothing) {
    char** a = nullptr;
    // The count of 5 is not used when the slot is null.
    EXPECT_EQ(free_string_array(&a, 5), 0);
    EXPECT_EQ(free_string_array(nullptr, 5), 0);
}

TEST(WideToAnsi, ConvertsUtf16ToUtf8) {
    struct Case {
        const char16_t* in;
        const char* out;
    };
    // U+00E9 becomes two bytes and U+20AC three. U+1F600 is two UTF-16 units that must be joined
    // into one four-byte sequence. A lone surrogate turns into U+FFFD, the bytes ef bf bd. The
    // euro text is split in two literals because a hex escape would swallow the "1" after it.
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u20ac1", "\xe2\x82\xac" "1"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {u"a\xD800z", "a\xef\xbf\xbdz"},  // unpaired surrogate
    };
    for (const Case& c : cases) {
        char* s = wide_to_ansi(c.in);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.out);
        free(s);
    }
    EXPECT_EQ(wide_to_ansi(nullptr), nullptr);
}

TEST(CaseBlindCompare, FoldsAsciiOnly) {
    EXPECT_EQ(str_icmp("HeLLo", "hello"), 0);
    EXPECT_LT(str_icmp("abc", "ABD"), 0);
    EXPECT_GT(str_icmp("abcd", "ABC"), 0);
    EXPECT_NE(str_icmp("\xc9", "\xe9"), 0);   // bytes above 127 are never folded
    EXPECT_LT(str_icmp("_", "A"), 0);          // folds to lower case: '_' (95) < 'a' (97)
    // Only the first 3 characters count, so the differing fourth is seen only by the next call,
    // with 4.
    EXPECT_EQ(str_nicmp("ABCx", "abcy", 3), 0);
    EXPECT_NE(str_nicmp("ABCx", "abcy", 4), 0);
}
