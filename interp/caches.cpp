/*
 * Holds the one record of the core's cached forms and empties it on demand. vexaDropCaches picks a
 * reset overload by each member's type, then releases the expression scratch and calls the command
 * areas' hook if one is set. Plans and list forms in use survive through their holders; a running
 * program or a shown result block is skipped.
 */
#include "interp/caches.h"

#include <cstdlib>
#include <cstring>

#include "incw/dynamic_strings.h"
#include "interp/expression.h"
#include "interp/hooks.h"

vexaCoreCaches vexa_core_caches;

bool vexaCachesEnabled() {
  // Only an exact "0" counts as unset: "00" turns the caches off.
  static const bool enabled = [] {
    const char *off = std::getenv("VEXA_NO_CACHE");
    return !off || !*off || (off[0] == '0' && !off[1]);
  }();
  return enabled;
}

namespace {

void reset(vexaPlanCache &plans) {
  for (std::shared_ptr<const vexaPlan> &slot : plans.slots) slot.reset();  // a running evaluation keeps its own
  memset(plans.hashes, 0, sizeof plans.hashes);
  memset(plans.seen, 0, sizeof plans.seen);
  memset(plans.recent, 0, sizeof plans.recent);
  memset(plans.command_hints, 0, sizeof plans.command_hints);
}

void reset(vexaNameCache &names) {
  for (vexaKeptName &kept : names.kept) kept = vexaKeptName{};
  names.arrow = vexaArrowCommand{};
}

// lappend's result block stays while an interpreter shows it as its result.
void reset(vexaListCache &lists) {
  for (vexaListCacheSlot &slot : lists.slots) {
    slot = vexaListCacheSlot{};  // a form in use stays with its user
  }
  lists.next_slot = 0;
  lists.last_slot = 0;
  // The slots are already empty here, so this return spares the mirror alone.
  if (vexaMirrorShownBy) return;
  free(lists.mirror.block);
  lists.mirror = vexaResultMirror{};
}

void reset(vexaProgramCache &programs) {
  for (vexaProgramSlot &slot : programs.slots)
    if (!slot.running) slot = vexaProgramSlot{};  // a running program finishes first
  memset(programs.seen, 0, sizeof programs.seen);
}

void reset(vexaShapeCache &shapes) {
  for (vexaShapeEntry &entry : shapes.entries) {
    // Swapping with a temporary gives back the string's storage, which clear() may keep.
    std::string().swap(entry.shape);
    std::string().swap(entry.rewritten);
  }
}

}  // namespace

void vexaDropCaches() {
  vexaCoreCaches &caches = vexa_core_caches;
  reset(caches.plans);
  reset(caches.names);
  reset(caches.lists);
  reset(caches.programs);
  reset(caches.shapes);
  vexaReleaseExpressionScratch();
  if (vexa_hooks.drop_caches) vexa_hooks.drop_caches();
}
