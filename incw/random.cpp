// The process-wide MT19937 generator, the 15-bit standard generator, random texts
// and the byte scrambler. Explicit seeds are reproducible; seed 0 ("from the
// clock") draws from the system's entropy source.
#include "incw/random.h"

#include <chrono>
#include <cstring>

#include "incw/dynamic_strings.h"
#include "platform/entropy.h"

namespace {

constexpr int32_t kMtWords = 624;
constexpr int32_t kMtShift = 397;
constexpr int32_t kMtNeverSeeded = kMtWords + 1;

// words holds nothing useful until mt_seed has filled it; index is the next word to hand out, and
// from kMtWords on it calls for a new block. The single instance below has no lock, so threads
// that share it must arrange their own order.
struct mt19937_state {
  uint32_t words[kMtWords];
  int32_t index = kMtNeverSeeded;
  bool seeded = false;
};

// Starts at 1 and is not seeded on first use, unlike the other generator: without a seeding call
// c_rand gives the same sequence in every run.
struct lcg_state {
  uint32_t value = 1;
};

mt19937_state mt_state;
lcg_state c_rand_state;

// Works in place and in ascending order, which is part of the algorithm: from i = 227 on, the word
// kMtShift places ahead wraps round to one already renewed in this pass.
void mt_regenerate(mt19937_state* mt) {
  for (int32_t i = 0; i < kMtWords; ++i) {
    uint32_t y = (mt->words[i] & 0x80000000u) | (mt->words[(i + 1) % kMtWords] & 0x7FFFFFFFu);
    uint32_t next = mt->words[(i + kMtShift) % kMtWords] ^ (y >> 1);
    if (y & 1u) next ^= 0x9908B0DFu;
    mt->words[i] = next;
  }
  mt->index = 0;
}

uint32_t lcg_next(lcg_state* lcg) {
  lcg->value = lcg->value * 214013u + 2531011u;
  // The result comes from the upper bits because the low bits of such a generator repeat after
  // short periods. From value 1 the next state is 2745024, which gives 41.
  return (lcg->value >> 16) & 0x7FFFu;
}

// The old clock formulas, kept for a system whose entropy source fails.
uint32_t clock_seed_mt() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  uint32_t millisecond = static_cast<uint32_t>(ms % 1000);
  uint32_t second = static_cast<uint32_t>((ms / 1000) % 60);
  uint32_t minute = static_cast<uint32_t>((ms / 60000) % 60);
  // Adding 1 to each factor keeps the product above 0. At most it is 60 * 1000 * 60 * 60 =
  // 216000000, which fits 32 bits.
  return (minute + 1) * (millisecond + 1) * (second + 1) * 60u;
}

uint32_t clock_seed_c() {
  auto tick = std::chrono::steady_clock::now().time_since_epoch();
  auto now = std::chrono::system_clock::now().time_since_epoch();
  uint32_t tick_ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(tick).count());
  uint32_t millisecond =
      static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
  return tick_ms * millisecond;
}

uint32_t entropy_seed(uint32_t (*fallback)()) {
  uint32_t seed = 0;
  if (!platform_entropy(&seed, sizeof seed)) seed = fallback();
  return seed;
}

// The shared range rule: lo when equal, bounds ordered, lo + (value mod n) with n
// computed in 32 bits; n == 0 (the whole 32-bit range) gives 0.
int32_t map_to_range(int32_t lo, int32_t hi, uint32_t (*draw)()) {
  // Returns before drawing, so equal bounds do not advance the generator; this matters when a
  // seeded sequence must be repeated.
  if (lo == hi) return lo;
  if (lo > hi) swap_int32(&lo, &hi);
  uint32_t value = draw();
  // Unsigned subtraction stays defined when the span is wider than a signed integer. For -5 to 5,
  // n is 11, and a drawn 13 gives -5 + 2 = -3. The whole range wraps n to 0, which must be caught
  // before the modulo.
  uint32_t n = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
  if (n == 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + value % n);
}

// Gives c_rand the unsigned signature that map_to_range expects.
uint32_t draw_c() { return static_cast<uint32_t>(c_rand()); }

}  // namespace

void mt_seed(uint32_t seed) {
  mt_state.words[0] = seed;
  for (int32_t i = 1; i < kMtWords; ++i) {
    uint32_t previous = mt_state.words[i - 1];
    // Each word depends on the one before it, so the order is fixed. Adding i keeps seed 0 from
    // leaving all the words zero.
    mt_state.words[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
  }
  mt_state.index = kMtWords;  // regenerate before the first output
  mt_state.seeded = true;
}

// Here 0 asks for a fresh seed; a repeatable sequence from seed 0 needs mt_seed itself.
void mt_seed_from_clock(uint32_t seed) { mt_seed(seed != 0 ? seed : entropy_seed(clock_seed_mt)); }

uint32_t mt_next() {
  // Seeds on first use, so a caller that wants a repeatable sequence must seed before the first
  // draw.
  if (!mt_state.seeded) mt_seed_from_clock(0);
  if (mt_state.index >= kMtWords) mt_regenerate(&mt_state);
  uint32_t y = mt_state.words[mt_state.index++];
  // These steps mix only the copy in y; the stored words must stay unmixed, as the next block is
  // computed from them.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

int32_t mt_random_range(int32_t lo, int32_t hi) { return map_to_range(lo, hi, mt_next); }

void c_srand(uint32_t seed) { c_rand_state.value = seed; }

int32_t c_rand() { return static_cast<int32_t>(lcg_next(&c_rand_state)); }

void seed_c_rand(uint32_t seed) { c_srand(seed != 0 ? seed : entropy_seed(clock_seed_c)); }

// c_rand yields 0 to 32767, so the result lies at most 32767 above the lower bound, however wide
// the range.
int32_t c_random_range(int32_t lo, int32_t hi) { return map_to_range(lo, hi, draw_c); }

int32_t c_random_mod(int32_t n) {
  int32_t value = c_rand();
  // n = 0 returns the raw number instead of dividing by zero. A negative n also gives results of 0
  // or more, since the remainder takes the sign of value.
  return n == 0 ? value : value % n;
}

namespace {

const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";
// The signs ".-:#" stand three times, so each of them is drawn three times as often as a letter or
// digit: 3 in 74 against 1 in 74.
const char kClass14[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:#.-:#.-:#";
// Leaves out "l", "B", "O" and "Q".
const char kClass15[] = "abcdefghijkmnopqrstuvwxyzACDEFGHIJKLMNPRSTUVWXYZ0123456789";
const char kClass16[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int32_t draw(int16_t use_mt, int32_t lo, int32_t hi) {
  return use_mt ? mt_random_range(lo, hi) : c_random_range(lo, hi);
}

char from_alphabet(int16_t use_mt, const char* alphabet, int32_t size) {
  // size leaves out the terminator, which is why callers pass sizeof - 1 for the arrays.
  return alphabet[draw(use_mt, 0, size - 1)];
}

char letter_any_case(int16_t use_mt) {
  char c = static_cast<char>('A' + draw(use_mt, 0, 25));
  return draw(use_mt, 0, 1) ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The number and order of draws in each class decide which text a seed gives, so changing either
// changes the texts of existing seeds. A class that is not listed is handled as class 4.
char draw_char(int32_t char_class, int16_t use_mt) {
  switch (char_class) {
    case 0: return letter_any_case(use_mt);
    case 1: return static_cast<char>('a' + draw(use_mt, 0, 25));
    case 2: return static_cast<char>('A' + draw(use_mt, 0, 25));
    case 3: return static_cast<char>('0' + draw(use_mt, 0, 9));
    // May produce a zero byte, so the caller must go by n and not by the text's terminator.
    case 5: return static_cast<char>(draw(use_mt, 0, 255));
    case 6: return from_alphabet(use_mt, kUpperHex, 16);
    case 7: return static_cast<char>('0' + draw(use_mt, 0, 1));
    case 8:  // "0" up to a random bound of "0" or "1": "1" one time in four
    case 9:  // "1" down to a random bound: "1" three times in four
      // If the first draw makes both bounds equal, there is no second draw; otherwise the second
      // picks between "0" and "1". For class 9 the bounds can arrive in falling order, and
      // map_to_range swaps them.
      return static_cast<char>(draw(use_mt, char_class == 8 ? '0' : '1', '0' + draw(use_mt, 0, 1)));
    case 10: return from_alphabet(use_mt, kLowerHex, 16);
    case 11:
      if (!use_mt) return static_cast<char>(draw(use_mt, 33, 127));
      for (;;) {
        char c = static_cast<char>(draw(use_mt, 33, 126));
        // A backquote is drawn again instead of being replaced, so no other character takes over
        // its share; the number of draws per character therefore varies.
        if (c != '`') return c;
      }
    case 12: {
      char c = from_alphabet(use_mt, kLowerHex, 16);
      // Only letters take the second draw, so each digit keeps its 1 in 16 while "a" and "A" share
      // one such part.
      if (c >= 'a' && draw(use_mt, 0, 1)) c = static_cast<char>(c - ('a' - 'A'));
      return c;
    }
    case 13: return static_cast<char>('0' + draw(use_mt, 0, 7));
    case 14: return from_alphabet(use_mt, kClass14, sizeof kClass14 - 1);
    case 15: return from_alphabet(use_mt, kClass15, sizeof kClass15 - 1);
    case 16: return from_alphabet(use_mt, kClass16, sizeof kClass16 - 1);
    default:  // class 4: a digit one time in three, else a letter of either case
      if (draw(use_mt, 0, 2) == 0) return static_cast<char>('0' + draw(use_mt, 0, 9));
      return draw(use_mt, 0, 1) ? static_cast<char>('a' + draw(use_mt, 0, 25))
                                : static_cast<char>('A' + draw(use_mt, 0, 25));
  }
}

}  // namespace

// buffer needs n + 1 bytes, as the terminator goes to index n.
char* random_text(char* buffer, int32_t n, int32_t char_class, int16_t use_mt) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  if (n <= 0) return buffer;
  memset(buffer, 0, static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) buffer[i] = draw_char(char_class, use_mt);
  buffer[n] = 0;
  return buffer;
}

uint32_t key_seed(const char* key) {
  if (!key || !key[0]) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; key[i]; ++i) sum += static_cast<uint32_t>(static_cast<unsigned char>(key[i])) * i;
  // The first character has weight 0, so a one-character key sums to 0 and its own code is used
  // instead: "a" gives 97. "ab" gives 97 * 0 + 98 * 1 = 98.
  return sum != 0 ? sum : static_cast<unsigned char>(key[0]);
}

// Works in place by XOR with bytes that depend only on the key and the position, so a second call
// with the same key restores the data. Scrambled data may contain zero bytes; keep count with it.
unsigned char* scramble_bytes(unsigned char* bytes, int32_t count, const char* key) {
  if (!bytes) return nullptr;
  if (!key || !key[0]) return bytes;
  size_t key_length = strlen(key);
  lcg_state scrambler;  // private: the script's sequence stays untouched
  scrambler.value = key_seed(key);
  for (int32_t i = 0; i < count; ++i) {
    // Falls in 1 to 255, so the noise byte itself is never 0.
    unsigned char noise = static_cast<unsigned char>(1 + lcg_next(&scrambler) % 255);
    unsigned char key_byte = static_cast<unsigned char>(key[key_length % (static_cast<size_t>(i) + 1)]);
    bytes[i] ^= static_cast<unsigned char>(noise ^ key_byte);
  }
  return bytes;
}
