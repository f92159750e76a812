#include "interp/caches.h"

#include <cstdlib>

bool vexaCachesEnabled() {
  static const bool enabled = [] {
    const char *off = std::getenv("VEXA_NO_CACHE");
    return !off || !*off || (off[0] == '0' && !off[1]);
  }();
  return enabled;
}

void vexaDropCaches() {
  vexaDropPlanCache();
  vexaDropShapeCache();
  vexaDropProgramCache();
  vexaDropListCache();
}
