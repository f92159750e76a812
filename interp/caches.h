// The register of cached forms. A cached form only ever saves work: the text
// stays the truth, and every form below can be made again from it. Setting
// VEXA_NO_CACHE in the environment turns every cache off, so that runs with and
// without them can be compared.
//
// Each form is valid under one of five rules:
//   text    its key is a text kept beside it and compared on every use;
//   table   the command table change count (vexaCommandTableChanges) and the
//           interpreter it was found in are those it was made under;
//   layout  its frame is the current one and the frame's layout number (see
//           vexaCallFrame::layout) is the one it was made under;
//   stamp   the value stamp it was made under is still the value's (see
//           vexaVar::value_stamp: every write of a value clears its stamp, and
//           stamps are never given twice);
//   name    the record at the remembered place still bears the name (names are
//           unique in a table, so a stale place only costs a search).
//
// form (where it lives)          form of                        keyed on                        valid by  dropped by                drop call
// plan (vexaPlanCache,           a script: commands, words,     hash of the text, the text      text      slot reuse, the reset     vexaDropCaches
//   plans.cpp)                   parts, nested plans            copied into the plan
// seen-once mark (vexaPlanCache) a script met once              hash of the text                text      slot reuse, the reset     vexaDropCaches
// command hint (vexaPlanCache)   a command name's table place   hash of the name                name      the reset                 vexaDropCaches
// command head (a plan's block)  a literal command word's       the plan's word                 table     its plan                  (freed with the plan)
//                                record
// variable hint (a plan's block) a variable name's record       the plan's name, the frame      layout    its plan                  (freed with the plan)
// script slot (a plan's block)   the plan of a literal word     the plan's part; the handler's  text      its plan                  (freed with the plan)
//                                run as a script                word compared with the literal
// expression slot (a plan's      the program over integers of    the shape of the plan's words   text,     its plan                  (freed with the plan)
//   block, vexaIntExpression)    an expr of runs of digits,     (the plan's own text); its      table
//                                variables and operators        operators' records
// held plan (vexaHeldScript)     a loop's or procedure's        the holder's text               text      its holder                ~vexaHeldScript, vexaReleaseProc
//                                script
// kept name (vexaNameCache)      short variable names that      the packed name, the frame      layout    the reset                 vexaDropCaches
//                                references read
// arrow command (vexaNameCache)  the struct command "->"        the interpreter                 table     the reset                 vexaDropCaches
// name index (vexaCallFrame)     a frame's records by name      the frame                       kept in   its frame                 (freed with the frame)
//                                                                                               step
// plain integer (vexaVar)        a value read as an integer     the record's value stamp        stamp     any write of the value    vexaValueChanged
// list form (vexaListCache)      a value's list elements (each  the value stamp a handler's     stamp     slot reuse, the reset     vexaDropCaches
//                                splitter's, switch's bodies    word noted (vexaListFormOfWord;  (a holder keeps its own)
//                                as held scripts)               see list_cache.h)
// literal list form (a plan's    a literal word's list          the plan's part; the handler's  text      its plan                  (freed with the plan)
//   script slot)                 elements, as above             word compared with the literal
// appended result (vexaListCache) lappend's result               the value stamp                 stamp     the reset                 vexaDropCaches
// expression shape (vexaShapeCache) the precedence pass of a     the shape text                  text      slot reuse, the reset     vexaDropCaches
//                                shape of plain numbers
// expression program             a compiled expression shape    hash and text of the shape;     text,     slot reuse, the reset     vexaDropCaches
//   (vexaProgramCache)                                          its operators' records          name
// member slot (command areas:    where a struct member's field  the owner record, the field's   stamp     the command areas' reset  vexa_hooks.drop_caches
//   structs)                     lies                           name and rule
//
// Two kept forms are not caches, so VEXA_NO_CACHE leaves them on: they are part
// of the structure they serve and live exactly as long as it does.
//   bracket ends (interp/parser.cpp): where each "[" of a deeply nested text
//     closes, noted by the first scan of that text and dropped when the
//     evaluation that scanned it ends (vexaBracketScope); without it a deep
//     text would be scanned again at every level.
//   key index (hash_table): each key's node by its case-folded text, kept by
//     set and remove and released with the nodes (hash_table::release_nodes).
// One put-off form leaves the order as it would be: the tables of arrays and
// dictionaries (vexaNewTable) place new keys in their buckets only when the
// order is first needed (hash_table::place_all), replaying each key's growth
// checks; VEXA_NO_CACHE places each key at once, so runs compare both ways.
//
// The core's cache state lives in the record below, the command areas keep
// theirs (the core includes no command header) and drop it through their hook;
// vexaDropCaches resets both.
//
// In the checked builds (VEXA_CHECKS) a fixed one in kCheckEvery of the hits on
// the text and stamp forms is made again from the text and asserted equal to
// the cached form (vexaCheckThisHit, incw/checks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "incw/checks.h"
#include "interp/list_cache.h"
#include "interp/variables.h"
#include "interp/vexa.h"

// True unless VEXA_NO_CACHE is set to something other than "" or "0"; read once.
bool vexaCachesEnabled();

// Forgets every cached form, so that what runs next makes its own from the text
// (between unrelated runs such as a fuzz target's inputs, and at process exit):
// the one reset of the core's record, then the command areas' through
// vexa_hooks.drop_caches. A form in use (a running plan or program, lappend's
// result block while an interpreter shows it) stays until its use ends.
void vexaDropCaches();

// ---- The core's record ----

struct vexaPlan;         // interp/plans.cpp
struct vexaExprProgram;  // interp/expression.cpp

struct vexaCommandHint {
  uint32_t hash;
  int32_t index;
};

struct vexaPlanCache {
  static constexpr int32_t kSlots = 256;
  static constexpr int32_t kSets = kSlots / 2;  // two slots for each set of hashes
  // A slot's plan stays alive while evaluations run it, even once the slot
  // holds another.
  std::shared_ptr<const vexaPlan> slots[kSlots];
  uint64_t hashes[kSlots];  // the hashes of the slots' texts
  uint64_t seen[kSlots];    // the hashes of the scripts last seen once in each set
  uint8_t recent[kSets];    // which of a set's two slots was used last
  vexaCommandHint command_hints[256];
};

struct vexaListCacheSlot {
  uint64_t stamp = 0;  // the stamp of the value the form was made from
  vexaListFormHold form;
};

// lappend's result block, which mirrors the value of one variable under one
// stamp; lent to an interpreter as its result (vexaMirrorShownBy) or kept here.
struct vexaResultMirror {
  char *block = nullptr;
  size_t cap = 0;
  size_t len = 0;
  uint64_t stamp = 0;
  // The result block of the interpreter that shows the mirror, given back when
  // it takes the mirror back, so that its next result needs no new block.
  char *held = nullptr;
  int32_t held_cap = 0;
};

struct vexaListCache {
  // Lists read over and over at the same time are few; a slot is reused in turn.
  static constexpr int32_t kSlots = 8;
  vexaListCacheSlot slots[kSlots];
  int32_t next_slot = 0;
  int32_t last_slot = 0;  // the slot found last, looked at first
  vexaResultMirror mirror;
};

struct vexaProgramSlot {
  uint64_t hash = 0;
  std::string shape;
  bool precedence = false;
  std::shared_ptr<vexaExprProgram> program;  // null: texts of this shape are evaluated as text
  bool running = false;
};

struct vexaProgramCache {
  static constexpr size_t kSlots = 512;
  vexaProgramSlot slots[kSlots];
  uint64_t seen[kSlots];  // the hash last seen once in each slot
};

struct vexaShapeEntry {
  std::string shape, rewritten;  // rewritten: the pass's output for the shape
};

struct vexaShapeCache {
  static constexpr size_t kSlots = 64;
  vexaShapeEntry entries[kSlots];
};

struct vexaKeptName {
  uint64_t key = 0;  // the name, packed (see vexaPackName)
  vexaVarHint hint;
};

struct vexaArrowCommand {
  const vexaInterp *found_in = nullptr;
  uint64_t found_under = 0;  // vexaCommandTableChanges then
  vexaCmd *found = nullptr;
};

struct vexaNameCache {
  static constexpr int kKeptNameBits = 7;
  // The two places of a name share one cache line.
  alignas(64) vexaKeptName kept[1u << kKeptNameBits];
  vexaArrowCommand arrow;
};

struct vexaCoreCaches {
  vexaPlanCache plans;        // interp/plans.cpp; its command hints interp/evaluator.cpp
  vexaNameCache names;        // interp/subst.cpp
  vexaListCache lists;        // interp/list_cache.cpp
  vexaProgramCache programs;  // interp/expression.cpp
  vexaShapeCache shapes;      // interp/calc.cpp
};

extern vexaCoreCaches vexa_core_caches;
