// MD5 message digests (RFC 1321) as 32 lower-case hexadecimal characters: of a
// byte buffer and of a whole file. The hash table folds these into bucket indices.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the digest of count bytes as 32 hex characters and a terminator into
// out (33 bytes). Returns out; null for a null out.
char* md5_hex_of_buffer(char* out, const void* bytes, size_t count);

// The digest's 32 hex characters folded by h = 2h XOR c over 32 bits (the hash
// table's key hash), without writing them.
uint32_t md5_hex_fold(const void* bytes, size_t count);

// Reads the whole file in binary and writes its digest into out (33 bytes).
// 1 on success; 0 when the file cannot be read or is empty (out is then "").
int32_t md5_hex_of_file(const char* name, char* out);
