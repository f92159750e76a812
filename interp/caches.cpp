#include "interp/caches.h"

#include <cstdlib>

#include "interp/hooks.h"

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
  if (vexa_hooks.drop_caches) vexa_hooks.drop_caches();
}
