// The report of a broken VEXA_ASSERT.
#include "incw/checks.h"

#include <cstdio>
#include <cstdlib>

void vexaAssertFailed(const char *condition, const char *file, int line) {
  fprintf(stderr, "VEXA_ASSERT failed: %s (%s:%d)\n", condition, file, line);
  fflush(stderr);
  abort();
}
