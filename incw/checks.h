// VEXA_ASSERT: checks of what the code promises about its own state (records,
// links, arenas). Active in the checked builds (Debug, or with the sanitizers)
// and compiled out of a plain release build, where the argument is not evaluated.
#pragma once

#ifdef VEXA_CHECKS
#define VEXA_ASSERT(condition) ((condition) ? (void)0 : vexaAssertFailed(#condition, __FILE__, __LINE__))
#else
#define VEXA_ASSERT(condition) ((void)0)
#endif

// Prints the broken condition and where it stands, then aborts.
[[noreturn]] void vexaAssertFailed(const char *condition, const char *file, int line);

// Whether this hit on a cached form is one of those made again from the text
// and compared with it: a fixed one in kCheckEvery of the hits counted, the
// same ones on every run. Never in a plain release build.
#ifdef VEXA_CHECKS
constexpr unsigned kCheckEvery = 61;
inline bool vexaCheckThisHit() {
  static unsigned hits = 0;
  if (++hits < kCheckEvery) return false;
  hits = 0;
  return true;
}
#else
constexpr bool vexaCheckThisHit() { return false; }
#endif
