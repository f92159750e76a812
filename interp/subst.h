// Substitution, escaping and the list tokenizers.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/vexa.h"

// ---- Escaping ----
// New texts (null text gives ""): every backslash doubled and a backslash put
// before each "$", "[", "]", "{" and "}". Null only when memory runs out.
char *vexaEscapeString(const char *text);
char *vexaEscapeListElement(const char *text);
// How many backslashes escaping adds to the text held in text[0, size) up to
// its first NUL byte, if any (0 when it would be a plain copy), and in *length
// that text's length: one pass, touching no byte past size (the bytes are
// written to and restored on the way).
size_t vexaMeasureEscapesWithin(char *text, size_t size, size_t *length);
// Undoes escapes in place: \r, \n, \t become CR, LF, TAB; any other escaped
// character is kept without its backslash; a final lone backslash stays.
char *vexaUnescape(char *text);

// ---- Substitution ----
// New substituted text; null when nothing was produced or after an error (a
// missing variable is reported, a failing bracketed command is not). Backslashes
// of the text are never processed; with backslashes on, substituted values are
// unescaped (values are stored escaped).
char *vexaSubst(vexaInterp *interp, const char *text, int16_t vars, int16_t cmds, int16_t backslashes);
char *vexaSubstText(vexaInterp *interp, const char *text, int16_t vars, int16_t cmds, int16_t backslashes);
// The evaluator's "$$name" and "${...}" references: new text, or null when a
// variable was not found. vexaSubstDeref applies exactly one level of indirection.
char *vexaSubstVars(vexaInterp *interp, const char *ref);
char *vexaSubstDeref(vexaInterp *interp, const char *ref);
// The second step of vexaSubstDeref: what "$" followed by name shows, for a name
// that substitution produced (edited in place); new text, or null when not found.
char *vexaDerefName(vexaInterp *interp, char *name);
// For each byte, whether it may stand in a name that a "$" reference takes
// whole as one variable name (no "$$" or subscript form, no character that ends
// a name); such a name is not empty and does not begin with "{".
struct vexaRefNameChars {
  bool of[256];
};
extern const vexaRefNameChars vexa_ref_name_chars;
// What a reference shows for the variable name (a struct member read through
// "->", "<struct>" for a struct, else the value): *view shows it until the
// interpreter runs anything else. False when nothing was found.
bool vexaReadRefName(vexaInterp *interp, const char *name, const char **view);
// vexaGetVar(interp, name, -1) for the names that references and struct member
// reads look up again and again from many places in one frame: the frame keeps
// the records its last few names led to while its layout stands.
vexaVar *vexaGetVarRemembered(vexaInterp *interp, const char *name);
// The same for vexaFindVar: the record as stored, a link not brought up to date.
vexaVar *vexaFindVarRemembered(vexaInterp *interp, const char *name);
// The value of the variable or element named by the text (a leading "$" follows
// one name to another): the interpreter result text itself, or null.
const char *vexaResolveValue(vexaInterp *interp, const char *name);

// The closer matching the opener at text[0] (nesting counted); null when unclosed.
const char *vexaMatchingCloser(const char *text, char open, char close);

// The closers of the openers that one pass along a text meets in order, each as
// vexaMatchingCloser finds it. Once an opener has none, the closers of all that
// follow it are found in one scan, instead of a scan to the end from each of the
// unclosed ones that are passed over one by one.
struct vexaCloserTable {
  char open;
  char close;
  const char *from = nullptr;       // where that scan began; null before
  std::vector<int32_t> closer_at;   // by offset from it: the closer's offset, or -1
};
// at: an opener after any met before with the same table.
const char *vexaFindCloser(vexaCloserTable &table, const char *at);

// ---- Classification and joining ----
int is_array_ref(const char *text);
// Writes the kind of value ("empty", "float", "hexint", "binary", "octal",
// "integer", "int64", "list", "sci", "string") and returns 1; 0 for a null text
// or a buffer smaller than 256 bytes.
int classify_value(const char *text, char *buffer, int32_t size);
// List text of words[first..count-1] (new text, null for no words or when
// memory runs out). A word
// wrapped in braces loses all its leading "{" and trailing "}" in place.
char *vexaJoinArgs(char **words, int32_t count, int32_t first);

// ---- List tokenizers: each has its own rules on purpose ----
// Each fills the empty string-array slot (items may be null for empty elements)
// unless counting only, and returns the element count. Callers release the
// array with free_string_array.
int32_t TclTokenised3(const char *list, char ***slot, int16_t count_only, void *unused);
// line_end (may be null) is set when a closing quote is directly followed by a
// line end.
int32_t vexaTokeniseList(const char *list, char ***slot, int16_t *line_end, int16_t count_only, int16_t keep_empty);
// vexaTokeniseList keeping empty elements, with the element texts in one block
// (*texts) rather than one each: free *texts and *slot, not each element.
// *texts stays null when that block could not be made (the elements are then
// separate blocks, as vexaTokeniseList gives them).
int32_t vexaTokeniseListPacked(const char *list, char ***slot, char **texts, int16_t *line_end);
int32_t vexaCountListItems(const char *list);
// keep_empty keeps an empty braced or quoted element as a null item.
int32_t vexaSplitQuotedList(const char *list, char ***slot, int16_t count_only, int16_t keep_empty = 0);
int32_t vexaSplitLinesAndGroups(const char *text, char ***slot);
