// The interpreter's shared records: status codes, variable type codes, the
// interpreter record, call frames, variables, command-table entries and procedures,
// plus the evaluator's own routines. Every command handler includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class hash_table;
class Stack;
class KeyValueList;

// Status codes returned by every handler and by the evaluator.
enum : int {
  VEXA_OK = 0,
  VEXA_ERROR = 1,
  VEXA_RETURN = 2,
  VEXA_BREAK = 3,
  VEXA_CONTINUE = 4,
  VEXA_EXIT = 5,
  VEXA_STOP = 6,
  VEXA_GOTO = 7,
  VEXA_DEFINED = 8,
};

// Variable type codes, named by `_type_name`.
enum : int32_t {
  VAR_AUTO = 0,
  VAR_CONST = 1,
  VAR_ARRAY = 2,
  VAR_STRUCT = 3,
  VAR_FIELD = 4,
  VAR_POINTER = 5,
  VAR_VARIANT = 6,
  VAR_DICTIONARY = 7,
  VAR_STACK = 8,
  VAR_UNKNOWN = 9,
  VAR_LIST = 10,
};

// Token types of the parser. 7, 8 and 10 are never produced.
enum : int {
  PT_ESC = 0,
  PT_STR = 1,
  PT_CMD = 2,
  PT_VAR = 3,
  PT_SEP = 4,
  PT_EOL = 5,
  PT_EOF = 6,
  PT_FLOAT = 7,
  PT_NONE = 8,
  PT_EXPAND = 9,
  PT_UNKNOWN = 10,
};

struct vexaInterp;
struct vexaHeldScript;

// A fault found by a checked access inside a handler (a bad memory reference, an
// integer fault); the evaluator turns it into an ordinary error with this message.
struct VexaFault {
  const char *message;
};

typedef int (*vexaCmdFunc)(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

struct vexaVar {
  char *val;
  char *name;
  int32_t type;
  int32_t size;
  uint8_t is_pointer;
  uint8_t is_constant;
  uint8_t is_protected;
  uint8_t ignore_case;
  KeyValueList *list;
  unsigned char variant[16];
  int32_t level;
  uint8_t changed;
  // Set by the struct member registry when it keys an entry on this record, so
  // that releasing any other record needs no search there.
  uint8_t struct_member;
  vexaVar *parent;
  Stack *stack;
  hash_table *table;
  vexaVar *next;
  // The variable store's book of links, kept in the records themselves: a record
  // that links point at heads the list of them (newest first), and each link
  // holds the next link to the same target.
  vexaVar *links;
  vexaVar *next_link;
  char *subscript;
  // Non-zero while val_len and val_cap describe val (and cached forms made under
  // this stamp may be used); every write of the value clears it.
  uint64_t value_stamp;
  size_t val_len;  // length of val
  size_t val_cap;  // bytes allocated for val
  // val read as a plain integer (read_plain_int64), while int_stamp is the
  // non-zero value_stamp.
  uint64_t int_stamp;
  int64_t int_value;
};

struct vexaNameIndex;

struct vexaCallFrame {
  int32_t level;
  int32_t argc;
  char **argv;
  vexaVar *vars;
  vexaCallFrame *parent;
  char *proc_name;
  // Names of vars to records, kept by the variable store for a frame with many
  // variables; null for most frames.
  vexaNameIndex *name_index;
  // Changes (to a number no frame had before) whenever a record joins or leaves
  // vars or records trade names, and when the frame is pushed: a record found
  // under one layout is still the first of its name while the layout stays. 0
  // for a frame never changed.
  uint64_t layout;
  int32_t digit_names;  // records in vars whose name starts with a digit
};

struct vexaProcArg {
  int32_t words;
  char *name;
  char *default_text;  // "default" is a keyword here
};

struct vexaProc {
  char *arglist;
  char *body;
  int32_t argc;
  vexaProcArg *args;
  int32_t active_calls;  // running calls; the record outlives its command until they end
  int32_t orphaned;      // its last command was removed while a call was running
  // The body as the evaluator holds a script it runs again and again (its plan
  // found once): made by the first call, released with the record.
  vexaHeldScript *held_body;
};

// What a built-in command declares it is, for the evaluator's own ways of
// running it; copied from its registration row into its record. A command made
// any other way (a procedure, a plug-in's command, a renamed one) has none.
enum : uint16_t {
  // Reads word 1 as a list, changes none of its words and runs no script: it may
  // be passed a variable's value itself instead of a copy.
  VEXA_CMD_LIST_READER = 1u << 0,
  // An operator command: runs no script and answers a value whenever it succeeds.
  VEXA_CMD_OPERATOR = 1u << 1,
  VEXA_CMD_SET = 1u << 2,  // stores word 2 into the variable word 1 names, as set does
  VEXA_CMD_IF = 1u << 3,   // runs its words as if does
  // Reads a struct member for the words "item" and the member's name, as
  // vexa_hooks.read_member does.
  VEXA_CMD_MEMBER_READER = 1u << 4,
  // Asks for the kept list forms of its words (vexaListFormOfWord): a plan notes
  // which variable values its words are for such a command only.
  VEXA_CMD_LIST_WORDS = 1u << 5,
  // Evaluates its words as one expression, as expr does.
  VEXA_CMD_EXPR = 1u << 6,
  // Counts the variable word 1 names by word 2 (or 1) as incr does, down when
  // its word is "decr" or "--" (see vexaCountsDown).
  VEXA_CMD_COUNTER = 1u << 7,
  // The top byte: the integer operation (interp/operations.h) it answers for
  // two plain integers, plus one (see vexaCmdOperation).
  VEXA_CMD_OPERATION_SHIFT = 8,
};
// The traits of an operator command answering operation code (-1: none).
constexpr uint16_t vexaOperationTraits(int32_t code) {
  return (uint16_t)(VEXA_CMD_OPERATOR | (uint16_t)((code + 1) << VEXA_CMD_OPERATION_SHIFT));
}

struct vexaCmd {
  char *name;
  vexaCmdFunc handler;
  void *privdata;
  int16_t is_proc;
  uint16_t traits;  // VEXA_CMD_*: 0 for any command but a built-in
};

// The integer operation code a command answers (see VEXA_CMD_OPERATION_SHIFT), or -1.
inline int32_t vexaCmdOperation(const vexaCmd *cmd) { return (int32_t)(cmd->traits >> VEXA_CMD_OPERATION_SHIFT) - 1; }

struct vexaInterp {
  int32_t level;
  vexaCallFrame *callframe;
  vexaCmd *cmd_table;
  int32_t cmd_count;
  int16_t cmd_sorted;
  char *result;
  int32_t result_len;
  int32_t exec_count;
  char *trace_line;
  int16_t trace_on;
  char **trace_names;
  int32_t trace_count;
  int16_t watch_on;
  char **watch_names;
  int32_t watch_count;
  int32_t last_code;
  int32_t result_type;
  int32_t eval_depth;  // nesting of evaluations, bounded by VEXA_MAX_EVAL_DEPTH
  int32_t result_cap;  // bytes allocated for the result text, reused by the next result
};

// Deepest nesting of evaluations (brackets, bodies, eval, uplevel) before an
// ordinary error ends the runaway script instead of the stack.
constexpr int32_t VEXA_MAX_EVAL_DEPTH = 5000;

struct vexaParser {
  const char *text;
  const char *p;
  int32_t len;
  const char *start;
  const char *end;
  int type;
  int insidequote;
  int is_subscript;
  const char *sub_start;
  const char *sub_end;
  int32_t sub_len;
};

extern vexaInterp *_pglobal_interp;
extern int32_t _call_depth;

// ---- Interpreter record, parser and evaluator ----
void vexaInterpInit(vexaInterp *interp);
int vexaSetResult(vexaInterp *interp, const char *text, int32_t len);
// The result setters below answer VEXA_OK, so a handler can end with one.
// Sets the result to value as decimal text.
int vexaSetIntResult(vexaInterp *interp, int64_t value);
int vexaSetUnsignedResult(vexaInterp *interp, uint64_t value);
// Sets the result to value as "%.15f" prints it (infinities and NaN as format_double15 writes them).
int vexaSetDecimalResult(vexaInterp *interp, double value);
// Sets the result to "1" or "0".
int vexaSetFlagResult(vexaInterp *interp, bool value);
// Sets the result to text, embedded zero bytes included.
int vexaSetTextResult(vexaInterp *interp, const std::string &text);
// Sets the result to a malloc'ed text ("" for null) and frees it.
int vexaSetOwnedResult(vexaInterp *interp, char *text);
// Sets the result to the text printf would print (ending at its first zero byte).
int vexaSetFormattedResult(vexaInterp *interp, const char *format, ...) __attribute__((format(printf, 2, 3)));
const char *vexaProcName(vexaInterp *interp);
const char *vexaStatusName(vexaInterp *interp, int code);
void vexaParserInit(vexaParser *p, const char *text);
int vexaGetToken(vexaParser *p);
// Lives on the stack of the evaluation whose parser it names, while that text
// stays as it is. The ends of deeply nested brackets that this parser finds are
// kept until it goes, so that the evaluations nested in them find their own
// ends without scanning the same text again.
struct vexaBracketScope;
extern const vexaBracketScope *vexa_bracket_scope;  // the innermost
extern size_t vexa_noted_brackets;                  // ends kept, by all scopes
void vexaForgetBracketsFrom(size_t mark);
struct vexaBracketScope {
  explicit vexaBracketScope(const vexaParser *scanned)
      : parser(scanned), outer(vexa_bracket_scope), mark(vexa_noted_brackets) {
    vexa_bracket_scope = this;
  }
  ~vexaBracketScope() {
    if (vexa_noted_brackets != mark) vexaForgetBracketsFrom(mark);
    vexa_bracket_scope = outer;
  }
  vexaBracketScope(const vexaBracketScope &) = delete;
  vexaBracketScope &operator=(const vexaBracketScope &) = delete;
  const vexaParser *parser;
  const vexaBracketScope *outer;
  size_t mark;  // ends kept before this scope began
};
int vexaEval(vexaInterp *interp, const char *script, int16_t subst_only, int16_t keep_vars, void *unused);
char *vexaJoinArgv(char **slot, int32_t argc, char **argv);
int vexaWrongArgs(vexaInterp *interp, int32_t argc, char **argv);

// Result text, never null: readers treat a null result as "".
inline const char *vexaResultText(const vexaInterp *interp) { return interp->result ? interp->result : ""; }

// ---- Command table ----
int vexaRegisterCommand(vexaInterp *interp, const char *name, vexaCmdFunc handler, void *privdata, int16_t is_proc);
int compare_command_names(const void *a, const void *b);
int32_t vexaFindCommandIndex(vexaCmd *table, int32_t count, const char *name);
vexaCmd *vexaGetCommand(vexaInterp *interp, const char *name);
int vexaUnregisterCommand(vexaInterp *interp, const char *name);
// Gives cmd, a record of interp's table, the unused name new_name (it loses
// its traits); VEXA_ERROR when memory runs out (the record keeps its name).
int vexaRenameCommand(vexaInterp *interp, vexaCmd *cmd, const char *new_name);
// Counts every change to any interpreter's command table (a record added,
// removed or renamed, a table freed): a record found under one count is still
// there, under the same name, while the count stays.
extern uint64_t vexaCommandTableChanges;
int32_t vexaCountCommandRefs(vexaInterp *interp, void *privdata);
const char *vexaFindCommandByHandler(vexaInterp *interp, vexaCmdFunc handler);
int vexaUnregisterByHandler(vexaInterp *interp, vexaCmdFunc handler);
int vexaFreeCommands(vexaInterp *interp);
// Releases a procedure record (argument list, body, formal arguments), or marks it
// for release by its last running call.
void vexaReleaseProc(vexaProc *proc);

// ---- Built-in registration ----
// One built-in command word, its handler and what the command is (VEXA_CMD_*).
struct vexaBuiltin {
  const char *word;
  vexaCmdFunc handler;
  uint16_t traits = 0;
};
// The built-in words a command file registers, in the order it lists them.
struct vexaBuiltinTable {
  const vexaBuiltin *rows;
  size_t count;
};
template <size_t N>
constexpr vexaBuiltinTable vexaTableOf(const vexaBuiltin (&rows)[N]) {
  return {rows, N};
}
// Registers every word of the table with its traits; a word already in the
// table keeps its handler and traits.
void vexaRegisterBuiltins(vexaInterp *interp, const vexaBuiltinTable &table);
// Registers the built-ins of every command area (interp/registration.cpp), and
// "exit" when flag is 0.
void vexaRegisterCoreCommands(vexaInterp *interp, int16_t flag);
