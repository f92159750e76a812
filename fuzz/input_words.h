// Fuzz inputs that carry several texts: the texts are the pieces between zero
// bytes, as no text handed to a command can hold one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The pieces of the input between zero bytes, at most max_pieces of them (the
// last piece then keeps its zero bytes).
inline std::vector<std::string> fuzz_input_words(const uint8_t *data, size_t size, size_t max_pieces = SIZE_MAX) {
  std::vector<std::string> words(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0 && words.size() < max_pieces)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[k]);
  }
  return words;
}
