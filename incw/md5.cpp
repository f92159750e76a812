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

uint32_t rotate_left(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void md5_transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t words[16];
    for (int i = 0; i < 16; i++) {
        words[i] = static_cast<uint32_t>(block[i * 4]) |
                   (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
                   (static_cast<uint32_t>(block[i * 4 + 2]) << 16) |
                   (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = b + rotate_left(a + f + sines[i] + words[g], shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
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

// Pads with 0x80, zeros and the 64-bit bit count, then writes the hex digest.
void md5_final_hex(md5_context* ctx, char* out) {
    uint64_t bits = ctx->length * 8;
    static const unsigned char pad[64] = {0x80};
    size_t used = static_cast<size_t>(ctx->length % 64);
    md5_update(ctx, pad, used < 56 ? 56 - used : 120 - used);
    unsigned char count_bytes[8];
    for (int i = 0; i < 8; i++) count_bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    md5_update(ctx, count_bytes, 8);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        unsigned byte = (ctx->state[i / 4] >> (8 * (i % 4))) & 0xff;
        out[i * 2] = hex[byte >> 4];
        out[i * 2 + 1] = hex[byte & 0xf];
    }
    out[32] = '\0';
}

}  // namespace

char* md5_hex_of_buffer(char* out, const void* bytes, size_t count) {
    if (out == nullptr) return nullptr;
    md5_context ctx;
    md5_init(&ctx);
    if (bytes != nullptr) md5_update(&ctx, static_cast<const unsigned char*>(bytes), count);
    md5_final_hex(&ctx, out);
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
    md5_final_hex(&ctx, out);
    return 1;
}
