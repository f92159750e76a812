// The entropy source on Linux: getrandom(2), retried on interruption.
#include "platform/entropy.h"

#include <sys/random.h>

#include <cerrno>

bool platform_entropy(void *buffer, size_t length) {
  auto *bytes = static_cast<unsigned char *>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = getrandom(bytes + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
