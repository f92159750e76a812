// Radix texts: numbers to and from binary, octal, hexadecimal and any base up to
// 32, hexadecimal byte texts and escapes, IPv4 texts, the nibble packing of
// numeric texts and bit reversal.
#pragma once

#include <cstdint>

// Writes value in base (2 to 32) with "0"-"9" then lower-case letters, a leading
// "-" when negative, "0" for 0. A base outside 2..32, a buffer smaller than 32
// bytes, or one too small for the text and its terminator, gets "". Returns buffer.
char* int_to_base_text(int32_t value, char* buffer, int32_t buffer_size, int32_t base);
// A new heap text of value taken as unsigned in base 2 to 16, upper-case digits,
// left-padded with "0" to width (at most 65 characters in all); null for another
// base.
char* int64_to_base_text(int64_t value, int32_t base, int32_t width);
// Reads the run of base digits that ends the text, scanning from the right over
// "0123456789ABCDEFX" (any case; "X" counts 16 and so stops a hexadecimal scan):
// "0x1F" in base 16 gives 31, "12ab" in base 10 gives 12. 0 for null, "" or a base
// outside 2..16. Wraps modulo 2^64.
int64_t base_text_to_int64(const char* text, int32_t base);

// 0 to 15 for a hexadecimal digit of either case, else -1.
int32_t hex_digit_value(int32_t c);
int32_t is_hex_digit_char(int32_t c);
// first * 16 + second (a non-digit counts 0); 0 when either is zero or above 127.
int32_t hex_pair_value(int32_t first, int32_t second);
// Two upper-case hexadecimal characters in a static buffer (next call overwrites).
char* byte_to_hex_pair(uint8_t byte);
// Two upper-case characters per byte for at most (buffer_size - 1) / 2 bytes and a
// terminator; a null or non-positive argument leaves the buffer as it was.
char* bytes_to_hex_text(const uint8_t* bytes, int32_t count, char* buffer, int32_t buffer_size);
// Each pair of characters becomes one byte by hex_pair_value, a last single one
// the byte 0, then a terminator. A text of one character or less, or a buffer too
// small for the (length + 1) / 2 bytes and the terminator, is left as it was.
uint8_t* hex_text_to_bytes(const char* text, uint8_t* buffer, int32_t buffer_size);
// Value of one or two hexadecimal digits at the start; *count gets the digits used.
int32_t parse_hex_escape(const char* text, int32_t* count);
// Skips blanks and tabs, then reads up to three digits "0"-"7": their value (low
// 8 bits); *count gets the digits read.
int32_t parse_octal_escape(const char* text, int32_t* count);

// Leading blanks/tabs and one "&h" or "0x" (any case) skipped; the first 8
// characters must all be hexadecimal digits and the value must fit a non-negative
// 32-bit integer, else 0.
int32_t hex_text_to_int32(const char* text);
// Same prefix rules; the run of hexadecimal digits at the start of the rest, 16 at
// most (17 or more give 0); what follows the run is ignored. The 64 bits as read.
int64_t hex_text_to_int64(const char* text);
// One "0b"/"&b" prefix (any case) skipped; the rest must be "0"/"1", else 0. More
// than 64 digits keep the low 64 bits (the value modulo 2^64).
int64_t binary_text_to_int64(const char* text);
// The n (0 to 64) most significant bits, bit 63 first, and a terminator; buffer
// needs n + 1 bytes. Returns buffer.
char* int64_to_binary_text(int64_t value, char* buffer, int32_t n);
// A new heap text: value in octal as unsigned, "0o" in front when prefix is not 0,
// always followed by "\n".
char* int64_to_octal_text(int64_t value, int16_t prefix);
// Blanks/tabs and one "0o" (any case) skipped; the run of "0"-"7" digits modulo
// 2^64; 0 when there is none.
int64_t octal_text_to_int64(const char* text);

// IPv4 address (most significant byte first) as "%i.%i.%i.%i" into 16 bytes.
char* ip_to_text(char* buffer, uint32_t address);
char* ip_to_text_static(uint32_t address);
// Up to four parts ended by ".", a space or the end; non-digits are ignored; a
// part starting with "0" is octal (with "8" and "9" at face value). 0 when the text
// is not a valid address; missing parts stay 0 ("10.1" is 0x0A010000).
uint32_t text_to_ip(const char* text);

// Packs digits, "+", ",", "-", "." and spaces two to a byte (first character in
// the high half); the first other character ends the packing. A positive n limits
// the characters read. New heap text, or null for a null or empty text.
char* pack_digits(const char* text, int32_t n);
// The reverse; a positive n limits the bytes read.
char* unpack_digits(const char* packed, int32_t n);

// The low 8, 16, 32 or 64 bits in reverse order; the wider bits come back 0.
uint32_t reverse_bits8(uint32_t value);
uint32_t reverse_bits16(uint32_t value);
uint32_t reverse_bits32(uint32_t value);
uint64_t reverse_bits64(uint64_t value);
