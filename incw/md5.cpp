// MD5 message digests after RFC 1321: a streaming context (init, update, final)
// behind the buffer and file digests.
#include "incw/md5.h"

#include <cstdio>
#include <cstring>

namespace {

struct md5_context {
    uint32_t state[4];
    uint64_t length;  // bytes seen so far
    unsigned char block[64];
};

// Per-step shift amounts, four per round.
constexpr uint32_t shifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The integer parts of 2^32 * |sin(i + 1)|.
constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t rotate_left(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// The four round functions.
inline uint32_t round_f(uint32_t b, uint32_t c, uint32_t d) { return (b & c) | (~b & d); }
inline uint32_t round_g(uint32_t b, uint32_t c, uint32_t d) { return (d & b) | (~d & c); }
inline uint32_t round_h(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
inline uint32_t round_i(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }

// Sixteen steps of one round, spelled out so that every index is a constant:
// hashing keys is on the path of every array element access.
// start: the round's first step; first, stride: the word order of the round.
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t), int start, int first, int stride>
inline void md5_round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t words[16]) {
    auto step = [&](uint32_t& w, uint32_t x, uint32_t y, uint32_t z, int i) {
        w = x + rotate_left(w + Mix(x, y, z) + sines[start + i] + words[(first + stride * i) % 16], shifts[start + i]);
    };
    for (int i = 0; i < 16; i += 4) {
        step(a, b, c, d, i);
        step(d, a, b, c, i + 1);
        step(c, d, a, b, i + 2);
        step(b, c, d, a, i + 3);
    }
}

void md5_transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t words[16];
    for (int i = 0; i < 16; i++) {
        words[i] = static_cast<uint32_t>(block[i * 4]) |
                   (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
                   (static_cast<uint32_t>(block[i * 4 + 2]) << 16) |
                   (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    md5_round<round_f, 0, 0, 1>(a, b, c, d, words);
    md5_round<round_g, 16, 1, 5>(a, b, c, d, words);
    md5_round<round_h, 32, 5, 3>(a, b, c, d, words);
    md5_round<round_i, 48, 0, 7>(a, b, c, d, words);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5_init(md5_context* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->length = 0;
}

void md5_update(md5_context* ctx, const unsigned char* bytes, size_t count) {
    size_t used = static_cast<size_t>(ctx->length % 64);
    ctx->length += count;
    while (count > 0) {
        size_t take = 64 - used < count ? 64 - used : count;
        memcpy(ctx->block + used, bytes, take);
        used += take;
        bytes += take;
        count -= take;
        if (used == 64) {
            md5_transform(ctx->state, ctx->block);
            used = 0;
        }
    }
}

void write_bit_count(unsigned char* at, uint64_t bytes) {
    uint64_t bits = bytes * 8;
    for (int i = 0; i < 8; i++) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

void write_hex(const uint32_t state[4], char* out) {
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        unsigned byte = (state[i / 4] >> (8 * (i % 4))) & 0xff;
        out[i * 2] = hex[byte >> 4];
        out[i * 2 + 1] = hex[byte & 0xf];
    }
    out[32] = '\0';
}

// Pads with 0x80, zeros and the 64-bit bit count: the state is then the digest.
void md5_finish(md5_context* ctx) {
    static const unsigned char pad[64] = {0x80};
    size_t used = static_cast<size_t>(ctx->length % 64);
    unsigned char count_bytes[8];
    write_bit_count(count_bytes, ctx->length);
    md5_update(ctx, pad, used < 56 ? 56 - used : 120 - used);
    md5_update(ctx, count_bytes, 8);
}

// The digest of count bytes as its state words. A text short enough to fit one
// block with its padding (most hash keys) is digested in a single transform.
void md5_state_of_buffer(const void* bytes, size_t count, uint32_t state[4]) {
    md5_context ctx;
    md5_init(&ctx);
    if (count < 56) {
        memset(ctx.block, 0, sizeof ctx.block);
        if (count > 0) memcpy(ctx.block, bytes, count);
        ctx.block[count] = 0x80;
        write_bit_count(ctx.block + 56, count);
        md5_transform(ctx.state, ctx.block);
    } else {
        md5_update(&ctx, static_cast<const unsigned char*>(bytes), count);
        md5_finish(&ctx);
    }
    memcpy(state, ctx.state, sizeof ctx.state);
}

// Each digest byte's two hex characters c1 c2 folded as (c1 << 1) ^ c2.
struct hex_pair_folds {
    uint16_t of[256];
    constexpr hex_pair_folds() : of() {
        const char hex[] = "0123456789abcdef";
        for (int b = 0; b < 256; b++)
            of[b] = static_cast<uint16_t>((static_cast<unsigned>(hex[b >> 4]) << 1) ^
                                          static_cast<unsigned>(hex[b & 15]));
    }
};
constexpr hex_pair_folds pair_folds;

}  // namespace

uint32_t md5_hex_fold(const void* bytes, size_t count) {
    uint32_t state[4];
    md5_state_of_buffer(bytes != nullptr ? bytes : "", bytes != nullptr ? count : 0, state);
    // h = 2h ^ c over the 32 characters puts character i at bit 31 - i: byte j's
    // pair (characters 2j and 2j + 1) lands at bit 30 - 2j.
    uint32_t h = 0;
    for (int j = 0; j < 15; j++) {
        unsigned byte = (state[j / 4] >> (8 * (j % 4))) & 0xff;
        h ^= static_cast<uint32_t>(pair_folds.of[byte]) << (30 - 2 * j);
    }
    return h ^ pair_folds.of[state[3] >> 24];
}

char* md5_hex_of_buffer(char* out, const void* bytes, size_t count) {
    if (out == nullptr) return nullptr;
    uint32_t state[4];
    md5_state_of_buffer(bytes != nullptr ? bytes : "", bytes != nullptr ? count : 0, state);
    write_hex(state, out);
    return out;
}

int32_t md5_hex_of_file(const char* name, char* out) {
    if (out == nullptr) return 0;
    memset(out, 0, 32);
    if (name == nullptr || name[0] == '\0') return 0;
    FILE* file = fopen(name, "rb");
    if (file == nullptr) return 0;
    md5_context ctx;
    md5_init(&ctx);
    unsigned char chunk[16384];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) md5_update(&ctx, chunk, got);
    bool failed = ferror(file) != 0;  // a folder opens but cannot be read
    fclose(file);
    if (failed || ctx.length == 0) return 0;
    md5_finish(&ctx);
    write_hex(ctx.state, out);
    return 1;
}
