// Splitters, string sorting, Stack, KeyValueList, Buffer and the chunk pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/buffer.h"
#include "incw/dynamic_strings.h"
#include "incw/keyvalue_list.h"
#include "incw/splitters.h"
#include "incw/stack.h"

namespace {

using Texts = std::vector<std::string>;
// A std::string cannot hold a null pointer, so null entries are shown as this text, which keeps
// them distinct from empty strings in comparisons.
const char* const null_item = "<null>";

// Owns a string array for the length of a test.
struct OwnedArray {
    // Must start as null: split_csv_fields refuses a slot that already holds an array.
    char** items = nullptr;
    int32_t count = 0;
    // Frees by count, so each test has to store the returned count here along with the array.
    ~OwnedArray() { free_string_array(&items, count); }
    Texts texts() const {
        Texts out;
        for (int32_t i = 0; i < count; i++) out.push_back(items[i] != nullptr ? items[i] : null_item);
        return out;
    }
};

// ---------------------------------------------------------------- splitters

enum class Splitter { CharSet, CharSetNocase, KeepEmpty, Text, TextKeepEmpty, TextNocase, Strtok, Csv };

struct SplitCase {
    const char* name;
    Splitter splitter;
    const char* text;
    const char* separator;
    // Counts stored fields; 0 sets no limit.
    int32_t maximum;  // split_csv_fields only
    Texts expected;
};

// The last argument differs in meaning between two of these calls: for split_by_char_set a 1
// ignores case, for split_by_text a 1 keeps empty fields.
int32_t run_splitter(const SplitCase& c, char*** slot) {
    switch (c.splitter) {
        case Splitter::CharSet: return split_by_char_set(c.text, slot, c.separator, 0);
        case Splitter::CharSetNocase: return split_by_char_set(c.text, slot, c.separator, 1);
        case Splitter::KeepEmpty: return split_by_char_set_keep_empty(c.text, slot, c.separator);
        case Splitter::Text: return split_by_text(c.text, slot, c.separator, 0);
        case Splitter::TextKeepEmpty: return split_by_text(c.text, slot, c.separator, 1);
        case Splitter::TextNocase: return split_by_text_nocase(c.text, slot, c.separator);
        case Splitter::Strtok: return split_strtok(c.text, slot, c.separator);
        case Splitter::Csv: return split_csv_fields(c.text, slot, c.maximum);
    }
    // Reached only for a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can report a splitter without a case.
    return -1;
}

class SplitterFields : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitterFields, FollowTheSplittersEmptyFieldRules) {
    const SplitCase& c = GetParam();
    OwnedArray array;
    array.count = run_splitter(c, &array.items);
    EXPECT_EQ(array.texts(), c.expected);
    // An empty list alone would also match an allocated array with a count of 0, so the pointer is
    // checked separately.
    if (c.expected.empty()) {
        EXPECT_EQ(array.items, nullptr);  // nothing allocated
    }
}

// The splitters differ mainly on empty fields. CharSet turns a leading run of any length into one
// null item and drops later empties: ",;,a;b" gives null, a, b. KeepEmpty gives one field more
// than there are separators, so "a,,b," has four, with empties as null; empty text gives one real
// empty string. Text with empties kept stores "" for them but adds nothing after a final
// separator. Matching resumes after the separator, so "a---b" split at "--" leaves "-b". Csv drops
// empties, even quoted ones, before counting towards the maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitterFields,
    ::testing::Values(
        SplitCase{"CharSetLeadingRunGivesOneNullItem", Splitter::CharSet, ",a,,b,", ",", 0, {null_item, "a", "b"}},
        SplitCase{"CharSetLeadingRunOfSeveral", Splitter::CharSet, ",;,a;b", ",;", 0, {null_item, "a", "b"}},
        SplitCase{"CharSetOnlySeparators", Splitter::CharSet, ",,,", ",", 0, {null_item}},
        SplitCase{"CharSetNoSeparator", Splitter::CharSet, "abc", ",", 0, {"abc"}},
        SplitCase{"CharSetEmptyText", Splitter::CharSet, "", ",", 0, {}},
        SplitCase{"CharSetNullText", Splitter::CharSet, nullptr, ",", 0, {}},
        SplitCase{"CharSetNullSet", Splitter::CharSet, "a,b", nullptr, 0, {}},
        SplitCase{"CharSetIsCaseExact", Splitter::CharSet, "aXbxc", "x", 0, {"aXb", "c"}},
        SplitCase{"CharSetNocaseFoldsMembers", Splitter::CharSetNocase, "aXbxXc", "x", 0, {"a", "b", "c"}},
        SplitCase{"KeepEmptyEmptyFieldsAreNull", Splitter::KeepEmpty, "a,,b,", ",", 0,
                  {"a", null_item, "b", null_item}},
        SplitCase{"KeepEmptyOneSeparator", Splitter::KeepEmpty, ",", ",", 0, {null_item, null_item}},
        SplitCase{"KeepEmptyEmptyTextIsOneEmptyItem", Splitter::KeepEmpty, "", ",", 0, {""}},
        SplitCase{"KeepEmptyEverySetCharacterSplits", Splitter::KeepEmpty, "a;b,c", ",;", 0, {"a", "b", "c"}},
        SplitCase{"TextSkipsEmptyFields", Splitter::Text, "a--b----c--", "--", 0, {"a", "b", "c"}},
        SplitCase{"TextKeepsInnerEmptyField", Splitter::TextKeepEmpty, "a--b----c--", "--", 0, {"a", "b", "", "c"}},
        SplitCase{"TextKeepsLeadingEmptyField", Splitter::TextKeepEmpty, "--a", "--", 0, {"", "a"}},
        SplitCase{"TextResumesAfterEachOccurrence", Splitter::Text, "a---b", "--", 0, {"a", "-b"}},
        SplitCase{"TextIsCaseExact", Splitter::Text, "aXYbxyc", "xy", 0, {"aXYb", "c"}},
        SplitCase{"TextEmptySeparator", Splitter::Text, "abc", "", 0, {}},
        SplitCase{"TextEmptyText", Splitter::TextKeepEmpty, "", "--", 0, {}},
        SplitCase{"TextNocaseFoldsSeparator", Splitter::TextNocase, "aXYbxyc", "xy", 0, {"a", "b", "c"}},
        SplitCase{"TextNocaseAlwaysSkipsEmpties", Splitter::TextNocase, "XYxya", "xy", 0, {"a"}},
        SplitCase{"StrtokIgnoresRuns", Splitter::Strtok, "  a b,, c ", " ,", 0, {"a", "b", "c"}},
        SplitCase{"StrtokOnlySeparators", Splitter::Strtok, "   ", " ", 0, {}},
        SplitCase{"StrtokEmptyText", Splitter::Strtok, "", " ", 0, {}},
        SplitCase{"CsvQuotedCommaAndDroppedEmpties", Splitter::Csv, "a,\"b,c\",,d", nullptr, 0, {"a", "b,c", "d"}},
        SplitCase{"CsvStopsAtMaximum", Splitter::Csv, "a,\"b,c\",,d", nullptr, 2, {"a", "b,c"}},
        SplitCase{"CsvLineEndsEndFields", Splitter::Csv, "x\r\ny\nz", nullptr, 0, {"x", "y", "z"}},
        SplitCase{"CsvQuotedLineEndsAreDropped", Splitter::Csv, "\"p\r\nq\",r", nullptr, 0, {"pq", "r"}},
        SplitCase{"CsvEmptyQuotedFieldIsDropped", Splitter::Csv, "\"\",a", nullptr, 0, {"a"}},
        SplitCase{"CsvEmptyText", Splitter::Csv, "", nullptr, 0, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SplitCsvFields, RefusesASlotThatHoldsAnArray) {
    OwnedArray array;
    array.count = split_csv_fields("a,b", &array.items, 0);
    ASSERT_EQ(array.count, 2);
    // Kept to show that the refused call left the same block in place, not an equal copy.
    char** before = array.items;
    // The result 0 is not stored in array.count, which must stay 2 for the array to be read and
    // freed correctly.
    EXPECT_EQ(split_csv_fields("c,d", &array.items, 0), 0);
    EXPECT_EQ(array.items, before);
    EXPECT_EQ(array.texts(), (Texts{"a", "b"}));
}

// ---------------------------------------------------------------- sorting

struct SortCase {
    const char* name;
    Texts items;  // null_item stands for a null entry
    // 1 sorts ascending; the table expects descending order for both 0 and -1.
    int32_t direction;
    int16_t nocase;
    Texts expected;
};

class SortStrings : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortStrings, OrdersByDirectionAndCaseRule) {
    const SortCase& c = GetParam();
    OwnedArray array;
    for (const std::string& item : c.items) {
        // Compares contents, not addresses, so an entry with this text becomes a null pointer. The
        // c_str() pointer stays valid through the append because item refers to the string in the
        // case.
        const char* text = item == null_item ? nullptr : item.c_str();
        // Appends one item at a time; the returned count is the position for the next one.
        array.count = append_string_array(&array.items, array.count, &text, 1, 0);
    }
    sort_strings(&array.items, array.count, c.direction, c.nocase);
    EXPECT_EQ(array.texts(), c.expected);
}

// Byte order is unsigned: 0xe9 is 233 and follows z at 122, while as a signed char it would be
// negative and come first. A null compares like an empty string, and the expected list keeps the
// two in their input order.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortStrings,
    ::testing::Values(
        SortCase{"AscendingByBytes", {"b", "a", "B", "A"}, 1, 0, {"A", "B", "a", "b"}},
        SortCase{"DirectionZeroIsDescending", {"b", "c", "a"}, 0, 0, {"c", "b", "a"}},
        SortCase{"AnyOtherDirectionIsDescending", {"b", "c", "a"}, -1, 0, {"c", "b", "a"}},
        SortCase{"NocaseAscending", {"b", "A", "C"}, 1, 1, {"A", "b", "C"}},
        SortCase{"NocaseDescending", {"b", "A", "C"}, 0, 1, {"C", "b", "A"}},
        SortCase{"HighBytesSortAfterAscii", {"\xe9", "z", "a"}, 1, 0, {"a", "z", "\xe9"}},
        SortCase{"NullSortsAsEmptyText", {"b", null_item, "a", ""}, 1, 0, {null_item, "", "a", "b"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(CompareRoutines, OrderDoublesAndUnsignedWords) {
    // The difference is only 0.3, so a comparison that cast it to an integer would give 0 and call
    // the two equal.
    double small = 0.2, large = 0.5;
    EXPECT_LT(compare_doubles(&small, &large), 0);
    EXPECT_GT(compare_doubles(&large, &small), 0);
    EXPECT_EQ(compare_doubles(&small, &small), 0);
    // Subtracting would give the wrong sign here: 1 - 0xFFFFFFFF wraps to 2, which is positive
    // although 1 is the smaller.
    uint32_t one = 1, top = 0xFFFFFFFFu;
    EXPECT_LT(compare_uint32(&one, &top), 0);  // unsigned: no wrap into negatives
    EXPECT_GT(compare_uint32(&top, &one), 0);
    EXPECT_EQ(compare_uint32(&top, &top), 0);
}

// ---------------------------------------------------------------- Stack

TEST(StackCapacity, DefaultStackHoldsOneHundredStrings) {
    // A capacity of 0 selects the default of 100, which default_size() then reports as 1. The
    // second argument of 1 makes this a stack of strings.
    Stack stack(0, 1);
    ASSERT_EQ(stack.allocated(), 1);
    EXPECT_EQ(stack.capacity(), 100);
    EXPECT_EQ(stack.default_size(), 1);
    // A push returns the index of the new item, so 0 is a success and failures are negative.
    for (int32_t i = 0; i < 100; i++) ASSERT_EQ(stack.pushstr(std::to_string(i).c_str()), i);
    EXPECT_EQ(stack.pushstr("one too many"), -1);
    EXPECT_EQ(stack.size(), 100);
    EXPECT_STREQ(static_cast<char*>(stack.top()), "99");
    // peek counts from the bottom, so index 0 is the oldest item.
    EXPECT_STREQ(static_cast<char*>(stack.peek(0)), "0");
}

TEST(StackCapacity, GivenCapacityIsKeptAndFullPushFails) {
    Stack stack(2, 0);
    EXPECT_EQ(stack.default_size(), 0);
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(stack.push(&a), 0);
    EXPECT_EQ(stack.push(&b), 1);
    // The refused push leaves the stack unchanged: the next pop still gives b.
    EXPECT_EQ(stack.push(&c), -1);
    EXPECT_EQ(stack.pop(), &b);
    EXPECT_EQ(stack.pop(), &a);
    EXPECT_EQ(stack.pop(), nullptr);
    EXPECT_EQ(stack.empty(), 1);
}

TEST(StackKinds, StringAndPointerStacksRefuseTheOtherKind) {
    Stack strings(5, 1);
    int word = 7;
    // The wrong kind of push has its own code, -2, while pushstr answers -1 for empty text, null
    // and a pointer stack, just as for a full stack.
    EXPECT_EQ(strings.push(&word), -2);
    EXPECT_EQ(strings.pushstr(""), -1);
    EXPECT_EQ(strings.pushstr(nullptr), -1);
    Stack pointers(5, 0);
    EXPECT_EQ(pointers.pushstr("text"), -1);
    EXPECT_EQ(pointers.size(), 0);
}

TEST(StackItems, PeekTopAndPopstrHandOverCopies) {
    Stack stack(3, 1);
    char original[] = "alpha";
    stack.pushstr(original);
    stack.pushstr("beta");
    original[0] = 'X';  // the stack holds its own copy
    EXPECT_STREQ(static_cast<char*>(stack.peek(0)), "alpha");
    EXPECT_EQ(stack.peek(2), nullptr);
    EXPECT_EQ(stack.peek(-1), nullptr);
    // popstr passes its string to the caller, who must free it; the results of peek and top are
    // only read in these tests.
    char* top = stack.popstr();
    EXPECT_STREQ(top, "beta");
    free(top);
    EXPECT_STREQ(static_cast<char*>(stack.top()), "alpha");
    stack.clear();
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(stack.popstr(), nullptr);
    stack.pushstr("again");  // released by the destructor
    // Goes further than clear, which empties the stack: release also leaves a capacity of 0.
    stack.release();
    EXPECT_EQ(stack.allocated(), 0);
    EXPECT_EQ(stack.capacity(), 0);
}

// ---------------------------------------------------------------- KeyValueList

std::string key_text(const KeyValueList& list, int32_t n) { return static_cast<const char*>(list.nthkey(n)); }

// A length of 0 compares whole keys. With 3, "abcdef" matches "abcxyz" because both begin with
// abc. With 9, "ab" is compared over its own two characters and so matches as well.
TEST(KeyValueListLookup, FindWithLengthIsAPrefixMatch) {
    KeyValueList list;
    list.setstr("abcxyz", "v");
    EXPECT_NE(list.find("abcdef", 3), nullptr);
    EXPECT_EQ(list.find("abcdef", 0), nullptr);
    EXPECT_EQ(list.find("ab", 9), list.find("abcxyz", 0));  // n is capped at the key's length
    EXPECT_EQ(list.find("", 0), nullptr);
    EXPECT_EQ(list.find(nullptr, 0), nullptr);
}

TEST(KeyValueListLookup, NocaseFlagFoldsKeysAndReleaseResetsIt) {
    KeyValueList list;
    list.nocase = 1;
    KeyValueNode* node = list.add("Key");
    // Adding a key that is already there returns its node and leaves the count alone, so callers
    // can use add as find or create.
    EXPECT_EQ(list.add("KEY"), node);
    EXPECT_EQ(list.count, 1);
    list.setint("kEy", 5);
    EXPECT_EQ(list.getint("key"), 5);
    list.release();
    EXPECT_EQ(list.nocase, 0);
    EXPECT_EQ(list.count, 0);
    // The flag has to be set again after a release. Here the list is case exact, so KEY no longer
    // finds Key.
    list.add("Key");
    EXPECT_EQ(list.find("KEY", 0), nullptr);
}

TEST(KeyValueListValues, SetstrAndSetintReplaceValues) {
    KeyValueList list;
    // A null return does not mean that nothing changed: empty text creates the key without a
    // value, while a null value leaves an existing one in place.
    EXPECT_EQ(list.setstr("name", ""), nullptr);  // the key is added all the same
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.getstr("name"), nullptr);
    EXPECT_NE(list.setstr("name", "first"), nullptr);
    EXPECT_NE(list.setstr("name", "second"), nullptr);
    EXPECT_STREQ(list.getstr("name"), "second");
    EXPECT_EQ(list.setstr("name", nullptr), nullptr);
    EXPECT_STREQ(list.getstr("name"), "second");  // left as it was
    list.setint("name", 42);  // the text value is released, not lost
    EXPECT_EQ(list.getint("name"), 42);
    EXPECT_EQ(list.getstr("name"), nullptr);
    // The same answer as for a stored 0, so getint alone cannot tell whether a key exists.
    EXPECT_EQ(list.getint("missing"), 0);
    EXPECT_EQ(list.setstr(nullptr, "x"), nullptr);
    EXPECT_EQ(list.setint("", 1), nullptr);
    // Still 1, so neither the refused null and empty keys nor the lookup of a missing key added a
    // node.
    EXPECT_EQ(list.count, 1);
}

// The list goes from one, two, three, four to one, two, three, then gains five, loses three
// through its prefix, and loses one, leaving two and five.
TEST(KeyValueListOrder, NodesKeepInsertionOrderThroughRemovals) {
    KeyValueList list;
    for (const char* key : {"one", "two", "three", "four"}) list.setstr(key, key);
    EXPECT_EQ(list.remove("four", 0), 1);  // the tail
    // Adding right after the tail was removed checks that the tail moved back to three; a stale
    // tail would lose this node.
    list.add("five");
    EXPECT_EQ(list.remove("thr", 3), 1);  // the first three characters
    EXPECT_EQ(list.remove("one", 0), 1);  // the head
    EXPECT_EQ(list.remove("nothing", 0), 0);
    EXPECT_EQ(list.remove(nullptr, 0), 0);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(key_text(list, 0), "two");
    EXPECT_EQ(key_text(list, 1), "five");
    EXPECT_STREQ(static_cast<char*>(list.nthvalue(0)), "two");
    EXPECT_EQ(list.nthvalue(1), nullptr);  // no value set
    EXPECT_EQ(list.nth(2), nullptr);
    EXPECT_EQ(list.nth(-1), nullptr);
    EXPECT_EQ(list.tail, list.nth(1));
}

TEST(KeyValueListPointers, PointerKeysAreUniqueAndNotTexts) {
    KeyValueList list;
    int a = 0, b = 0;
    ASSERT_NE(list.addptr(&a), nullptr);
    // A repeated pointer gives null, unlike add, which returns the existing node for a repeated
    // text key.
    EXPECT_EQ(list.addptr(&a), nullptr);
    KeyValueNode* node = list.addptr(&b);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->key_tag, KV_TAG_WORD);
    EXPECT_EQ(list.nthkey(1), &b);
    EXPECT_EQ(list.count, 2);
    // Since a is 0, its first byte ends the string if the address is read as text.
    EXPECT_EQ(list.remove(reinterpret_cast<const char*>(&a), 0), 0);  // only text keys are removed
}

TEST(KeyValueListLifecycle, CloseReleasesAndMarksClosed) {
    KeyValueList list;
    list.setstr("a", "1");
    list.close();
    EXPECT_EQ(list.closed, 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
    // Called once close has emptied the list, so no nodes are attached when the closed mark is
    // reset.
    list.init();
    EXPECT_EQ(list.closed, 0);
}

// ---------------------------------------------------------------- Buffer

std::string take(char* text) {
    // Copies the text before freeing it, so the result outlives the block, and shows null as a
    // visible word instead of passing it to std::string.
    std::string out = text != nullptr ? text : "<null>";
    free(text);
    return out;
}

TEST(BufferBuild, DetachOnFreshBufferGivesAllocatedEmptyText) {
    Buffer buffer;
    // Even with nothing added the caller receives a block of its own, which it must free.
    char* text = buffer.detach();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    free(text);
}

// The flush happens on reaching the block size, not on the next addition: 8191 characters stay in
// the block, and one more moves all 8192 out and resets the fill to 0.
TEST(BufferBuild, FlushesExactlyWhenTheDefaultBlockFills) {
    Buffer buffer;
    ASSERT_EQ(buffer.block_size(), 8192);
    std::string almost(8191, 'a');
    buffer.addstr(almost.c_str());
    EXPECT_EQ(buffer.flush_count(), 0u);
    EXPECT_EQ(buffer.fill(), 8191);
    buffer.addchar('b');  // the 8192nd character fills the block
    EXPECT_EQ(buffer.flush_count(), 1u);
    EXPECT_EQ(buffer.fill(), 0);
    buffer.addstr("xyz");
    // getbuf shows only what came after the last flush; detach joins the flushed text and this
    // rest.
    EXPECT_STREQ(buffer.getbuf(), "xyz");
    EXPECT_EQ(take(buffer.detach()), almost + "b" + "xyz");
    // Counts calls, not characters: two addstr and one addchar. Detaching does not reset it.
    EXPECT_EQ(buffer.add_count(), 3u);
}

TEST(BufferBuild, TextLongerThanSeveralBlocksComesBackWhole) {
    Buffer buffer;
    std::string expected;
    // The repeating alphabet makes a misplaced block visible, because 8192 is not a multiple of 26
    // and each block starts at a different letter.
    for (int i = 0; i < 20000; i++) expected += static_cast<char>('a' + i % 26);
    buffer.addstr(expected.c_str());
    EXPECT_EQ(buffer.flush_count(), 2u);
    // 20000 - 16384 leaves 3616 characters in the block.
    EXPECT_EQ(buffer.fill(), 20000 - 2 * 8192);
    EXPECT_EQ(take(buffer.detach()), expected);
}

TEST(BufferBuild, SmallBlockFlushesAndBufferIsReusableAfterDetach) {
    Buffer buffer(4);
    buffer.addstr("abcdefghij");
    // Ten characters fill the block of 4 twice, with abcd and efgh, and leave ij.
    EXPECT_EQ(buffer.flush_count(), 2u);
    EXPECT_STREQ(buffer.getbuf(), "ij");
    EXPECT_EQ(take(buffer.detach()), "abcdefghij");
    buffer.addstr("kl");
    buffer.addchar('m');
    EXPECT_EQ(take(buffer.detach()), "klm");
    buffer.addstr("left behind");  // released by the destructor
}

TEST(BufferBuild, BlockSizeBelowOneMeansDefault) {
    Buffer zero(0);
    Buffer negative(-5);
    EXPECT_EQ(zero.block_size(), 8192);
    EXPECT_EQ(negative.block_size(), 8192);
    zero.addstr("still works");
    EXPECT_EQ(take(zero.detach()), "still works");
}

// The exit code is 0 even for this fatal error, so the message has to be matched as well to tell
// it from a normal end. The DeathTest suffix makes GoogleTest run the suite before the ordinary
// ones.
TEST(BufferBuildDeathTest, NullTextIsFatalWithExitCodeZero) {
    // The statement runs in a child process whose standard error is matched, which is why the body
    // points standard output there first.
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the fault line goes to standard output
            Buffer buffer(16);
            buffer.addstr(nullptr);
        },
        ::testing::ExitedWithCode(0), "FATAL: Buffer::addstr\\(\\) s:\\(null\\) buflen:16");
}

TEST(ChunkPair, FlushesFullChunksIntoTheBuiltText) {
    char* built = nullptr;
    // Four characters plus the terminator; the size passed to chunk_addstr leaves out the
    // terminator.
    char chunk[5] = {};
    int32_t fill = 0;
    // Each full chunk moves to built, so abcd and efgh are joined there while ij waits in the
    // chunk with a fill of 2.
    chunk_addstr(&built, "abcdefghij", chunk, &fill, 4);
    EXPECT_STREQ(built, "abcdefgh");
    EXPECT_EQ(fill, 2);
    EXPECT_STREQ(chunk, "ij");
    // 0 means that text was moved, 1 that there was nothing to move. The last part reaches built
    // only through this call.
    EXPECT_EQ(chunk_flush(&built, chunk, &fill), 0);
    EXPECT_STREQ(built, "abcdefghij");
    EXPECT_EQ(fill, 0);
    EXPECT_STREQ(chunk, "");
    EXPECT_EQ(chunk_flush(&built, chunk, &fill), 1);  // empty chunk
    EXPECT_EQ(chunk_flush(&built, nullptr, &fill), 1);
    // Null text is ignored here, whereas Buffer::addstr treats it as fatal.
    chunk_addstr(&built, nullptr, chunk, &fill, 4);
    EXPECT_STREQ(built, "abcdefghij");
    // The built text belongs to the caller, who started it as null and let the chunk calls
    // allocate it.
    free(built);
}

}  // namespace
