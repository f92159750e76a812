// Base64 encoding and decoding of byte buffers. The encoder places a line end
// after every full line of output; the decoder reads groups of four alphabet
// characters and ignores line ends, blanks and any other byte.
#include "incw/base64.h"

#include <cstdlib>
#include <cstring>

namespace {

// The position of a character here is its 6-bit value: the encoder indexes this text directly and
// DecodeTable inverts it, so both directions change together.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 255;
constexpr uint8_t kPadding = 64;

// The 6-bit value of each byte, 64 for "=", 255 for bytes outside the alphabet.
struct DecodeTable {
  uint8_t value[256];
  DecodeTable() {
    memset(value, kNotInAlphabet, sizeof value);
    for (uint8_t i = 0; i < 64; i++) value[static_cast<unsigned char>(kAlphabet[i])] = i;
    value[static_cast<unsigned char>('=')] = kPadding;
  }
};

// Filled during static initialisation, so a static initialiser in another source file may run
// before it and must not decode.
const DecodeTable decode_table;

}  // namespace

char *EncodeString64(const unsigned char *bytes, char **slot, size_t count, int32_t width, int16_t line_end) {
  if (!slot || *slot || !bytes) return nullptr;
  // A width below 4 turns line breaks off. Others round up to whole groups, so 10 becomes 12 and a
  // line end can only fall between groups.
  size_t line = width < 4 ? 0 : (static_cast<size_t>(width) + 3) / 4 * 4;
  size_t characters = (count + 2) / 3 * 4;
  // Two bytes are reserved per line end even if only "\n" is written; the constant part covers the
  // terminator, also when count is 0.
  size_t room = characters + 6 + (line ? (characters / line + 1) * 2 : 0);
  char *text = static_cast<char *>(malloc(room));
  if (!text) return nullptr;
  char *out = text;
  size_t written = 0;  // characters without line ends
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    // Three bytes form 24 bits, read from the top six at a time: "Man" is 0x4D616E, giving 19, 22,
    // 5, 46 and so "TWFu".
    uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) *out++ = kAlphabet[(group >> shift) & 63];
    written += 4;
    if (line && written % line == 0) {
      if (line_end) *out++ = '\r';
      *out++ = '\n';
    }
  }
  // One or two bytes can remain. One gives two characters and "==" ("M" becomes "TQ=="), two give
  // three characters and "=".
  size_t left = count - i;
  if (left > 0) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (left == 2) group |= uint32_t{bytes[i + 1]} << 8;
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
  *slot = text;
  return text;
}

size_t DecodeString64(const char *text, unsigned char **slot) {
  if (!slot || *slot || !text) return 0;
  size_t length = strlen(text);
  if (length <= 3) return 0;
  unsigned char *block = static_cast<unsigned char *>(calloc(length + 1, 1));
  if (!block) return 0;
  size_t count = 0;
  uint8_t group[4];
  int held = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    uint8_t value = decode_table.value[*p];
    if (value == kNotInAlphabet) continue;
    group[held++] = value;
    // Groups are counted over accepted characters only, so line ends may fall inside one. A last
    // group of fewer than four is dropped: "TWFuTQ" yields three bytes.
    if (held < 4) continue;
    held = 0;
    block[count++] = static_cast<unsigned char>((group[0] * 4 + group[1] / 16) & 0xFF);
    // Padding ends only its own group and reading goes on, so "TQ==TQ==" decodes to two bytes.
    if (group[2] == kPadding) continue;
    block[count++] = static_cast<unsigned char>(((group[1] % 16) * 16 + group[2] / 4) & 0xFF);
    if (group[3] == kPadding) continue;
    block[count++] = static_cast<unsigned char>(((group[2] % 4) * 64 + group[3]) & 0xFF);
  }
  block[count] = '\0';
  *slot = block;
  // The count can be 0 with a block in the slot, as for a long text without alphabet characters,
  // so the caller decides by the slot whether to free. Decoded bytes may include zeros, which
  // makes strlen no substitute for the count.
  return count;
}
