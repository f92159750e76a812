// Byte-layout structs, pointer variables and raw memory: the struct ensemble,
// new, the member commands (=>, ->, =>>), the reference commands (addressof and
// friends, setb, sizeof, sysfree), malloc/free/memset/memcpy, and the member
// lookup the evaluator uses. Every number handed out is a memory block table
// reference (memory_blocks.h).
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// ---- Routines used by other areas ----

// Makes a struct: a zeroed block of block_size bytes, the root variable and one
// member variable per field text "name size" (in order, no padding); each field
// starts with init (cut to the field) when given. Returns the block reference,
// 0 after a report (or when nothing could be made).
uint32_t vexaStructCreate(vexaInterp *interp, const char *root, int64_t block_size, int32_t field_count,
                          char **fields, const char *init);
// Splits a field list text into field texts "name size" in the empty slot;
// returns the count (release with free_string_array).
int32_t vexaStructParseFields(const char *text, char ***slot);
// A new copy of the text of member (after any "::" and "." qualifier) of the
// struct named root; null when there is none. Running out of memory is
// reported and passed on as std::bad_alloc, never taken for a missing member.
char *resolveStructMember(vexaInterp *interp, const char *root, const char *member);
// Reads a number literal: 0 not a number, 1 decimal, 3 hexadecimal ("0x", "&h"),
// 4 binary ("0b", "&b"), 5 octal with a leading "0", 6 octal with "0o". width
// gets the literal's byte width from its digit count (0 for decimal).
int32_t vexaParseTypedLiteral(const char *text, int64_t *value, int32_t *width);
// struct elements name ?-size|-value? (words from "elements" on).
int vexaStructElements(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// ---- Command handlers ----
int vexaCommandStruct(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "=>" root.member text ?length?
int vexaCommandStructPut(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "->" root.member; the evaluator runs it with the words "item" and a member
// variable's name to read that member.
int vexaCommandStructItem(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// vexaCommandStructItem run with the words "item" and name, as the evaluator
// reads a member: the same status, result and reports, without building words;
// on success *view shows the member's text (the interpreter result).
int vexaReadMemberView(vexaInterp *interp, const char *name, const char **view);
// Forgets where the struct members read last lie (part of vexaDropCaches).
void vexaDropMemberCache();

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaStructCommands;
