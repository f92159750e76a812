// MD5 digests and the hash_table: bucket indices, listing order, chains, growth,
// case rules, listings and the console reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "incw/char_class.h"
#include "incw/dynamic_strings.h"
#include "incw/hash_table.h"
#include "incw/md5.h"
#include "platform/console.h"

namespace {

using Texts = std::vector<std::string>;

// Checks MD5 digests, then the hash table whose bucket choice rests on them. Small helpers copy
// what the table returns into strings, so that whole listings can be compared. Fixed lists pin the
// order of the keys, one-bucket tables pin the chain and case rules, and a plain model runs beside
// the real table through long sequences of operations. The remaining tests cover growth, listings,
// raw words and console reports. A change to the hash, to the linking of nodes or to the resize
// order shows up in several of these groups at once.
std::string md5_of(const std::string& bytes) {
    // 32 hex digits and the terminating NUL.
    char out[33];
    md5_hex_of_buffer(out, bytes.data(), bytes.size());
    return out;
}

// Takes over a string array made by the table and returns its texts.
Texts take_array(char** items, int32_t count) {
    Texts out;
    for (int32_t i = 0; i < count; i++) out.push_back(items[i]);
    // The texts were copied above, so nothing in out points into the array released here. With a
    // count of 0 the loop does not touch items, which may then be null.
    free_string_array(&items, count);
    return out;
}

Texts keys_of(const hash_table& table) {
    int32_t count = -1;
    char** items = table.keys(&count);
    return take_array(items, count);
}

// Each value is made from its key, so a listing of values can be checked against a listing of
// keys. A failed ASSERT leaves only this helper; the calling test goes on.
void set_all(hash_table& table, const Texts& keys) {
    for (const std::string& key : keys) ASSERT_EQ(table.set(key.c_str(), ("v-" + key).c_str(), 1), 1);
}

// ---------------------------------------------------------------- MD5

struct DigestCase {
    std::string input;
    const char* digest;
};

class Md5Digest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Md5Digest, MatchesRfc1321TestSuite) { EXPECT_EQ(md5_of(GetParam().input), GetParam().digest); }

// MD5 padding needs one marker byte and eight length bytes. So 55 bytes fill a 64-byte block
// exactly (55 + 1 + 8), 56 bytes need a second block, and 64 bytes are followed by a block that
// holds padding only.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Digest,
    ::testing::Values(
        DigestCase{"", "d41d8cd98f00b204e9800998ecf8427e"}, DigestCase{"a", "0cc175b9c0f1b6a831c399e269772661"},
        DigestCase{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        DigestCase{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        DigestCase{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        DigestCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "d174ab98d277d9f5a5611c2c9f419d9f"},
        DigestCase{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                   "57edf4a22be3c955ac49da2e2107b67a"},
        // Around the last length whose padding fits one block.
        DigestCase{std::string(55, 'y'), "b8f486d6805a37c97c6b929c2e880937"},
        DigestCase{std::string(56, 'y'), "6c830a5d23df58dbe0171eb5639bf3e4"},
        DigestCase{std::string(64, 'y'), "b0c4864f4e28d2d76929c38d87db7ed5"}));

TEST(Md5Buffer, CountsEmbeddedZeroBytes) {
    // Same bytes as "abc" with a zero byte after it: the count, not the terminator, decides.
    EXPECT_NE(md5_of(std::string("abc\0", 4)), md5_of("abc"));
    // A million bytes are exactly 15625 blocks of 64, so here too the padding stands in a block of
    // its own.
    EXPECT_EQ(md5_of(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

// The process id in the folder name keeps test runs at the same time apart. TearDown removes the
// folder with all it holds, so a test may write files under new names without listing them.
class Md5File : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("md5file_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const char* name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the caller gets the path. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(Md5File, DigestsTheWholeFileInBinary) {
    char out[33];
    std::string bytes = "line one\r\nline two\0tail";
    bytes += std::string(70000, 'z');  // several read chunks
    std::string path = write("data.bin", bytes);
    EXPECT_EQ(md5_hex_of_file(path.c_str(), out), 1);
    // File and buffer must give the same digest for the same bytes, which ties the chunked reading
    // to the one-call form.
    EXPECT_EQ(std::string(out), md5_of(bytes));
}

// An empty file answers 0 just like an absent one, although an empty buffer does have a digest,
// the first row of the table above. A caller therefore can't tell the two cases apart by the
// return value.
TEST_F(Md5File, EmptyMissingOrFolderGivesZeroAndEmptyOutput) {
    std::string empty = write("empty.txt", "");
    std::string missing = (dir / "missing.txt").string();
    std::string folder = dir.string();
    for (const std::string& name : {empty, missing, folder}) {
        char out[33];
        // Filling the buffer first proves that the empty string was written by the call and was
        // not there by chance.
        memset(out, 'x', sizeof out);
        EXPECT_EQ(md5_hex_of_file(name.c_str(), out), 0) << name;
        EXPECT_STREQ(out, "") << name;
    }
}

// ---------------------------------------------------------------- bucket indices and listing order

// The fixed key set whose listing order scripts see in arrays (250 buckets) and
// dictionaries (100 and 50 buckets).
const Texts fruit_keys = {"apple",  "banana",    "cherry",     "date",  "elderberry", "fig",     "grape",
                          "honeydew", "kiwi",    "lemon",      "mango", "nectarine",  "orange",  "papaya",
                          "quince", "raspberry", "strawberry", "tangerine", "ugli",   "vanilla", "watermelon",
                          "xigua",  "yam",       "zucchini",   "a",     "b",          "c",       "1",
                          "2",      "10"};

TEST(HashKey, FoldsTheMd5HexDigest) {
    // md5("a") = 0cc175b9...: h = 2h XOR c over the 32 hex characters, modulo the count.
    EXPECT_EQ(hash_table::hash_key("a", 250), 19);
    EXPECT_EQ(hash_table::hash_key("b", 250), 4);
    EXPECT_EQ(hash_table::hash_key("apple", 250), 24);
    // kiwi and tangerine share bucket 204, so they stand side by side in the 250-bucket list
    // below, kiwi first because it was set first.
    EXPECT_EQ(hash_table::hash_key("kiwi", 250), 204);
    EXPECT_EQ(hash_table::hash_key("tangerine", 250), 204);
    EXPECT_EQ(hash_table::hash_key("cherry", 100), 0);
    // Modulo 1 is 0 for any key. The chain and case tests use a single bucket to force all their
    // keys into one chain.
    EXPECT_EQ(hash_table::hash_key("anything", 1), 0);
}

// The fold made from the digest's words equals the fold of its hex text, for
// keys of one block, of the block edges (55, 56, 63, 64 bytes) and of several.
TEST(HashKey, FoldWithoutHexTextMatchesTheHexFold) {
    // The fixed seed gives the same keys on each run, so a failure at some length can be repeated.
    std::mt19937 random(11);
    for (size_t length = 0; length <= 130; length++) {
        std::string key;
        // The codes run from 33 (!) to 122 (z). No NUL can occur, which matters because
        // key_digest_hash gets the key without a length.
        for (size_t i = 0; i < length; i++) key += static_cast<char>('!' + random() % 90);
        uint32_t h = 0;
        // The reference fold shifts left by one and XORs the next character, wrapping at 32 bits.
        // For the digest 0cc1... h goes from 0 to 48, then 96 XOR 99 = 3, then 6 XOR 99 = 101.
        for (char c : md5_of(key)) h = (h << 1) ^ static_cast<unsigned char>(c);
        EXPECT_EQ(md5_hex_fold(key.data(), key.size()), h) << "length " << length;
        EXPECT_EQ(hash_table::key_digest_hash(key.c_str()), h) << "length " << length;
    }
}

struct OrderCase {
    int32_t buckets;
    Texts expected;
};

class ListingOrder : public ::testing::TestWithParam<OrderCase> {};

// Golden lists: bucket 0 upward, each chain as first key then later keys newest first.
TEST_P(ListingOrder, KeysListInBucketAndChainOrder) {
    hash_table table(GetParam().buckets, 0);
    set_all(table, fruit_keys);
    // Thirty keys must not make the table grow, or the expected list would describe another bucket
    // count.
    EXPECT_EQ(table.bucket_count, GetParam().buckets);
    EXPECT_EQ(keys_of(table), GetParam().expected);
    int32_t count = 0;
    char** items = table.values(&count);
    Texts values = take_array(items, count);
    ASSERT_EQ(values.size(), GetParam().expected.size());
    // Values are listed in the order of their keys, so the value at i belongs to the key at i.
    for (size_t i = 0; i < values.size(); i++) EXPECT_EQ(values[i], "v-" + GetParam().expected[i]);
}

// The same thirty keys come out in a different order for each bucket count. As 50 divides 100, a
// key in bucket b of 100 falls into bucket b modulo 50 of the smaller table; cherry, at index 0,
// leads both of these lists. A difference here means that scripts see another order too.
INSTANTIATE_TEST_SUITE_P(
    Golden, ListingOrder,
    ::testing::Values(
        OrderCase{250,
                  {"fig",    "b",      "orange",  "nectarine", "a",       "apple",      "grape",    "xigua",
                   "raspberry", "watermelon", "2", "banana",   "date",    "strawberry", "yam",      "cherry",
                   "ugli",   "lemon",  "papaya",  "mango",     "vanilla", "c",          "quince",   "kiwi",
                   "tangerine", "zucchini", "1",  "honeydew",  "10",      "elderberry"}},
        OrderCase{100,
                  {"cherry", "c",      "xigua",   "tangerine", "1",       "watermelon", "2",        "apple",
                   "date",   "lemon",  "quince",  "10",        "elderberry", "papaya",  "grape",    "fig",
                   "kiwi",   "b",      "raspberry", "zucchini", "orange", "nectarine",  "ugli",     "a",
                   "banana", "honeydew", "strawberry", "mango", "vanilla", "yam"}},
        OrderCase{50,
                  {"cherry", "grape",  "c",       "fig",       "xigua",   "kiwi",       "b",        "tangerine",
                   "raspberry", "zucchini", "orange", "nectarine", "ugli", "a",         "1",        "watermelon",
                   "2",      "apple",  "banana",  "date",      "lemon",   "honeydew",   "quince",   "10",
                   "elderberry", "papaya", "strawberry", "mango", "vanilla", "yam"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::to_string(info.param.buckets) + "Buckets"; });

TEST(HashDefaults, TableHas250BucketsUnlessGiven) {
    hash_table table;
    EXPECT_EQ(table.bucket_count, 250);
    hash_table below_one(0, 0);
    EXPECT_EQ(below_one.bucket_count, 250);
}

// ---------------------------------------------------------------- chains

TEST(HashChain, OneBucketListsFirstThenNewestFirst) {
    hash_table table(1, 0);
    set_all(table, {"first", "second", "third"});
    // The first node stays at the head and a new one is linked right behind it. The chain grows
    // from first to first, second and then to first, third, second.
    EXPECT_EQ(keys_of(table), (Texts{"first", "third", "second"}));
    // The head node carries the length of its chain, and expect_same below checks the same field.
    EXPECT_EQ(table.buckets()[0]->chain_length, 3);
    EXPECT_EQ(table.longest_chain, 3);
    EXPECT_EQ(table.used_buckets, 1);
    EXPECT_EQ(table.count(), 3);
}

TEST(HashChain, RemovingTheFirstNodePassesOnTheChainLength) {
    hash_table table(1, 0);
    set_all(table, {"first", "second", "third"});
    // The chain is first, third, second. When the head goes, third becomes the head and must take
    // over the length, 3 - 1 = 2.
    EXPECT_EQ(table.remove("first"), 1);
    ASSERT_NE(table.buckets()[0], nullptr);
    EXPECT_STREQ(table.buckets()[0]->key, "third");
    EXPECT_EQ(table.buckets()[0]->chain_length, 2);
    EXPECT_EQ(table.remove("second"), 1);  // the last node
    EXPECT_EQ(table.buckets()[0]->chain_length, 1);
    EXPECT_EQ(table.remove("missing"), 0);
    // Emptying the bucket sets its head to null and takes it off the used count, which counts
    // buckets with at least one node.
    EXPECT_EQ(table.remove("third"), 1);
    EXPECT_EQ(table.buckets()[0], nullptr);
    EXPECT_EQ(table.used_buckets, 0);
    EXPECT_EQ(table.entries, 0);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(keys_of(table), Texts{});
}

TEST(HashChain, SettingAnExistingKeyReplacesItsValue) {
    hash_table table(1, 0);
    table.set("k", "old", 1);
    table.set("other", "x", 1);
    // An existing key is changed in place: the answer is 1 as for a new key, the count stays 2,
    // and k keeps its position ahead of other.
    EXPECT_EQ(table.set("k", "new", 1), 1);
    EXPECT_EQ(table.count(), 2);
    char* value = nullptr;
    EXPECT_EQ(table.get("k", &value), 1);
    EXPECT_STREQ(value, "new");
    EXPECT_EQ(table.set("k", nullptr, 1), 1);  // a null value is stored as ""
    EXPECT_EQ(table.get("k", &value), 1);
    EXPECT_STREQ(value, "");
    // A null key is refused with 0 and adds nothing, as the list below confirms.
    EXPECT_EQ(table.set(nullptr, "x", 1), 0);
    EXPECT_EQ(keys_of(table), (Texts{"k", "other"}));
}

// ---------------------------------------------------------------- case rules

TEST(HashCase, KeysDifferingInCaseShareABucketByTheCaseRules) {
    hash_table table(1, 0);
    table.set("abc", "lower", 1);
    table.set("aBc", "mixed", 1);  // set compares exactly: a second key
    table.set("Abc", "upper", 1);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(keys_of(table), (Texts{"abc", "Abc", "aBc"}));
    char* value = nullptr;
    // A look-up takes the first node in chain order with the same first
    // character that equals the key ignoring case.
    EXPECT_EQ(table.get("aBc", &value), 1);
    // The key aBc exists, yet abc answers for it: both begin with a small a, and abc stands
    // earlier in the chain.
    EXPECT_STREQ(value, "lower");
    EXPECT_EQ(table.get("ABC", &value), 1);
    // abc is passed over because its first character differs from A, and the next node, Abc, fits.
    EXPECT_STREQ(value, "upper");
    EXPECT_EQ(table.get("xbc", &value), 0);
    // Removal ignores case altogether: the first node that equals the key goes.
    EXPECT_EQ(table.remove("ABC"), 1);
    EXPECT_EQ(keys_of(table), (Texts{"Abc", "aBc"}));
    EXPECT_EQ(table.get("abc", &value), 1);
    // With abc gone, Abc is now the head but starts with a capital, so the look-up goes on to aBc.
    EXPECT_STREQ(value, "mixed");
    EXPECT_EQ(table.find_node("ABC")->key, std::string("Abc"));
}

TEST(HashCase, WithoutTheFlagRemovalComparesExactly) {
    hash_table table(1, 0);
    // The flag governs removal. With 0, ABC equals no key letter for letter and nothing goes,
    // whereas in the test above it took out abc.
    table.ignore_case = 0;
    table.set("abc", "lower", 1);
    table.set("aBc", "mixed", 1);
    EXPECT_EQ(table.remove("ABC"), 0);
    EXPECT_EQ(table.remove("aBc"), 1);
    EXPECT_EQ(keys_of(table), Texts{"abc"});
}

TEST(HashCase, CaseTwinsInOtherBucketsAreNotFound) {
    // "apple" and "APPLE" land in different buckets of 250: each look-up and
    // removal stays in its own key's bucket.
    ASSERT_NE(hash_table::hash_key("apple", 250), hash_table::hash_key("APPLE", 250));
    hash_table table;
    table.set("apple", "v", 1);
    EXPECT_EQ(table.find_node("APPLE"), nullptr);
    EXPECT_EQ(table.remove("APPLE"), 0);
    EXPECT_EQ(table.count(), 1);
}

TEST(HashCase, OnlyFindKeyWithNocaseIgnoresCase) {
    hash_table table;
    table.set("abc", "v", 1);
    char* value = nullptr;
    // Here get and find_node fail on the first character alone, A against a. find_key with 0
    // compares exactly, and with 1 it also looks beyond the bucket that ABC itself would hash to.
    EXPECT_EQ(table.get("ABC", &value), 0);
    EXPECT_EQ(table.find_node("ABC"), nullptr);
    EXPECT_EQ(table.find_key("ABC", &value, 0), 0);
    EXPECT_EQ(table.find_key("ABC", &value, 1), 1);
    EXPECT_STREQ(value, "v");
    // Empty and null keys answer 0 even with nocase; run_op allows for the empty one when it asks
    // the model.
    EXPECT_EQ(table.find_key("", &value, 1), 0);
    EXPECT_EQ(table.find_key(nullptr, &value, 1), 0);
}

// ---------------------------------------------------------------- against a model of the rules

// The table as its rules describe it, kept the plain way: each bucket a vector
// of keys in chain order, every look-up a walk of the key's bucket, every
// case-blind look-up a scan of all buckets. The real table must agree with it
// after every step, in its listing, its chains and its counters.
struct ModelTable {
    // The outer index is the bucket number, and each inner pair is a key with its value.
    std::vector<std::vector<std::pair<std::string, std::string>>> buckets;
    // These counters are kept by hand and not worked out from the buckets. The real table leaves
    // some of them stale after a resize, and the model has to show the same stale figures.
    int32_t used_buckets = 0;
    int32_t entries = 0;
    int32_t longest_chain = 0;
    bool ignore_case = true;

    explicit ModelTable(int32_t count) : buckets(static_cast<size_t>(count)) {}

    // Uses the same comparison function as the program, so the model adds no case rule of its own.
    static bool same_ignoring_case(const std::string& a, const std::string& b) {
        return str_icmp(a.c_str(), b.c_str()) == 0;
    }
    int32_t bucket_count() const { return static_cast<int32_t>(buckets.size()); }
    // The bucket comes from the real hash_key, so the model cannot reveal a changed hash; the
    // fixed indices and golden lists above do that. The returned reference is valid only until the
    // next resize.
    std::vector<std::pair<std::string, std::string>>& chain_of(const std::string& key) {
        return buckets[static_cast<size_t>(hash_table::hash_key(key.c_str(), bucket_count()))];
    }
    // Puts the entry second, or first in an empty chain, and returns the new length. Adding d to
    // a, c gives a, d, c.
    static int32_t link(std::vector<std::pair<std::string, std::string>>& chain, std::pair<std::string, std::string> entry) {
        chain.insert(chain.empty() ? chain.end() : chain.begin() + 1, std::move(entry));
        return static_cast<int32_t>(chain.size());
    }
    // Growth needs at least 200 buckets, more than half of them used, and more than 2.5 entries
    // per used bucket. With 250 buckets, 126 used and 316 entries, 250 < 252 and 316 / 126 is
    // about 2.51, so the table grows. With 315 entries the ratio is exactly 2.5 and it does not.
    bool needs_resize() const {
        return bucket_count() >= 200 && used_buckets > 0 && bucket_count() < 2 * used_buckets &&
               static_cast<double>(entries) / used_buckets > 2.5;
    }
    // Only a key that joins a used bucket can raise the longest chain.
    void note_chain(int32_t length) {
        // A table in which no two keys share a bucket therefore reports 0 here, not 1.
        if (length > 1) longest_chain = std::max(longest_chain, length);
    }
    // Only the sign of direction counts. Growing adds 100 buckets, and shrinking halves them with
    // a floor of 100: 250 gives 125, and 125 gives 100 instead of 62.
    void resize(int32_t direction) {
        if (direction == 0) return;
        int32_t count = direction > 0 ? bucket_count() + 100 : std::max(bucket_count() / 2, 100);
        ModelTable grown(count);
        longest_chain = 0;
        // Old buckets are visited upward and each chain from its head. That order decides the new
        // chains, since each entry is linked by the usual rule. The longest chain is measured
        // afresh, while used_buckets and entries stay as they were.
        for (auto& chain : buckets)
            for (auto& entry : chain) note_chain(link(grown.chain_of(entry.first), entry));
        buckets = std::move(grown.buckets);
    }
    void set(const std::string& key, const std::string& value, bool grow) {
        // Growth is tested before the key is looked up, so replacing the value of an existing key
        // can also enlarge the table. The chain must be fetched after this step, because resize
        // replaces the buckets and would leave an earlier reference dangling.
        if (grow) resize(needs_resize() ? 1 : 0);
        auto& chain = chain_of(key);
        for (auto& entry : chain)
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        // Must come before link, which makes the chain non-empty.
        if (chain.empty()) used_buckets++;
        note_chain(link(chain, {key, value}));
        entries++;
    }
    // The first character must be equal and the rest may differ in case, so Abc answers for ABC
    // but abc does not. The pointer leads into the chain and holds only until the table changes.
    const std::string* get(const std::string& key) {
        for (auto& entry : chain_of(key))
            if (entry.first[0] == key[0] && same_ignoring_case(entry.first, key)) return &entry.second;
        return nullptr;
    }
    bool remove(const std::string& key) {
        auto& chain = chain_of(key);
        for (size_t i = 0; i < chain.size(); i++) {
            bool equal = ignore_case ? same_ignoring_case(chain[i].first, key) : chain[i].first == key;
            if (!equal) continue;
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
            // Only these two counters go down. longest_chain keeps its value, so it tells the
            // longest chain since the last resize or clear, not the longest one now.
            if (chain.empty()) used_buckets--;
            entries--;
            return true;
        }
        return false;
    }
    // Walks the buckets upward, so among keys that differ only in case the first in listing order
    // answers.
    const std::string* find_key(const std::string& key, bool nocase) {
        for (auto& chain : buckets)
            for (auto& entry : chain)
                if (nocase ? same_ignoring_case(entry.first, key) : entry.first == key) return &entry.second;
        return nullptr;
    }
    Texts keys() const {
        Texts out;
        for (auto& chain : buckets)
            for (auto& entry : chain) out.push_back(entry.first);
        return out;
    }
};

// The last three kinds ignore the key of their Op. get also exercises find_node, and
// set_without_growth is a set whose growth flag is 0.
enum class OpKind { set, set_without_growth, remove, get, find_exact, find_nocase, grow, shrink, clear };

struct Op {
    OpKind kind;
    std::string key;
};

// Compares everything a script or a walker of the buckets could see.
void expect_same(const hash_table& table, const ModelTable& model, const std::string& where) {
    // Fatal, because the loop below uses the table's bucket count to index the model's buckets.
    ASSERT_EQ(table.bucket_count, model.bucket_count()) << where;
    EXPECT_EQ(table.count(), model.entries) << where;
    EXPECT_EQ(table.entries, model.entries) << where;
    EXPECT_EQ(table.used_buckets, model.used_buckets) << where;
    EXPECT_EQ(table.longest_chain, model.longest_chain) << where;
    for (int32_t b = 0; b < table.bucket_count; b++) {
        const auto& chain = model.buckets[static_cast<size_t>(b)];
        const hash_node* first = table.buckets()[b];
        Texts walked;
        for (const hash_node* node = first; node != nullptr; node = node->next) walked.push_back(node->key);
        Texts expected;
        for (const auto& entry : chain) expected.push_back(entry.first);
        // Comparing bucket by bucket names the place where the chains part, which the full listing
        // further down would not tell.
        ASSERT_EQ(walked, expected) << where << " bucket " << b;
        if (first != nullptr) {
            ASSERT_EQ(first->chain_length, static_cast<int32_t>(chain.size())) << where;
        }
    }
    EXPECT_EQ(keys_of(table), model.keys()) << where;
}

void expect_same_value(bool found, const char* value, const std::string* expected, const std::string& where) {
    // Fatal, so value is read only when both sides have found the key.
    ASSERT_EQ(found, expected != nullptr) << where;
    if (expected != nullptr) {
        EXPECT_EQ(std::string(value), *expected) << where;
    }
}

// Applies one operation to both sides and compares only the direct answers; the state is left to
// expect_same. A fatal failure ends just this function, so callers must ask HasFatalFailure before
// they go on.
void run_op(hash_table& table, ModelTable& model, const Op& op, const std::string& where) {
    const char* key = op.key.c_str();
    char* value = nullptr;
    switch (op.kind) {
    case OpKind::set:
    case OpKind::set_without_growth: {
        bool grow = op.kind == OpKind::set;
        // The entry count in the text makes a repeated set of one key likely to bring a new value,
        // so a replacement that did not happen shows up in a later read.
        std::string text = "v" + std::to_string(model.entries) + "-" + op.key;
        ASSERT_EQ(table.set(key, text.c_str(), grow ? 1 : 0), 1) << where;
        model.set(op.key, text, grow);
        break;
    }
    case OpKind::remove:
        ASSERT_EQ(table.remove(key) == 1, model.remove(op.key)) << where;
        break;
    case OpKind::get: {
        bool found = table.get(key, &value) == 1;
        expect_same_value(found, value, model.get(op.key), where);
        const hash_node* node = table.find_node(key);
        // This compares pointers, not texts: get must hand out the very value held by the node
        // that find_node returns.
        EXPECT_EQ(node != nullptr ? node->value : nullptr, found ? value : nullptr) << where;
        break;
    }
    case OpKind::find_exact:
    case OpKind::find_nocase: {
        bool nocase = op.kind == OpKind::find_nocase;
        bool found = table.find_key(key, &value, nocase ? 1 : 0) == 1;
        // The table refuses an empty key, a rule the model's plain scan does not have, so the
        // expected answer is set to none here.
        expect_same_value(found, value, op.key.empty() ? nullptr : model.find_key(op.key, nocase), where);
        break;
    }
    case OpKind::grow:
    case OpKind::shrink:
        // Resizes at once, whatever needs_resize would say. This is how tables too small to grow
        // by themselves get other bucket counts.
        ASSERT_EQ(table.resize(op.kind == OpKind::grow ? 1 : -1, 0), 1) << where;
        model.resize(op.kind == OpKind::grow ? 1 : -1);
        break;
    case OpKind::clear:
        table.clear();
        for (auto& chain : model.buckets) chain.clear();
        // The buckets themselves stay. Besides a resize, this is the one place where longest_chain
        // goes back to 0.
        model.used_buckets = model.entries = model.longest_chain = 0;
        break;
    }
}

struct SequenceCase {
    const char* name;
    int32_t buckets;
    int16_t ignore_case;
    // A plain function pointer, so the lambdas in the table of cases must capture nothing.
    std::vector<Op> (*make)();
};

// Keys that differ only in case, so that twins meet in one bucket.
std::string twin_key(uint32_t n) {
    const char* stems[] = {"ab", "key", "x", "Q1"};
    // The two low bits pick the stem and the bits above them pick the letters to raise. For n = 9
    // the stem is key and 9 >> 2 = 2 has only its second bit set, which gives kEy. The stem Q1
    // yields the same key for any n.
    std::string key = stems[n % 4];
    for (size_t i = 0; i < key.size(); i++)
        if ((n >> (2 + i)) & 1) key[i] = upcase_char(key[i]);
    return key;
}

std::vector<Op> random_ops(uint32_t seed, int count, uint32_t key_range, bool twins) {
    std::mt19937 random(seed);
    std::vector<Op> ops;
    for (int i = 0; i < count; i++) {
        // The key is drawn before the kind. Swapping the draws would give each seed a different
        // sequence.
        uint32_t n = static_cast<uint32_t>(random() % key_range);
        std::string key = twins ? twin_key(n) : "k" + std::to_string(n);
        // Of the 20 values, 8 set, 4 remove, 3 get, 2 search ignoring case, 2 search exactly and 1
        // sets without growth. Sets outnumber removals, so the table fills up over time.
        uint32_t pick = static_cast<uint32_t>(random() % 20);
        OpKind kind = pick < 8    ? OpKind::set
                      : pick < 12 ? OpKind::remove
                      : pick < 15 ? OpKind::get
                      : pick < 17 ? OpKind::find_nocase
                      : pick < 19 ? OpKind::find_exact
                                  : OpKind::set_without_growth;
        ops.push_back({kind, key});
    }
    return ops;
}

// Grows a 250-bucket table past its growth steps, removes most keys, re-adds
// some and reads every one back.
std::vector<Op> grow_then_thin() {
    std::vector<Op> ops;
    for (int i = 0; i < 4000; i++) ops.push_back({OpKind::set, std::to_string(i)});
    // The different strides leave keys with different histories. 21 is removed here, set again by
    // the steps of 7 and stays, while 42 goes the same way but is removed once more by the steps
    // of 2.
    for (int i = 0; i < 4000; i += 3) ops.push_back({OpKind::remove, std::to_string(i)});
    for (int i = 0; i < 4000; i += 7) ops.push_back({OpKind::set, std::to_string(i)});
    // Runs past the last key on purpose: 4000 to 4095 were not set and must not be found.
    for (int i = 0; i < 4100; i += 5) ops.push_back({OpKind::get, std::to_string(i)});
    for (int i = 0; i < 4000; i += 2) ops.push_back({OpKind::remove, std::to_string(i)});
    for (int i = 0; i < 4000; i += 11) ops.push_back({OpKind::find_nocase, std::to_string(i)});
    return ops;
}

// Starting from 50 buckets, the table goes to 150, then 100, and stays at 100, since the floor
// stops the second shrink. That shrink still links all entries anew and so turns a chain a, d, c
// into a, c, d.
std::vector<Op> resized_by_hand() {
    std::vector<Op> ops = random_ops(7, 300, 80, false);
    ops.push_back({OpKind::grow, ""});
    for (Op& op : random_ops(8, 300, 80, false)) ops.push_back(op);
    ops.push_back({OpKind::shrink, ""});
    ops.push_back({OpKind::shrink, ""});
    for (Op& op : random_ops(9, 300, 80, true)) ops.push_back(op);
    ops.push_back({OpKind::clear, ""});
    for (Op& op : random_ops(10, 200, 80, true)) ops.push_back(op);
    return ops;
}

class HashAgainstModel : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(HashAgainstModel, EveryStepMatchesTheRules) {
    const SequenceCase& c = GetParam();
    hash_table table(c.buckets, 0);
    // Both sides must get the same flag before the first operation, as removal depends on it.
    table.ignore_case = c.ignore_case;
    ModelTable model(c.buckets);
    model.ignore_case = c.ignore_case != 0;
    std::vector<Op> ops = c.make();
    for (size_t i = 0; i < ops.size(); i++) {
        std::string where = std::string(c.name) + " step " + std::to_string(i) + " key '" + ops[i].key + "'";
        run_op(table, model, ops[i], where);
        // After a first mismatch the two sides have drifted apart, so further steps would only
        // report consequences of it.
        if (HasFatalFailure()) return;
        // Full comparisons are dear: after every step early on, then now and then.
        if (i < 200 || i % 499 == 0) expect_same(table, model, where);
        if (HasFatalFailure()) return;
    }
    expect_same(table, model, std::string(c.name) + " at the end");
    // Reads back each key the model still holds, by exact comparison, to show that none was lost
    // on the way.
    for (const std::string& key : model.keys()) {
        char* value = nullptr;
        EXPECT_EQ(table.find_key(key.c_str(), &value, 0), 1) << key;
    }
}

// A table that puts off placing keys ends with the buckets, counts and order
// of one that places each at once, whenever something makes it place them.
TEST_P(HashAgainstModel, PlacementPutOffEndsTheSame) {
    const SequenceCase& c = GetParam();
    hash_table table(c.buckets, 0);
    table.ignore_case = c.ignore_case;
    // Set before the first key, so the whole sequence runs with placement put off.
    table.defer_placement = true;
    ModelTable model(c.buckets);
    model.ignore_case = c.ignore_case != 0;
    std::vector<Op> ops = c.make();
    for (size_t i = 0; i < ops.size(); i++) {
        std::string where = std::string(c.name) + " step " + std::to_string(i) + " key '" + ops[i].key + "'";
        run_op(table, model, ops[i], where);
        if (HasFatalFailure()) return;
        // The count must be right even while keys wait to be placed, so it is compared at each
        // step. Chains and the other counters are compared only after place_all.
        EXPECT_EQ(table.count(), model.entries) << where;
        // True at steps 96, 193 and so on. The stretches between give keys time to pile up
        // unplaced, as far as the operations themselves do not force them into buckets.
        if (i % 97 == 96) {
            table.place_all();
            expect_same(table, model, where);
        }
        if (HasFatalFailure()) return;
    }
    table.place_all();
    expect_same(table, model, std::string(c.name) + " at the end");
}

// The bucket counts choose the rules under test. Tables of 1, 3 and 100 buckets stay below the
// growth limit of 200 and build long chains, while those of 250 may grow on their own.
// twins_exact_removal alone switches ignore_case off.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HashAgainstModel,
    ::testing::Values(
        SequenceCase{"twins_in_one_bucket", 1, 1, [] { return random_ops(1, 600, 64, true); }},
        SequenceCase{"twins_in_three_buckets", 3, 1, [] { return random_ops(2, 1500, 64, true); }},
        SequenceCase{"twins_exact_removal", 3, 0, [] { return random_ops(3, 1500, 64, true); }},
        SequenceCase{"dictionary_of_100", 100, 1, [] { return random_ops(4, 3000, 400, false); }},
        SequenceCase{"array_growing_under_churn", 250, 1, [] { return random_ops(5, 6000, 2000, false); }},
        SequenceCase{"array_grow_then_thin", 250, 1, grow_then_thin},
        SequenceCase{"resized_by_hand", 50, 1, resized_by_hand}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- growth

TEST(HashGrowth, TableOf250GrowsByTheRuleWithStaleCounts) {
    hash_table table;
    // Growth is tested before each insertion; resize leaves used buckets and
    // entries as they were, so the stale counts make the next sets grow again.
    const std::vector<std::pair<int, int32_t>> expected = {{563, 250}, {564, 350}, {565, 450},
                                                           {572, 450}, {573, 550}, {600, 550}};
    size_t next = 0;
    // Set 564 finds 563 entries in 225 used buckets, about 2.502 each, and grows to 350. Set 565
    // finds 564 entries over the same 225 and grows to 450. Now 450 < 2 * 225 fails, until a 226th
    // used bucket lets set 573 grow to 550.
    for (int i = 1; i <= 600; i++) {
        ASSERT_EQ(table.set(("key" + std::to_string(i)).c_str(), "v", 1), 1);
        // Each pair holds a number of sets and the bucket count after it. The pairs must be in
        // rising order, as next only moves forward.
        if (next < expected.size() && expected[next].first == i) {
            EXPECT_EQ(table.bucket_count, expected[next].second) << "after set " << i;
            next++;
        }
    }
    EXPECT_EQ(table.count(), 600);
    EXPECT_EQ(table.entries, 600);
    Texts keys = keys_of(table);
    ASSERT_EQ(keys.size(), 600u);
    // Four names give a readable hint when the order changes; the digest below covers all 600.
    EXPECT_EQ((Texts{keys.begin(), keys.begin() + 4}), (Texts{"key445", "key587", "key101", "key326"}));
    std::string joined;
    for (const std::string& key : keys) joined += (joined.empty() ? "" : ",") + key;
    EXPECT_EQ(md5_of(joined), "f6ad9e0895c467efc69f94c72f802d7f");  // the whole order after three growths
}

TEST(HashGrowth, SmallTablesAndSetsWithoutTheFlagNeverGrow) {
    hash_table dictionary(100, 0);
    hash_table no_flag;
    for (int i = 1; i <= 1000; i++) {
        std::string key = "key" + std::to_string(i);
        dictionary.set(key.c_str(), "v", 1);
        no_flag.set(key.c_str(), "v", 0);
    }
    EXPECT_EQ(dictionary.bucket_count, 100);
    EXPECT_EQ(dictionary.count(), 1000);
    // 1000 keys in 100 buckets are ten each, but a table below 200 buckets does not ask to grow.
    // The other table holds four per bucket and does ask; its sets passed 0 and so did not act on
    // it.
    EXPECT_EQ(dictionary.needs_resize(), 0);
    EXPECT_EQ(no_flag.bucket_count, 250);
    EXPECT_EQ(no_flag.needs_resize(), 1);
}

TEST(HashResize, RehashesInOldBucketOrder) {
    hash_table table(50, 0);
    set_all(table, fruit_keys);
    // Direction 0 changes nothing and answers 0, while a real resize answers 1.
    EXPECT_EQ(table.resize(0, 0), 0);
    EXPECT_EQ(table.resize(1, 0), 1);
    EXPECT_EQ(table.bucket_count, 150);
    EXPECT_EQ(keys_of(table),
              (Texts{"grape", "c",      "kiwi",   "b",     "nectarine", "banana",   "elderberry", "mango",
                     "cherry", "fig",   "tangerine", "orange", "ugli",  "apple",    "lemon",      "honeydew",
                     "strawberry", "yam", "xigua", "raspberry", "zucchini", "a",     "1",          "watermelon",
                     "2",      "date",  "quince", "10",    "papaya",    "vanilla"}));
    EXPECT_EQ(table.count(), 30);
    EXPECT_EQ(table.used_buckets, 20);  // not recomputed: the 50-bucket figure, though 26 are in use now
    // Each key must be reachable by its new index, so a node left in its old bucket would be
    // caught here.
    for (const std::string& key : fruit_keys) EXPECT_NE(table.find_node(key.c_str()), nullptr) << key;
}

TEST(HashResize, ShrinkHalvesButKeepsTheGrowStep) {
    hash_table table(250, 0);
    table.set("k", "v", 0);
    EXPECT_EQ(table.resize(-1, 0), 1);
    EXPECT_EQ(table.bucket_count, 125);
    // Half of 125 would be 62, so the floor of 100 applies.
    EXPECT_EQ(table.resize(-1, 0), 1);
    EXPECT_EQ(table.bucket_count, 100);
    EXPECT_EQ(table.find_node("k") != nullptr, true);
}

// ---------------------------------------------------------------- listings

TEST(HashListing, FindByValueCountsOccurrencesInListingOrder) {
    hash_table table(1, 0);
    table.set("k1", "red", 1);
    table.set("k2", "blue", 1);
    table.set("k3", "RED", 1);
    table.set("k4", "reddish", 1);  // listing order: k1, k4, k3, k2
    // After the value come the ignore-case flag, the number of leading characters to compare, with
    // 0 for the whole value, and the occurrence wanted. Occurrences 0 and 1 both mean the first.
    EXPECT_STREQ(table.find_by_value("red", 0, 0, 0), "k1");
    EXPECT_STREQ(table.find_by_value("red", 0, 0, 1), "k1");
    EXPECT_EQ(table.find_by_value("red", 0, 0, 2), nullptr);
    // Ignoring case, the matches in listing order are k1 (red) and k3 (RED), so the second is k3.
    EXPECT_STREQ(table.find_by_value("red", 1, 0, 2), "k3");
    EXPECT_STREQ(table.find_by_value("red", 0, 3, 2), "k4");  // first three characters
    // On three characters ignoring case, k1, k4 and k3 match in that order, and the third is k3.
    EXPECT_STREQ(table.find_by_value("red", 1, 3, 3), "k3");
    EXPECT_EQ(table.find_by_value("", 0, 0, 0), nullptr);
    EXPECT_EQ(table.find_by_value(nullptr, 0, 0, 0), nullptr);
}

TEST(HashListing, KeysAndValuesFillOnlyEmptySlots) {
    hash_table table(1, 0);
    set_all(table, {"x", "y", "z"});
    char** keys = nullptr;
    char** values = nullptr;
    int32_t count = table.keys_and_values(&keys, &values);
    EXPECT_EQ(count, 3);
    // Both slots are filled now, so the call is refused and the arrays are kept. The next call
    // shows that one filled slot is enough to refuse, and that the empty slot then stays null.
    EXPECT_EQ(table.keys_and_values(&keys, &values), 0);
    char** other = nullptr;
    EXPECT_EQ(table.keys_and_values(&other, &values), 0);
    EXPECT_EQ(other, nullptr);
    // The arrays still belong to the caller. Both have the length returned by the first call,
    // which take_array needs to release them.
    EXPECT_EQ(take_array(keys, count), (Texts{"x", "z", "y"}));
    EXPECT_EQ(take_array(values, count), (Texts{"v-x", "v-z", "v-y"}));
}

TEST(HashListing, TrimValuesByMode) {
    struct Case {
        const char* set;
        int32_t mode;
        const char* expected;
    };
    // Mode 0 trims both ends, 1 the left and 2 the right. A null or empty set stands for blank and
    // tab. With a tab alone, the outer tabs go but the blanks inside them stay, which leaves " a b
    // ".
    for (const Case& c : {Case{nullptr, 0, "a b"}, Case{"", 1, "a b \t"}, Case{" \t", 2, "\t a b"},
                          Case{"\t", 0, " a b "}}) {
        hash_table table(1, 0);
        table.set("k", "\t a b \t", 1);
        EXPECT_EQ(table.trim_values(c.set, c.mode), 0);
        char* value = nullptr;
        table.get("k", &value);
        EXPECT_STREQ(value, c.expected) << c.mode;
    }
}

TEST(HashListing, ClearKeepsTheBuckets) {
    hash_table table(50, 0);
    set_all(table, fruit_keys);
    EXPECT_EQ(table.clear(), 1);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.used_buckets, 0);
    EXPECT_EQ(table.longest_chain, 0);
    EXPECT_EQ(table.bucket_count, 50);
    EXPECT_EQ(keys_of(table), Texts{});
    // A set after clear must start a fresh chain in an emptied bucket, with no trace of the old
    // nodes.
    table.set("again", "v", 1);
    EXPECT_EQ(keys_of(table), Texts{"again"});
}

TEST(HashBinary, RawWordsAreKeptButNotListed) {
    // The second argument makes the table keep the pointer itself in place of a copied text. get
    // therefore returns the address of target, a local variable that the table must not free.
    hash_table table(10, 1);
    int target = 0;
    EXPECT_EQ(table.set("p", reinterpret_cast<const char*>(&target), 1), 1);
    char* value = nullptr;
    EXPECT_EQ(table.get("p", &value), 1);
    EXPECT_EQ(reinterpret_cast<int*>(value), &target);
    EXPECT_EQ(table.find_node("p")->raw, reinterpret_cast<intptr_t>(&target));
    // Starting at -1 shows that keys writes the 0 itself when it returns null.
    int32_t count = -1;
    EXPECT_EQ(table.keys(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table.find_key("p", &value, 0), 0);
    EXPECT_EQ(table.remove("p"), 1);  // the word itself is never released
}

// ---------------------------------------------------------------- console reports

class HashReport : public ::testing::Test {
protected:
    std::string out;
    hash_table table{1, 0};
    void SetUp() override {
        table.set("first", "1", 1);
        table.set("second", "a value longer than twenty characters", 1);
        table.set("third", "", 1);
        // Capture begins last, after the table is filled, so out holds only what the test itself
        // prints.
        term_capture_begin(&out);
    }
    // Ends the capture for a test that stops before it calls captured(); after captured() this is
    // a second call.
    void TearDown() override { term_capture_end(); }
    std::string captured() {
        term_capture_end();
        // Addresses differ from run to run, so each one is replaced by 0x? before texts are
        // compared.
        return std::regex_replace(out, std::regex("0x[0-9a-f]+"), "0x?");
    }
};

const std::string rule(70, '-');

TEST_F(HashReport, StatisticsHistogram) {
    table.print_statistics();
    std::string expected = "3 entries in table, 1 bucket(s) (100.00% use)\n";
    // The single bucket holds three entries, so only row 3 has figures: 1 bucket and 3 entries in
    // total.
    for (int j = 0; j <= 10; j++) {
        char line[80];
        snprintf(line, sizeof line, "Buckets with %2d or more entries: %d\t(Total: %d)\n", j, j == 3 ? 1 : 0,
                 j == 3 ? 3 : 0);
        expected += line;
    }
    expected += "Mean search distance per entry: 3.00\n";
    EXPECT_EQ(captured(), expected);
}

TEST_F(HashReport, DumpListsChainsAndCutsLongValues) {
    // The entries follow the chain order first, third, second. The value of second has 37
    // characters and is cut after 30, with three dots added.
    table.dump(0, 0, 0);
    EXPECT_EQ(captured(), rule + "\nhash_table object:0x? size:1\n" + rule +
                              "\nBucket(0) Node: 0x? chained nodes:3\n"
                              "   1: 0x? key:'first' => '1'\n"
                              "   2: 0x? key:'third' => ''\n"
                              "   3: 0x? key:'second' => 'a value longer than twenty cha...'\n"
                              "\nHash Table Statistics:\n"
                              "Root size:1 Found:1 (100.00%) Max depth:3 Nodes:3\n" +
                              rule + "\n");
}

TEST_F(HashReport, BriefHtmlDumpHasOnlyTheEntries) {
    // Unlike the full dump, this form prints long values whole, and an empty value leaves just the
    // blank after its key.
    table.dump(0, 1, 1);
    EXPECT_EQ(captured(),
              "<pre>\nfirst 1\nthird \nsecond a value longer than twenty characters\n</pre>\n");
}

TEST_F(HashReport, ConfigPrintsNodeCountUnderBucketCountLabel) {
    table.print_config(5);
    EXPECT_EQ(captured(),
              "table array:\t0x?\ntable size:\t1\nbucket_count:\t3\ntotal nodes:\t3\nmax_depth:\t3\n"
              "is_binary:\tFalse\nignore_case:\tTrue\nroot node: 0->0x? 'first'\n");
}

}  // namespace
