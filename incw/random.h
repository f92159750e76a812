// The two random sources: the process-wide MT19937 generator and the standard
// generator (a 15-bit linear congruential generator, values 0 to 32767), their
// inclusive range mapping, random texts of seventeen classes and the byte scrambler.
#pragma once

#include <cstdint>

// ---- MT19937 ----

// Standard MT19937 initialisation from a 32-bit seed; marks the generator seeded.
void mt_seed(uint32_t seed);
// mt_seed with the seed, or with one drawn from the system's entropy source when
// the seed is 0 (the clock formula only when that source fails).
void mt_seed_from_clock(uint32_t seed);
// The next raw 32-bit output; seeds from the entropy source on first use.
uint32_t mt_next();
// A number in the inclusive range [lo, hi] (bounds swapped when reversed); lo == hi
// answers lo without advancing the generator; the full 32-bit range answers 0.
int32_t mt_random_range(int32_t lo, int32_t hi);

// ---- The standard generator ----

// Sets the generator's state (the C library's srand); the start state is 1.
void c_srand(uint32_t seed);
// The next value, 0 to 32767: state = state * 214013 + 2531011, bits 16 to 30.
int32_t c_rand();
// c_srand with the seed, or with one from the entropy source when the seed is 0.
void seed_c_rand(uint32_t seed);
// The mapping of mt_random_range on c_rand values.
int32_t c_random_range(int32_t lo, int32_t hi);
// c_rand modulo n, or the plain value for n == 0.
int32_t c_random_mod(int32_t n);

// ---- Texts and scrambling ----

// Writes n characters of the class (0 to 16; any other number acts as 4) and a
// terminator into the buffer, which must hold n + 1 bytes; n <= 0 gives "".
// use_mt non-zero draws from MT19937, 0 from the standard generator. Returns the
// buffer; null for a null buffer. Class 11 gives 33 to 126 without "`" from MT19937
// and 33 to 127 (DEL included) from the standard generator; class 5 may write 0 bytes.
char* random_text(char* buffer, int32_t n, int32_t char_class, int16_t use_mt);

// Sum of each byte's code times its 0-based position, in 32 bits; when the sum is
// 0, the first byte's code (0 for a null or empty key).
uint32_t key_seed(const char* key);

// XORs each byte with a value 1 to 255 from a private standard generator seeded
// with key_seed(key), and with the key byte at index strlen(key) mod (i + 1). The
// same call restores the bytes. A private generator means the script's random
// sequence is never disturbed. This is obfuscation, not encryption: the key space
// is tiny and keys collide. A null or empty key leaves the bytes unchanged.
// Returns the bytes; null for null bytes.
unsigned char* scramble_bytes(unsigned char* bytes, int32_t count, const char* key);
