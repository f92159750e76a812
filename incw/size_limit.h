// The one limit on a single text or block that a command makes from a count a
// script gives: one word of a script must not ask for gigabytes. A value may
// still grow past it by appends, as memory allows.
#pragma once

#include <cstdint>

constexpr int64_t VEXA_MAX_BLOCK = int64_t{256} << 20;

// True when count items of item_size bytes stay within VEXA_MAX_BLOCK. A count
// below 1 asks for nothing and always fits.
inline bool vexaBlockFits(int64_t count, int64_t item_size = 1) {
  if (count < 1) return true;
  return item_size < 1 || count <= VEXA_MAX_BLOCK / item_size;
}
