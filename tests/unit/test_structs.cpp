// The memory block table behind every struct, malloc and variable reference
// (disjoint numbers, checked accesses, release with the owning variable), the
// typed literal reader of setb and the struct field list splitter, and the
// evaluator's member read of an element when memory runs out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/language/memory_blocks.h"
#include "commands/language/structs.h"
#include "incw/allocation_faults.h"
#include "incw/dynamic_strings.h"
#include "interp/variables.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Releases every block it registered when it goes.
struct Blocks {
  // Kept in call order, so bases[k] is the region made for the k-th size asked for.
  std::vector<uint32_t> bases;
  ~Blocks() {
    for (uint32_t base : bases) vexaMemRelease(base);
  }
  // Passes no variable, so the block has no owner to go with and stays registered until the
  // destructor releases it. The table calls take no interpreter, so a block left behind would
  // still be there for later tests in the same process.
  uint32_t add(int64_t size) {
    uint32_t base = vexaMemRegister(MEM_MALLOC_BLOCK, nullptr, size);
    bases.push_back(base);
    return base;
  }
};

TEST(MemoryBlockTable, RegionsGetDisjointNonZeroNumbersBelow2To31) {
  Blocks blocks;
  const int64_t sizes[] = {1, 5, 16, 17, 4096, 3};
  for (int64_t size : sizes) ASSERT_NE(0u, blocks.add(size));
  for (size_t a = 0; a < blocks.bases.size(); ++a) {
    // The end is exclusive and summed in 64 bits, so it cannot wrap before it is compared with
    // 2^31. A base of 100 with size 5 would give 105, the first number past the region.
    uint64_t base = blocks.bases[a], end = base + (uint64_t)sizes[a];
    EXPECT_GT(base, 0u);
    EXPECT_LT(end, uint64_t(1) << 31);
    // One past a region's end belongs to no region.
    EXPECT_FALSE(vexaMemResolve((int64_t)end, 0, nullptr));
    for (size_t b = 0; b < blocks.bases.size(); ++b) {
      if (a == b) continue;
      uint64_t other = blocks.bases[b], other_end = other + (uint64_t)sizes[b];
      // Two half-open ranges are apart when one ends at or before the start of the other. Touching
      // ranges would pass here but fail the check above, since the end of the first would then
      // resolve inside the second.
      EXPECT_TRUE(end <= other || other_end <= base) << "regions " << a << " and " << b << " overlap";
    }
  }
}

TEST(MemoryBlockTable, BlocksAreZeroedAndSizesOutsideTheLimitsRefused) {
  Blocks blocks;
  uint32_t base = blocks.add(64);
  VexaMemView view;
  // Asserted rather than expected, because the loop below reads through view, which is only filled
  // in by a successful resolve.
  ASSERT_TRUE(vexaMemResolve(base, 64, &view));
  for (uint32_t k = 0; k < 64; ++k) EXPECT_EQ(0, view.bytes[k]);
  EXPECT_EQ(0u, vexaMemRegister(MEM_MALLOC_BLOCK, nullptr, 0));
  // The refusals call the table directly rather than blocks.add, so their 0 never enters the list
  // of numbers to release.
  EXPECT_EQ(0u, vexaMemRegister(MEM_MALLOC_BLOCK, nullptr, kVexaMemMaxBlock + 1));
}

// An access relative to the start of a ten-byte block. It is inside when 0 <= offset < 10, length
// is not negative and offset + length <= 10: {4, 6} ends at 10 and passes, {5, 6} ends at 11 and
// fails. A zero length is fine at offset 0 but not at offset 10, which is already outside.
struct AccessCase {
  int64_t offset;
  int64_t length;
  bool inside;
};

class CheckedAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(CheckedAccess, ResolvesOnlyAccessesWhollyInsideTheRegion) {
  const AccessCase &c = GetParam();
  Blocks blocks;
  uint32_t base = blocks.add(10);
  VexaMemView view;
  // The sum is made in int64_t because offset is signed 64-bit, so offset -1 gives the number just
  // below the block instead of wrapping around.
  bool inside = vexaMemResolve(base + c.offset, c.length, &view);
  EXPECT_EQ(c.inside, inside) << "offset " << c.offset << " length " << c.length;
  if (inside) {
    EXPECT_EQ(base, view.base);
    // base names the start of the region even when the access begins further in; offset carries
    // the distance, so the first byte asked for is bytes + offset.
    EXPECT_EQ((uint32_t)c.offset, view.offset);
    EXPECT_EQ(10u, view.size);
  }
}

INSTANTIATE_TEST_SUITE_P(TenByteBlock, CheckedAccess,
                         ::testing::Values(AccessCase{0, 10, true}, AccessCase{9, 1, true}, AccessCase{0, 0, true},
                                           AccessCase{4, 6, true}, AccessCase{10, 0, false},
                                           AccessCase{10, 1, false}, AccessCase{5, 6, false},
                                           AccessCase{0, 11, false}, AccessCase{-1, 1, false},
                                           AccessCase{0, -1, false}));

TEST(MemoryBlockTable, NumbersOfAReleasedRegionStopResolving) {
  uint32_t base = vexaMemRegister(MEM_MALLOC_BLOCK, nullptr, 8);
  // Resolving from the middle first shows that the failures below come from the release and not
  // from a bad number.
  ASSERT_TRUE(vexaMemResolve(base + 4, 4, nullptr));
  EXPECT_EQ(1, vexaMemRelease(base));
  EXPECT_FALSE(vexaMemResolve(base, 0, nullptr));
  EXPECT_FALSE(vexaMemResolve(base + 4, 1, nullptr));
  // A second release finds nothing and answers 0, where the first answered 1.
  EXPECT_EQ(0, vexaMemRelease(base));
  EXPECT_FALSE(vexaMemResolve(0, 0, nullptr));
  EXPECT_FALSE(vexaMemResolve(-5, 0, nullptr));
}

struct VariableRegions : ::testing::Test {
  InterpFixture fx;
  void SetUp() override { fx.open(); }
  void TearDown() override { fx.close(); }
  vexaVar *var(const char *name) { return vexaVarTarget(vexaGetVar(&fx.interp, name, -1)); }
};

TEST_F(VariableRegions, AValueRegionFollowsTheVariablesCurrentText) {
  ASSERT_EQ(0, set_var(&fx.interp, "v", "abc", nullptr));
  // The size is passed as 0 because the extent of a value region comes from the variable: "abc"
  // gives 4 readable bytes with its terminator, of which 3 can be written.
  uint32_t base = vexaMemRegister(MEM_VAR_VALUE, var("v"), 0);
  ASSERT_NE(0u, base);
  EXPECT_EQ(base, vexaMemRegister(MEM_VAR_VALUE, var("v"), 0));  // one region per variable
  VexaMemView view;
  EXPECT_TRUE(vexaMemResolve(base, 4, &view));        // the text and its terminator
  EXPECT_FALSE(vexaMemResolveWrite(base, 4, &view));  // a write keeps the terminator
  ASSERT_TRUE(vexaMemResolveWrite(base, 3, &view));
  ASSERT_EQ(0, set_var(&fx.interp, "v", "longer text", nullptr));
  // The base was taken while the value was "abc". "longer text" has 11 characters and "text"
  // starts at index 7, so 7 + 5 reaches exactly byte 12, the terminator included.
  ASSERT_TRUE(vexaMemResolve(base + 7, 5, &view));
  EXPECT_EQ(0, memcmp(view.bytes + view.offset, "text", 5));
  // Removing the variable ends its region without any call to vexaMemRelease.
  EXPECT_EQ(1, vexaRemoveVar(&fx.interp, "v"));
  EXPECT_FALSE(vexaMemResolve(base, 0, nullptr));
}

// The number of a record only identifies the variable: it resolves at exactly its base with length
// 0, and one byte of length or one step of offset is refused.
TEST_F(VariableRegions, ARecordLocatesItsVariableButHoldsNoBytes) {
  ASSERT_EQ(0, set_var(&fx.interp, "v", "abc", nullptr));
  uint32_t base = vexaMemRegister(MEM_VAR_RECORD, var("v"), 0);
  VexaMemView view;
  ASSERT_TRUE(vexaMemResolve(base, 0, &view));
  EXPECT_EQ(MEM_VAR_RECORD, view.kind);
  EXPECT_EQ(var("v"), view.var);
  EXPECT_FALSE(vexaMemResolve(base, 1, nullptr));
  EXPECT_FALSE(vexaMemResolve(base + 1, 0, nullptr));
}

TEST_F(VariableRegions, AnAdoptedBlockGoesWithItsOwnerAndItsFrame) {
  // Set before the frame "p" is pushed, so g and the block it adopts must outlive that frame,
  // while local is created inside it.
  ASSERT_EQ(0, set_var(&fx.interp, "g", "1", nullptr));
  uint32_t global_block = vexaMemRegister(MEM_STRUCT_BLOCK, nullptr, 8);
  vexaMemAdopt(global_block, var("g"));
  ASSERT_NE(nullptr, vexaPushCallFrame(&fx.interp, "p"));
  ASSERT_EQ(0, set_var(&fx.interp, "local", "1", nullptr));
  uint32_t local_block = vexaMemRegister(MEM_STRUCT_BLOCK, nullptr, 8);
  vexaMemAdopt(local_block, var("local"));
  // Dropping the frame removes local, and the adopted block must go with it although nothing
  // releases it by number.
  vexaDropCallFrame(&fx.interp);
  EXPECT_FALSE(vexaMemResolve(local_block, 0, nullptr));
  EXPECT_TRUE(vexaMemResolve(global_block, 8, nullptr));
  EXPECT_EQ(1, vexaRemoveVar(&fx.interp, "g"));
  EXPECT_FALSE(vexaMemResolve(global_block, 0, nullptr));
}

TEST_F(VariableRegions, RemovingAStructReleasesItsBlockAndMembers) {
  ASSERT_EQ(0, fx.eval("struct s {a 4 b 2}"));
  // The result of the struct command is the number of the new block as text. Its fields take 4 + 2
  // bytes, hence the length 6 resolved next.
  int64_t block = std::stoll(fx.result());
  ASSERT_TRUE(vexaMemResolve(block, 6, nullptr));
  ASSERT_EQ(0, fx.eval("struct unset s"));
  EXPECT_FALSE(vexaMemResolve(block, 0, nullptr));
  EXPECT_EQ(nullptr, vexaGetVar(&fx.interp, "s.a", -1));
  EXPECT_EQ(nullptr, vexaGetVar(&fx.interp, "s.b", -1));
}

TEST_F(VariableRegions, MemberLookupForTheEvaluatorCopiesTheFieldText) {
  ASSERT_EQ(0, fx.eval("struct s {a 4 b 3}; => s.b xyz"));
  // The text returned belongs to the caller and is released with free. "xyz" fills all three bytes
  // of b, so the copy has to bring its own terminator.
  char *text = resolveStructMember(&fx.interp, "s", "b");
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("xyz", text);
  free(text);
  EXPECT_EQ(nullptr, resolveStructMember(&fx.interp, "s", "zz"));
  EXPECT_EQ(nullptr, resolveStructMember(&fx.interp, "nothing", "a"));
  char item[] = "item", name[] = "s.b";
  char *words[] = {item, name, nullptr};
  EXPECT_EQ(0, vexaCommandStructItem(&fx.interp, 2, words, nullptr));
  EXPECT_EQ("xyz", fx.result());
}

TEST_F(VariableRegions, AnElementsMemberReadThatRunsOutOfMemoryFailsTheScript) {
  // a(1) holds the name "s", so $a(1).name reads s.name. This first read succeeds, which shows
  // that the later failure comes from the armed fault alone.
  ASSERT_EQ(0, fx.eval("struct s {name 8}; => s.name hi; set a(1) s; set before $a(1).name"));
  ASSERT_EQ("hi", fx.result());
  // Armed only after the setup script has run, so that the fault is met by the read under test.
  vexaFailNextAllocation(VEXA_ALLOC_MEMBER_TEXT);
  // Not the element's text with ".name" after it: the read fails.
  EXPECT_EQ(1, fx.eval("set after $a(1).name"));
  // Cleared before the checks, so a fault that was not used up cannot reach later allocations.
  vexaClearAllocationFaults();
  EXPECT_EQ("Memory allocation", fx.result());
  // The word failed before set could run, so the variable was never made.
  EXPECT_EQ(nullptr, vexaGetVar(&fx.interp, "after", -1));
}

// The radix code is the return value: 1 decimal, 3 hexadecimal, 4 binary, 5 octal with a leading
// 0, 6 octal with 0o, and 0 for no literal. width counts the bytes the value needs, so 0x123 takes
// 2; decimal numbers give 0.
struct LiteralCase {
  const char *text;
  int32_t radix;
  int64_t value;
  int32_t width;
};

class TypedLiteral : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(TypedLiteral, ReadsRadixValueAndByteWidth) {
  const LiteralCase &c = GetParam();
  // Both outputs start at -1, so a refused text such as "abc" passes only if the parser itself
  // sets them to 0.
  int64_t value = -1;
  int32_t width = -1;
  EXPECT_EQ(c.radix, vexaParseTypedLiteral(c.text, &value, &width)) << c.text;
  EXPECT_EQ(c.value, value) << c.text;
  EXPECT_EQ(c.width, width) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Literals, TypedLiteral,
    ::testing::Values(LiteralCase{"0x1F", 3, 31, 1}, LiteralCase{"&hFFFF", 3, 65535, 2},
                      LiteralCase{"0X123", 3, 0x123, 2}, LiteralCase{"0b101", 4, 5, 1},
                      LiteralCase{"&B111111111", 4, 511, 2}, LiteralCase{"017", 5, 15, 1},
                      LiteralCase{"0o17", 6, 15, 1}, LiteralCase{"0O777", 6, 511, 2}, LiteralCase{"42", 1, 42, 0},
                      LiteralCase{"-7", 1, -7, 0}, LiteralCase{"0", 1, 0, 0}, LiteralCase{"2.9", 1, 2, 0},
                      LiteralCase{"abc", 0, 0, 0}, LiteralCase{"0x", 0, 0, 0}, LiteralCase{"0xZZ", 0, 0, 0},
                      LiteralCase{"0b102", 0, 0, 0}, LiteralCase{"", 0, 0, 0}));

struct FieldsCase {
  const char *text;
  std::vector<std::string> fields;
};

class StructFieldList : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(StructFieldList, SplitsLinesGroupsAndWordPairs) {
  const FieldsCase &c = GetParam();
  char **items = nullptr;
  int32_t count = vexaStructParseFields(c.text, &items);
  std::vector<std::string> got;
  // A null item is spelled out because building a std::string from a null pointer is undefined.
  for (int32_t k = 0; k < count; ++k) got.push_back(items[k] ? items[k] : "<null>");
  free_string_array(&items, count);
  EXPECT_EQ(c.fields, got) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    FieldTexts, StructFieldList,
    ::testing::Values(FieldsCase{"a 2 b 3", {"a 2", "b 3"}}, FieldsCase{"\n  r 5\n  g 5\n", {"r 5", "g 5"}},
                      FieldsCase{"a 2 b", {"a 2 b"}},  // an odd word count stays one field
                      FieldsCase{"a\t2  b 3 c 4 d 5", {"a 2", "b 3", "c 4", "d 5"}},
                      FieldsCase{"{a {2}}", {"a {2}"}}, FieldsCase{"a", {"a"}}, FieldsCase{"", {}}));

}  // namespace
