// The operating system's entropy source, for seeds that must not be guessable.
#pragma once

#include <cstddef>

// Fills the buffer from the kernel's random source; false when it could not.
bool platform_entropy(void *buffer, size_t length);
