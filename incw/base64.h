// Base64 (standard alphabet, "=" padding) of byte buffers: the encoder with
// optional line breaks and the decoder that skips everything outside the alphabet.
#pragma once

#include <cstddef>
#include <cstdint>

// Encodes count bytes into a new heap text stored in the empty slot and returned.
// A width of 4 or more breaks the text into lines of width characters (rounded up
// to a multiple of 4), each ended by "\r\n" with line_end set, else by "\n".
// Null when the slot is not empty, the bytes are null or memory runs out.
char *EncodeString64(const unsigned char *bytes, char **slot, size_t count, int32_t width, int16_t line_end);

// Decodes text into a new zero-filled heap block (text length + 1 bytes) stored in
// the empty slot, the bytes followed by a terminator; answers the byte count. 0,
// with nothing allocated, when the slot is not empty or the text is null or has 3
// characters or fewer.
size_t DecodeString64(const char *text, unsigned char **slot);
