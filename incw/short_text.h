// A text built in a block of its own while it stays short, as most do, and on
// the heap once it grows past it: no allocation for the usual case.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

template <size_t N>
struct vexaShortText {
  char small[N];
  size_t used = 0;
  std::string large;  // the text once it outgrew small
  bool spilled = false;

  void append(const char *bytes, size_t count) {
    if (!spilled && used + count < N) {
      memcpy(small + used, bytes, count);
      used += count;
      return;
    }
    if (!spilled) large.assign(small, used);
    spilled = true;
    large.append(bytes, count);
  }
  void put(char c) {
    if (!spilled && used + 1 < N)
      small[used++] = c;
    else
      append(&c, 1);
  }
  size_t size() const { return spilled ? large.size() : used; }
  // The text, NUL-ended; it stays writable until the next append.
  char *text() {
    if (spilled) return large.data();
    small[used] = 0;
    return small;
  }
};
