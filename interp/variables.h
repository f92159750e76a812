// Variable store and call frames: lookup, plain assignment through links,
// constants, flag setters, unset and the release of a frame.
//
// Links (upvar, global, static) are aliases of another variable, or of one array
// element. A link owns its name, its subscript and a private copy of the value,
// which every lookup refreshes from the link's final target; it borrows the
// target's table, stack and member list and never frees them: only the owner
// does. A target removed while links still point at it reads as missing through
// them; a write through such a link makes the target again in its own frame, or,
// when that frame has ended, turns the link into a plain local variable.
#pragma once

#include "incw/checks.h"
#include "interp/vexa.h"

class hash_table;

vexaCallFrame *vexaFrameAtLevel(vexaInterp *interp, int32_t level);
// Finds a variable: level -1 searches the current frame, any other level the
// global frame; "::name" always the global frame. Reading v->val of the answer
// gives the variable's current value (a link answers its final target's value).
vexaVar *vexaGetVar(vexaInterp *interp, const char *name, int32_t level);
// A name's first eight bytes packed into a word, the first (never zero) in the
// low byte; *rest gets what follows them. Names are short: two that end within
// their first eight bytes are equal exactly when their packings are.
inline uint64_t vexaPackName(const char *name, const char **rest) {
  const unsigned char *c = reinterpret_cast<const unsigned char *>(name);
  uint64_t key = 0;
  int k = 0;
  for (; k < 8 && c[k]; ++k) key |= (uint64_t)c[k] << (8 * k);
  *rest = name + k;
  return key;
}
// Where a name was last found in a frame, kept by a caller that looks the same
// name up again and again (a variable part of a script's plan).
struct vexaVarHint {
  vexaCallFrame *frame = nullptr;
  uint64_t layout = 0;
  vexaVar *var = nullptr;
};
// vexaGetVar(interp, name, -1), answered from the hint while the current frame
// is the hint's and its layout has not changed since; the hint is renewed by
// every lookup made while caches are on.
vexaVar *vexaGetVarHintedSlowly(vexaInterp *interp, const char *name, vexaVarHint &hint);
// Whether hint still tells where its name is found in frame.
inline bool vexaHintHolds(const vexaCallFrame *frame, const vexaVarHint &hint) {
  return hint.layout != 0 && frame == hint.frame && frame->layout == hint.layout;
}
// The record a read finds from the hint alone, without a call: one the hint
// holds for and that is no link (a link is brought up to date first); else null.
inline vexaVar *vexaHintedRead(const vexaInterp *interp, const vexaVarHint &hint) {
  return vexaHintHolds(interp->callframe, hint) && !hint.var->parent ? hint.var : nullptr;
}
inline vexaVar *vexaGetVarHinted(vexaInterp *interp, const char *name, vexaVarHint &hint) {
  if (vexaVar *var = vexaHintedRead(interp, hint)) {
    if (vexaCheckThisHit()) VEXA_ASSERT(var == vexaGetVar(interp, name, -1));
    return var;
  }
  return vexaGetVarHintedSlowly(interp, name, hint);
}
vexaVar *vexaGetVarGlob(vexaInterp *interp, const char *pattern, int16_t ignore_case, int32_t level);
int vexaVarExists(vexaInterp *interp, const char *name);
int set_var(vexaInterp *interp, const char *name, const char *value, void *unused);
// As set_var, with a malloc'd block (length bytes of text, a terminator, capacity
// bytes in all) that becomes the value itself instead of being copied; the
// block is the variable's or released afterwards.
int vexaSetVarAdopting(vexaInterp *interp, const char *name, char *block, size_t length, size_t capacity);
int vexaCreateConst(vexaInterp *interp, const char *name, const char *value, int16_t is_protected, int16_t overwrite);
int vexaSetVarType(vexaInterp *interp, const char *name, int32_t type);
int vexaSetVarSize(vexaInterp *interp, const char *name, int32_t size);
int vexaSetVarPointer(vexaInterp *interp, const char *name, int16_t flag);
int vexaSetConstFlag(vexaInterp *interp, const char *name);
int vexaClearConstFlag(vexaInterp *interp, const char *name);
int vexaSetArrayNoCase(vexaInterp *interp, const char *name);
// After a caller changed var->val in place: a link passes the new value on to its
// target (into the element for an element link); marks everything changed.
void vexaPropagateLinks(vexaVar *var);
int vexaUnsetVar(vexaInterp *interp, const char *name);
int vexaStructUnset(vexaInterp *interp, const char *name, int16_t complain, void *unused);
int vexaForceUnset(vexaInterp *interp, const char *name);
// Pops and releases the current frame; also the global frame at teardown, after
// which the interpreter has no frame.
void vexaDropCallFrame(vexaInterp *interp);
// Checked builds only (nothing elsewhere): walks the frames of interp and the
// link books of their records. Each frame stands one level above its parent and
// the root at 0; no frame holds a removed record; every link is booked under its
// target and every booked link points at it; every removed record kept for links
// still has links;
// each frame counts the records whose name starts with a digit.
// A broken rule fails a VEXA_ASSERT. The test fixtures call it before releasing.
void vexaCheckConsistency(const vexaInterp *interp);
// Pushes a fresh call frame one level below the current one and makes it
// current; proc_name (copied) may be null. Null when memory runs out.
vexaCallFrame *vexaPushCallFrame(vexaInterp *interp, const char *proc_name);

// Frees the records and frames kept for reuse by later calls (between unrelated
// runs and at process exit).
void vexaReleaseKeptRecords();

// ---- Shared with the variable, array, dictionary, struct and stack commands ----

// Called once for every variable record before what it owns is released (a
// link owns nothing it shares with its target). The struct and memory areas set
// it to release what they registered for the record.
extern void (*vexaVarReleaseHook)(vexaVar *var);

// True for a name written "::name", which always means the global frame.
inline bool vexaIsGlobalName(const char *name) { return name[0] == ':' && name[1] == ':'; }
// The current frame's level (0 without a frame).
inline int32_t vexaCurrentLevel(const vexaInterp *interp) {
  return interp && interp->callframe ? interp->callframe->level : 0;
}
// The first record of that name in the frame (the newest), links whose target
// was removed included; null when none or no frame.
vexaVar *vexaFindInFrame(vexaCallFrame *frame, const char *name);
// Gives two records of the frame each other's name.
void vexaSwapVarNames(vexaCallFrame *frame, vexaVar *a, vexaVar *b);
// Counts the swaps of names: a record's name changes only through one.
uint64_t vexaRenameCount();
// The record of a name as stored (current frame, or the global one for "::name"),
// without refreshing a link; links whose target was removed are found too.
vexaVar *vexaFindVar(vexaInterp *interp, const char *name);
// vexaFindVar answered from a hint as vexaGetVarHinted answers vexaGetVar.
vexaVar *vexaFindVarHinted(vexaInterp *interp, const char *name, vexaVarHint &hint);
// The record that holds what var shows: var itself, the array of an element
// link, or the final target of a link; none when the target was removed.
vexaVar *vexaVarTarget(vexaVar *var);
// Readies var for a write: a link whose target was removed brings it back (or
// becomes a plain variable, see the header comment), and a link takes over its
// target's type and flags. Returns vexaVarTarget(var) afterwards.
vexaVar *vexaPrepareWrite(vexaVar *var);
// Stores a copy of value (none is "") in var and through a link in its target
// ("{}" for an empty value in an element); call vexaPrepareWrite first, except
// for a plain text variable (no link): its value is then stamped with its
// length and block size, and the next store reuses that block when it fits.
// 0, or 1 when memory runs out.
int vexaStoreValue(vexaVar *var, const char *value);
// Stores count bytes (zero bytes included) and a terminator as the value of var,
// or of its final target for a link; the size of both becomes count, the byte
// count that readers of binary values go by. Every text write (vexaStoreValue,
// vexaPropagateLinks) sets the size of a plain variable back to 0. An element
// link receives the bytes up to the first zero byte as text. 0, or 1 when memory
// runs out.
int vexaStoreBytes(vexaVar *var, const char *bytes, int32_t count);
// The bytes a variable shows (through a link, those of its final target): over its
// byte count when bytes were stored, else its text up to the terminator. Answers
// their number and points bytes at them ("" for no value).
int32_t vexaByteCount(vexaVar *var, const char **bytes);
// A plain variable's value as an in-place extension sees it: its length, the
// bytes allocated for it and its stamp. Known without measuring while the stamp
// set by the last extension stands, so take it before vexaPrepareWrite clears it.
struct vexaValueExtent {
  size_t length;
  size_t capacity;
  uint64_t stamp;  // 0 when length and capacity were measured
};
vexaValueExtent vexaExtentOf(const vexaVar *var);
// Extends var's value (a plain variable's, not a link's) by the count texts of the
// given lengths, growing its block by doubling so that a loop of extensions costs
// what it adds; then passes the value on to linked variables and stamps it.
// extent then describes the new value. False (value unchanged) when memory runs
// out or the value would pass the 32-bit count.
bool vexaExtendValue(vexaVar *var, vexaValueExtent &extent, const char *const *texts, const size_t *lengths,
                     int32_t count);
// Gives an owner (never a link) a new table and type; its old table is released
// and its links see the change.
void vexaSetVarTable(vexaVar *owner, hash_table *table, int32_t type);
// A new text table of that many buckets (250 below 1); null when it cannot be made.
hash_table *vexaNewTable(int32_t buckets);
// Removes a record of the current frame (global for "::name") whatever its type:
// an owner releases what it owns, a link only goes away. 1 when removed.
int vexaRemoveVar(vexaInterp *interp, const char *name);
// Removes one record of the frame whatever its type, as vexaRemoveVar does; 1
// when it was in the frame.
int vexaRemoveRecord(vexaCallFrame *frame, vexaVar *var);
// A link becomes a plain variable of its own, keeping its current value.
void vexaUnlinkVar(vexaVar *var);
// Makes a link named local at the head of the current frame to target, or to its
// element subscript (copied) when one is given; a target that is itself a link is
// followed to the record it shows. Null when memory runs out.
vexaVar *vexaLinkVar(vexaInterp *interp, const char *local, vexaVar *target, const char *subscript);
// Makes a plain variable with a copy of value at the head of the frame (a removed
// variable of that name that links still reference comes back instead).
vexaVar *vexaNewVar(vexaCallFrame *frame, const char *name, const char *value);
