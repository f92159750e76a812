// The OEM code page 437 glyph table and UTF-8 helpers: code that draws box or
// block glyphs maps them through this one table; the console reads UTF-8 with them.
#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode code point of a code-page-437 byte (bytes below 128 map to themselves).
uint32_t cp437_to_unicode(uint8_t byte);

// The glyph a code-page-437 byte shows when drawn as a character: like
// cp437_to_unicode, but the control bytes 1-31 and 127 give their pictures.
uint32_t cp437_glyph(uint8_t byte);

// Writes the UTF-8 form of a code point into out (room for 4 bytes); returns its length.
size_t utf8_encode(uint32_t code_point, char *out);

// Length of the well-formed UTF-8 sequence starting at text (1 for ASCII), 0 when
// the bytes there are no well-formed sequence, -1 when the available bytes are a
// well-formed but incomplete beginning of one.
int utf8_sequence_length(const unsigned char *text, size_t available);

// The code point of a well-formed sequence of the given length.
uint32_t utf8_decode(const unsigned char *text, int length);
