// Fuzz target: the number-text readers and classifiers in every radix, the radix
// writers read back by their readers, and wildcard_match against a reference
// matcher on texts short enough to bound its work.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "incw/number_text.h"
#include "incw/radix.h"
#include "incw/wildcard.h"

namespace {

// Aborting is what makes the fuzzer report the input, and callers rely on no return: a pointer
// tested just before is used straight after.
[[noreturn]] void fail(const char *what, const std::string &detail) {
  fprintf(stderr, "fuzz_text: %s: '%s'\n", what, detail.c_str());
  abort();
}

// Takes a C string, so it sees the input only up to its first zero byte.
void read_every_way(const char *text) {
  const char *end = nullptr;
  double d = read_decimal(text, &end);
  if (end < text || end > text + strlen(text)) fail("read_decimal ends outside the text", text);
  char printed[kDouble15TextSize];
  size_t n = format_double15(d, printed, sizeof printed);
  if (n >= sizeof printed || n != strlen(printed)) fail("format_double15 length", text);
  // Cleared so that read_int64 cannot pass the range check on the position read_decimal left
  // behind.
  end = nullptr;
  int64_t i = read_int64(text, &end);
  if (end < text || end > text + strlen(text)) fail("read_int64 ends outside the text", text);
  (void)i;

  // Everything is read; only the classifiers' agreement is checked.
  uint64_t sink = static_cast<uint64_t>(is_number_chars(text) + is_octal_text(text) + is_binary_text(text) +
                                        is_hex_text(text) + is_hex_digits_text(text) + is_sci_text(text) +
                                        is_float_text(text) + is_operator_start(text) + number_text_kind(text));
  // Checked one way only: a numeric text need not be an integer.
  if (is_integer_text(text) && !is_numeric_text(text)) fail("an integer text that is not numeric", text);
  // Goes past the bases write_and_read uses, to 0, 1 and 33; the results are not compared.
  for (int32_t base = 0; base <= 33; ++base) sink += static_cast<uint64_t>(base_text_to_int64(text, base));
  sink += static_cast<uint64_t>(hex_text_to_int32(text));
  sink += static_cast<uint64_t>(hex_text_to_int64(text)) + static_cast<uint64_t>(binary_text_to_int64(text)) +
          static_cast<uint64_t>(octal_text_to_int64(text));
  int32_t count = 0;
  sink += static_cast<uint64_t>(parse_hex_escape(text, &count)) + static_cast<uint64_t>(parse_octal_escape(text, &count));
  sink += text_to_ip(text);
  (void)sink;

  // A text of up to 4096 characters can describe more than 64 bytes, so the size passed must bound
  // the write.
  uint8_t bytes[64];
  hex_text_to_bytes(text, bytes, sizeof bytes);
  char *packed = pack_digits(text, 0);
  if (packed) {
    char *unpacked = unpack_digits(packed, 0);
    free(unpacked);
  }
  free(packed);
}

// Values written by the radix writers must read back the same.
void write_and_read(uint64_t bits) {
  int64_t value = static_cast<int64_t>(bits);
  // Keeps the low 32 bits: 0xFFFFFFFF gives -1 here but 4294967295 in value.
  int32_t small = static_cast<int32_t>(bits);
  char text[80];
  for (int32_t base = 2; base <= 32; ++base) {
    int_to_base_text(small, text, sizeof text, base);
    // Negative values and bases above 16 are written but not compared.
    if (base <= 16 && small >= 0 && base_text_to_int64(text, base) != small) fail("int_to_base_text read back", text);
  }
  for (int32_t base = 2; base <= 16; ++base) {
    // The last argument varies from 0 to 69 (bits 255 gives 45) and must not change the value read
    // back.
    char *written = int64_to_base_text(value, base, static_cast<int32_t>(bits % 70));
    if (!written) fail("int64_to_base_text gave nothing", std::to_string(base));
    if (static_cast<uint64_t>(base_text_to_int64(written, base)) != bits) fail("int64_to_base_text read back", written);
    free(written);
  }
  int64_to_binary_text(value, text, 64);
  if (binary_text_to_int64(text) != value) fail("binary text read back", text);
  char *octal = int64_to_octal_text(value, static_cast<int16_t>(bits & 1));
  std::string trimmed(octal);
  free(octal);
  // The octal text may end in a line end; one is dropped before reading back.
  if (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  if (octal_text_to_int64(trimmed.c_str()) != value) fail("octal text read back", trimmed);
  // Inputs under five bytes leave this half zero, which skips the check.
  uint32_t address = static_cast<uint32_t>(bits >> 32);
  if (address != 0 && text_to_ip(ip_to_text(text, address)) != address) fail("IP text read back", text);
}

// Whole-text match by dynamic programming over (text position, pattern position).
bool reference_match(const std::string &text, const std::string &pattern, bool nocase) {
  auto fold = [nocase](char c) { return nocase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  size_t n = text.size(), m = pattern.size();
  std::vector<char> row(m + 1, 0), next(m + 1, 0);
  // row[j]: text[i..] matches pattern[j..]; filled from the end of the text.
  row[m] = 1;
  // With no text left only stars match: "a**" gives 0, 1, 1, 1.
  for (size_t j = m; j-- > 0;) row[j] = pattern[j] == '*' && row[j + 1];
  for (size_t i = n; i-- > 0;) {
    next.assign(m + 1, 0);
    // Runs downwards because a star needs next[j + 1], where it matches nothing; row[j] is the
    // star taking this character and staying. For "ab" against "a*", row[0] goes 0, 0, 1.
    for (size_t j = m; j-- > 0;) {
      char p = pattern[j];
      if (p == '*')
        next[j] = next[j + 1] || row[j];
      else
        next[j] = (p == '?' || fold(p) == fold(text[i])) && row[j + 1];
    }
    row.swap(next);
  }
  return row[0] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Text and pattern together stay within 4096 bytes, so one reference match takes at most 2048 *
  // 2048 steps.
  if (size > 4096) return 0;
  std::string all(reinterpret_cast<const char *>(data), size);
  read_every_way(all.c_str());

  uint64_t bits = 0;
  // The first byte is the lowest: bytes 01 02 give 513, and missing bytes count as zero.
  for (size_t k = 0; k < 8 && k < size; ++k) bits |= static_cast<uint64_t>(data[k]) << (8 * k);
  write_and_read(bits);

  // Text and pattern: the parts before and after the first NUL byte, else halves.
  size_t cut = all.find('\0');
  std::string text = cut == std::string::npos ? all.substr(0, size / 2) : all.substr(0, cut);
  std::string pattern = cut == std::string::npos ? all.substr(size / 2) : all.substr(cut + 1);
  // wildcard_match stops at a zero byte but reference_match goes by size, so both must get the
  // same pattern.
  pattern.resize(strlen(pattern.c_str()));
  for (int16_t nocase = 0; nocase <= 1; ++nocase) {
    bool got = wildcard_match(text.c_str(), pattern.c_str(), nocase) != 0;
    if (got != reference_match(text, pattern, nocase != 0))
      fail(nocase ? "wildcard_match (nocase) differs" : "wildcard_match differs", text + "|" + pattern);
  }
  return 0;
}
