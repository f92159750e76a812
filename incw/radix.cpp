// Radix texts: conversions between numbers and their binary, octal, hexadecimal
// and base-n texts, hexadecimal byte texts and escapes, IPv4 texts, packed digit
// texts and bit reversal.
#include "incw/radix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/char_class.h"
#include "incw/string_search.h"

namespace {

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

const char* skip_blanks(const char* p) {
  while (vexaIsBlank(*p)) p++;
  return p;
}

// Skips leading blanks and tabs and one "&h" or "0x" in any case.
const char* skip_hex_prefix(const char* text) {
    const char* p = skip_blanks(text);
    // The second character is read only after "&" or "0", so an empty text is not read past its
    // terminator. A "0" without "x" stays, as it is a digit of the number.
    if (p[0] != '&' && p[0] != '0') return p;
    char second = downcase_char(p[1]);
    if ((p[0] == '&' && second == 'h') || (p[0] == '0' && second == 'x')) p += 2;
    return p;
}

// length leaves out the terminator, and text needs none of its own. The caller owns the copy and
// releases it with free; null means the allocation failed.
char* heap_copy(const char* text, size_t length) {
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

// ---------------------------------------------------------------- base texts

char* int_to_base_text(int32_t value, char* buffer, int32_t buffer_size, int32_t base) {
    // With no room for even a terminator the buffer is not touched; the other refusals leave an
    // empty text in it.
    if (buffer == nullptr || buffer_size < 1) return buffer;
    buffer[0] = '\0';
    if (base < 2 || base > 32 || buffer_size < 32) return buffer;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    // The longest case is the lowest 32-bit value in base 2: 32 digits and the "-", 33 characters.
    char reversed[40];
    int32_t n = 0;
    // Widened to 64 bits before the sign change, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    // Digits come out lowest first and are turned round below: -10 in base 2 collects "0101" and
    // "-", and is written as "-1010". Testing at the end of the loop gives 0 its one digit.
    do {
        reversed[n++] = kDigits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (value < 0) reversed[n++] = '-';
    // A negative 32-bit value in base 2 needs up to 34 bytes: refuse rather than
    // overrun a smaller buffer.
    if (n + 1 > buffer_size) return buffer;
    for (int32_t i = 0; i < n; i++) buffer[i] = reversed[n - 1 - i];
    buffer[n] = '\0';
    return buffer;
}

// Digits are written backwards from the end of text, so nothing has to be reversed: 255 in base 16
// with width 4 writes "F", "F", then two zeros, giving "00FF". The caller frees the result.
char* int64_to_base_text(int64_t value, int32_t base, int32_t width) {
    if (base < 2 || base > 16) return nullptr;
    constexpr int32_t kMaxLength = 65;
    char text[kMaxLength + 1];
    char* end = text + kMaxLength;
    char* p = end;
    // Taken as unsigned, a negative value shows its two's complement bits: -1 in base 16 gives
    // sixteen "F".
    uint64_t v = static_cast<uint64_t>(value);
    do {
        *--p = "0123456789ABCDEF"[v % static_cast<uint64_t>(base)];
        v /= static_cast<uint64_t>(base);
    } while (v != 0);
    // Without this cap the padding loop would write in front of text. A width below the digit
    // count adds nothing and cuts nothing.
    if (width > kMaxLength) width = kMaxLength;
    while (end - p < width) *--p = '0';
    return heap_copy(p, static_cast<size_t>(end - p));
}

int64_t base_text_to_int64(const char* text, int32_t base) {
    if (text == nullptr || text[0] == '\0' || base < 2 || base > 16) return 0;
    static const char kAlphabet[] = "0123456789ABCDEFX";
    auto value_of = [](char c) -> int32_t {
        // strchr also finds the terminator of kAlphabet, so a zero character would get the value
        // 17 without this test.
        const char* at = c != '\0' ? strchr(kAlphabet, upcase_char(c)) : nullptr;
        return at != nullptr ? static_cast<int32_t>(at - kAlphabet) : -1;
    };
    auto is_base_digit = [&](char c) {
        int32_t v = value_of(c);
        return v >= 0 && v < base;
    };
    const char* p = text + strlen(text) - 1;
    // Trailing characters that are not digits of the base are stepped over.
    while (p >= text && !is_base_digit(*p)) p--;
    // weight is the worth of the current place, multiplied by the base for each step to the left.
    // "z101!" in base 2 steps over "!", adds 1, 0 and 4 to make 5, and stops at "z". Unsigned
    // arithmetic makes overflow wrap.
    uint64_t value = 0, weight = 1;
    for (; p >= text && is_base_digit(*p); p--) {
        value += static_cast<uint64_t>(value_of(*p)) * weight;
        weight *= static_cast<uint64_t>(base);
    }
    return static_cast<int64_t>(value);
}

// --------------------------------------------------------------- hexadecimal

int32_t hex_digit_value(int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t is_hex_digit_char(int32_t c) { return hex_digit_value(c) >= 0 ? 1 : 0; }

int32_t hex_pair_value(int32_t first, int32_t second) {
    // Brings a sign-extended char into 0 to 255, so that bytes above 127 are caught by the test
    // below instead of arriving as negative numbers.
    first &= 0xFF;
    second &= 0xFF;
    if (first == 0 || second == 0 || first > 127 || second > 127) return 0;
    int32_t high = hex_digit_value(first), low = hex_digit_value(second);
    // A character that is no digit counts as 0 in its own half only: "G1" gives 1 and "1G" gives
    // 16.
    return (high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low);
}

char* byte_to_hex_pair(uint8_t byte) {
    static char pair[3];
    pair[0] = "0123456789ABCDEF"[byte >> 4];
    pair[1] = "0123456789ABCDEF"[byte & 15];
    pair[2] = '\0';
    return pair;
}

char* bytes_to_hex_text(const uint8_t* bytes, int32_t count, char* buffer, int32_t buffer_size) {
    if (bytes == nullptr || buffer == nullptr || count <= 0 || buffer_size <= 0) return buffer;
    // One byte is set aside for the terminator before halving: a buffer of 6 holds two bytes as
    // four characters, and a buffer of 1 gets only the terminator.
    int32_t n = (buffer_size - 1) / 2;
    if (n > count) n = count;
    for (int32_t i = 0; i < n; i++) {
        buffer[2 * i] = "0123456789ABCDEF"[bytes[i] >> 4];
        buffer[2 * i + 1] = "0123456789ABCDEF"[bytes[i] & 15];
    }
    buffer[2 * n] = '\0';
    return buffer;
}

uint8_t* hex_text_to_bytes(const char* text, uint8_t* buffer, int32_t buffer_size) {
    if (text == nullptr || buffer == nullptr) return buffer;
    size_t length = strlen(text);
    size_t bytes = (length + 1) / 2;
    // buffer_size is tested for being below 1 before the cast, which would turn a negative size
    // into a huge one.
    if (length <= 1 || buffer_size < 1 || bytes + 1 > static_cast<size_t>(buffer_size)) {
        return buffer;
    }
    // "ABC" has length 3 and makes two bytes, 0xAB and 0, so it needs a buffer of 3 with the
    // terminator. The data may hold zero bytes itself, so its size has to come from the text
    // length, not from the terminator.
    for (size_t i = 0; i < bytes; i++) {
        bool pair = 2 * i + 1 < length;
        buffer[i] = pair ? static_cast<uint8_t>(hex_pair_value(text[2 * i], text[2 * i + 1])) : 0;
    }
    buffer[bytes] = 0;
    return buffer;
}

int32_t parse_hex_escape(const char* text, int32_t* count) {
    int32_t used = 0, value = 0;
    if (text != nullptr) {
        // The terminator is no digit, so a short text ends the loop by itself. "4G" gives 4 with a
        // count of 1; a count of 0 tells "no digit" from a real 0.
        for (; used < 2 && hex_digit_value(text[used]) >= 0; used++) {
            value = value * 16 + hex_digit_value(text[used]);
        }
    }
    if (count != nullptr) *count = used;
    return value;
}

int32_t parse_octal_escape(const char* text, int32_t* count) {
    int32_t used = 0, value = 0;
    if (text != nullptr) {
        const char* p = skip_blanks(text);
        // used counts from p, after the blanks, so *count is not the distance from text when
        // blanks were skipped: "  101" gives 65 and a count of 3.
        for (; used < 3 && is_octal_digit(p[used]); used++) value = value * 8 + (p[used] - '0');
    }
    if (count != nullptr) *count = used;
    // Three octal digits can reach 511, and the mask keeps one byte: "400" is 256 and gives 0.
    return value & 0xFF;
}

int32_t hex_text_to_int32(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_hex_prefix(text);
    // Characters after the eighth are not looked at, while a bad one among the first eight makes
    // the whole result 0: "12G" gives 0, not 18.
    size_t used = strnlen(p, 8);
    if (used == 0) return 0;
    // Eight digits reach 0xFFFFFFFF, which 64 bits hold without overflow, so the range can be
    // tested at the end: "7FFFFFFF" passes, "80000000" gives 0.
    int64_t value = 0;
    for (size_t i = 0; i < used; i++) {
        int32_t digit = hex_digit_value(p[i]);
        if (digit < 0) return 0;
        value = value * 16 + digit;
    }
    return value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

int64_t hex_text_to_int64(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_hex_prefix(text);
    size_t run = 0;
    while (hex_digit_value(p[run]) >= 0) {
        // The run is measured before converting, because a 17th digit would push the first one out
        // of the 64 bits. Sixteen digits fill them exactly, so sixteen "F" give -1.
        if (++run > 16) return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < run; i++) value = value * 16 + static_cast<uint64_t>(hex_digit_value(p[i]));
    return static_cast<int64_t>(value);
}

// ------------------------------------------------------------- binary, octal

int64_t binary_text_to_int64(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    const char* p = text;
    if ((p[0] == '0' || p[0] == '&') && (p[1] == 'b' || p[1] == 'B')) p += 2;
    uint64_t value = 0;
    for (; *p != '\0'; p++) {
        // One wrong character rejects the whole text, unlike octal_text_to_int64, which keeps what
        // it read up to there. "0b101" builds 1, 2, 5; a prefix alone gives 0.
        if (*p != '0' && *p != '1') return 0;
        value = (value << 1) | static_cast<uint64_t>(*p - '0');
    }
    return static_cast<int64_t>(value);
}

char* int64_to_binary_text(int64_t value, char* buffer, int32_t n) {
    if (buffer == nullptr) return nullptr;
    if (n < 0) n = 0;
    if (n > 64) n = 64;
    uint64_t v = static_cast<uint64_t>(value);
    // The count runs down from bit 63, so a small value shows only zeros unless n is large: 5 with
    // n = 8 gives "00000000", and with n = 64 a text ending in "101".
    for (int32_t i = 0; i < n; i++) buffer[i] = ((v >> (63 - i)) & 1) != 0 ? '1' : '0';
    buffer[n] = '\0';
    return buffer;
}

char* int64_to_octal_text(int64_t value, int16_t prefix) {
    // Room for "0o", the 22 octal digits that 64 bits can need, the newline and the terminator.
    char text[2 + 22 + 2];
    snprintf(text, sizeof text, "%s%llo\n", prefix != 0 ? "0o" : "",
             static_cast<unsigned long long>(value));
    return heap_copy(text, strlen(text));
}

int64_t octal_text_to_int64(const char* text) {
    if (text == nullptr) return 0;
    const char* p = skip_blanks(text);
    if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) p += 2;
    uint64_t value = 0;
    // The first character that is no octal digit ends the number without an error: "0o178" gives
    // 1, then 15, and stops at "8".
    for (; is_octal_digit(*p); p++) value = value * 8 + static_cast<uint64_t>(*p - '0');
    return static_cast<int64_t>(value);
}

// --------------------------------------------------------------------- IPv4

char* ip_to_text(char* buffer, uint32_t address) {
    if (buffer == nullptr) return nullptr;
    snprintf(buffer, 16, "%i.%i.%i.%i", static_cast<int>(address >> 24),
             static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
             static_cast<int>(address & 0xFF));
    return buffer;
}

char* ip_to_text_static(uint32_t address) {
    // Shared by all calls, so two addresses in one print statement need ip_to_text with separate
    // buffers.
    static char buffer[16];
    return ip_to_text(buffer, address);
}

namespace {

// A part that begins with "0": the digits after it in base 8, "8" and "9" at their
// face value.
int32_t octal_part_value(const char* digits) {
    // Starts after the leading "0", so "0" alone gives 0, "010" gives 8 and "0377" gives 255.
    int32_t value = 0;
    for (const char* p = digits + 1; *p != '\0'; p++) {
      if (!vexaIsDigit(*p)) return 0;
      value = value * 8 + (*p - '0');
    }
    return value;
}

// The caller lets at most three digits through, so the value stays at 999 or below and cannot
// overflow.
int32_t decimal_part_value(const char* digits) {
    int32_t value = 0;
    for (const char* p = digits; *p != '\0'; p++) value = value * 10 + (*p - '0');
    return value;
}

}  // namespace

uint32_t text_to_ip(const char* text) {
    if (text == nullptr || text[0] == '\0' || count_char(text, '.') > 3) return 0;
    uint32_t address = 0;
    int32_t parts = 0;
    const char* p = text;
    while (*p != '\0') {
        char digits[8];
        int32_t n = 0;
        for (; *p != '\0' && *p != '.' && *p != ' '; p++) {
          if (!vexaIsDigit(*p)) continue;
          // Keeps n at 5 or below, so the digits and their terminator fit the 8 bytes.
          if (n == 5) return 0;  // longer than any allowed part
          digits[n++] = *p;
        }
        // Exactly one separator is consumed, so two in a row make an empty part of value 0:
        // "10..1" gives 0x0A000100.
        if (*p != '\0') p++;  // the "." or space that ended the part
        digits[n] = '\0';
        // An octal part may have four characters because its leading "0" is one of them: "0377" is
        // the longest form of 255.
        if (n > (digits[0] == '0' ? 4 : 3)) return 0;
        int32_t value = digits[0] == '0' ? octal_part_value(digits) : decimal_part_value(digits);
        // Spaces also end parts and are not in the count of dots above, so a fifth part is still
        // possible here; it would make the shift below negative.
        if (value >= 256 || parts == 4) return 0;
        address |= static_cast<uint32_t>(value) << (24 - 8 * parts);
        parts++;
    }
    return address;
}

// ------------------------------------------------------------ packed digits

namespace {

// Codes 1-10 are "0"-"9", then "+", ",", "-", ".", space; 0 for anything else.
int32_t pack_code(char c) {
  if (vexaIsDigit(c)) return c - '0' + 1;
  // strchr would find the terminator for a zero character and give 16, which does not fit a half
  // byte. The order of the signs must stay the same as in unpack_char.
  const char* at = c != '\0' ? strchr("+,-. ", c) : nullptr;
  return at != nullptr ? static_cast<int32_t>(at - "+,-. ") + 11 : 0;
}

char unpack_char(int32_t code) {
    // Valid for codes 1 to 15 only; unpack_digits stops at a 0 before calling.
    return code <= 10 ? static_cast<char>('0' + code - 1) : "+,-. "[code - 11];
}

}  // namespace

char* pack_digits(const char* text, int32_t n) {
    if (text == nullptr || text[0] == '\0') return nullptr;
    size_t length = n > 0 ? strnlen(text, static_cast<size_t>(n)) : strlen(text);
    // One byte per pair, one for an odd last character and the terminator: 5 characters need 3 + 1
    // bytes, and 5 / 2 + 2 is 4.
    char* packed = static_cast<char*>(malloc(length / 2 + 2));
    if (packed == nullptr) return nullptr;
    size_t out = 0;
    for (size_t i = 0; i < length; i += 2) {
        int32_t high = pack_code(text[i]);
        if (high == 0) break;
        int32_t low = i + 1 < length ? pack_code(text[i + 1]) : 0;
        // The high half is at least 1 here, so no packed byte is zero and the result is an
        // ordinary terminated text. "12+" packs to 0x23 and 0xB0.
        packed[out++] = static_cast<char>(high << 4 | low);
        // An empty low half marks the end, whether the text ran out or an unpackable character
        // came; unpack_digits stops at the same mark.
        if (low == 0) break;
    }
    packed[out] = '\0';
    return packed;
}

char* unpack_digits(const char* packed, int32_t n) {
    if (packed == nullptr || packed[0] == '\0') return nullptr;
    size_t length = n > 0 ? strnlen(packed, static_cast<size_t>(n)) : strlen(packed);
    char* text = static_cast<char*>(malloc(2 * length + 1));
    if (text == nullptr) return nullptr;
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        uint8_t byte = static_cast<uint8_t>(packed[i]);
        int32_t high = byte >> 4, low = byte & 15;
        // 0x23 and 0xB0 give "1", "2" and "+", then the 0 in the low half ends the text.
        if (high == 0) break;
        text[out++] = unpack_char(high);
        if (low == 0) break;
        text[out++] = unpack_char(low);
    }
    text[out] = '\0';
    return text;
}

// ------------------------------------------------------------- bit reversal

uint64_t reverse_bits64(uint64_t value) {
    uint64_t reversed = 0;
    // All 64 steps are needed even when value has become 0, as each one moves the earlier bits a
    // place further up; bit 0 ends as bit 63.
    for (int i = 0; i < 64; i++, value >>= 1) reversed = (reversed << 1) | (value & 1);
    return reversed;
}

// The low 32 bits arrive reversed in the upper half, and the shift brings them down: 1 gives
// 0x80000000.
uint32_t reverse_bits32(uint32_t value) { return static_cast<uint32_t>(reverse_bits64(value) >> 32); }

uint32_t reverse_bits16(uint32_t value) {
    return static_cast<uint32_t>(reverse_bits64(value & 0xFFFFu) >> 48);
}

uint32_t reverse_bits8(uint32_t value) {
    // The same method with the top byte: 0x06 becomes 0x60.
    return static_cast<uint32_t>(reverse_bits64(value & 0xFFu) >> 56);
}
