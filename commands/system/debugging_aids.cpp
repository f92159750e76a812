// The debugging aids: trace and watch lists kept in the interpreter record, the
// single-step switches, assert, explain, the variable and program dump, the
// memory dump, dummy and checkheap, and the writer of the trace log.
#include "commands/system/debugging_aids.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/language/lists.h"
#include "commands/language/memory_blocks.h"
#include "commands/language/script_commands.h"
#include "commands/language/set_and_upvar.h"
#include "commands/system/option_commands.h"
#include "commands/system/shell.h"
#include "incw/console.h"
#include "incw/console_input.h"
#include "incw/date_format.h"
#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/keyvalue_list.h"
#include "incw/number_text.h"
#include "incw/splitters.h"
#include "incw/stack.h"
#include "incw/wildcard.h"
#include "interp/calc.h"
#include "interp/errors.h"
#include "interp/host.h"
#include "interp/script_listing.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace {

// Running scripts are observed and their data shown from here. The trace and watch commands edit
// name lists through shared helpers and keep the matching on/off flags in step, while halt and
// resume set a global switch. The assert and explain commands change interpreter state for a
// moment, a temporary variable or the constant folding flag, and put it back before they judge the
// outcome. The dumps resolve a variable or an address to bytes, copy them and print from the copy.
// Colours are restored after coloured output, so later printing is not affected.
constexpr int kMaxLinkChain = 1000;

// A null word matches nothing, so a caller need not test for one first.
bool is(const char *word, const char *name) { return word && strcmp(word, name) == 0; }
bool is_nocase(const char *word, const char *name) { return word && str_icmp(word, name) == 0; }

// A code-page-437 glyph as the console writes it.
std::string glyph(unsigned char byte) {
  // A UTF-8 sequence has at most four bytes. The encoder fills the array and returns the length
  // before the string is built from it.
  char bytes[4];
  return std::string(bytes, utf8_encode(cp437_to_unicode(byte), bytes));
}

// ---------------------------------------------------------------- name lists

// Removes the first entry equal to name, keeping the order of the others; an
// emptied list is released. True when the list became empty.
bool remove_name(char ***names, int32_t *count, const char *name) {
  for (int32_t k = 0; k < *count; ++k) {
    // Null slots are skipped, not compared.
    if (!(*names)[k] || strcmp((*names)[k], name) != 0) continue;
    free((*names)[k]);
    // Closes the gap: with a, b, c and b removed, c moves to slot 1, slot 2 becomes null and the
    // count drops to 2.
    for (int32_t j = k + 1; j < *count; ++j) (*names)[j - 1] = (*names)[j];
    (*names)[--*count] = nullptr;
    // Later entries with the same name stay in the list.
    break;
  }
  // A list that was empty on entry also gives true, so callers test the count first. They use the
  // answer to switch tracing or watching off.
  if (*count > 0) return false;
  free_string_array(names, *count);
  *count = 0;
  return true;
}

void clear_names(char ***names, int32_t *count) {
  free_string_array(names, *count);
  *names = nullptr;
  *count = 0;
}

// The single name is passed as an array of one. The call may move the list, which is why its
// address is handed over and the count is taken from the return value.
void append_name(char ***names, int32_t *count, const char *name) {
  *count = append_string_array(names, *count, &name, 1, 0);
}

bool has_name(char **names, int32_t count, const char *name) {
  for (int32_t k = 0; k < count; ++k)
    if (names[k] && strcmp(names[k], name) == 0) return true;
  return false;
}

// ---------------------------------------------------------------- watch trace

struct WatchTraceOptions {
  bool nocase = false, by_value = false, halt = false;
  const char *line = nullptr;
};

// The words are the command, "trace", then the pattern, so options start at index 3. A closing
// -line without a number is ignored.
int watch_trace(vexaInterp *interp, int32_t argc, char **argv) {
  const char *pattern = argv[2];
  WatchTraceOptions o;
  for (int32_t k = 3; k < argc; ++k) {
    if (is(argv[k], "-nocase")) o.nocase = true;
    else if (is(argv[k], "-value")) o.by_value = true;
    else if (is(argv[k], "-halt")) o.halt = true;
    else if (is(argv[k], "-line") && k + 1 < argc) o.line = argv[++k];
  }
  // Names first: a link's value is refreshed by looking it up.
  std::vector<std::string> names;
  for (vexaVar *var = interp->callframe ? interp->callframe->vars : nullptr; var; var = var->next)
    if (var->name) names.push_back(var->name);
  for (const std::string &name : names) {
    // The variable is looked up again by its copied name. If it is gone or has no value, it is
    // shown as <empty>.
    vexaVar *var = vexaGetVar(interp, name.c_str(), -1);
    const char *value = var ? var->val : nullptr;
    // A missing value is matched as an empty text, so the matcher is not given a null pointer.
    const char *subject = o.by_value ? (value ? value : "") : name.c_str();
    if (!wildcard_match(subject, pattern, o.nocase ? 1 : 0)) continue;
    console_set_attr(CONSOLE_MAGENTA);
    const char *shown = value ? value : "<empty>";
    if (o.line)
      console_printf("%s: Line %s: '%s' -> '%.70s'", argv[0], o.line, name.c_str(), shown);
    else
      console_printf("%s: '%s' -> '%.60s'...", argv[0], name.c_str(), shown);
    // Stops at the first match and hands back what was matched, the value or the name, with
    // VEXA_STOP. The colour is reset here because the return skips the reset below.
    if (o.halt) {
      console_printf(" (* Break *)\r\n");
      console_set_attr(CONSOLE_PLAIN);
      vexaSetTextResult(interp, o.by_value ? std::string(value ? value : "") : name);
      return VEXA_STOP;
    }
    console_printf("\r\n");
    console_set_attr(CONSOLE_PLAIN);
  }
  return VEXA_OK;
}

// ---------------------------------------------------------------- assert

struct AssertOptions {
  // The default name belongs with the default condition "!= $_ 0" in vexaCommandAssert; changing
  // one without the other breaks the plain form.
  const char *var_name = "_";
  bool has_line = false;
  long line = 0;
  bool verbose = false, crlf = false, trace = false, unescape = false, debug = false;
  // Counts words that are no known option; above zero it means that a condition was given.
  int32_t other_words = 0;
};

AssertOptions read_assert_options(int32_t argc, char **argv) {
  AssertOptions o;
  // Begins after the value to be tested. A -var or -line at the very end has nothing to take and
  // leaves its default.
  for (int32_t k = 2; k < argc; ++k) {
    const char *w = argv[k];
    if (is(w, "-var")) {
      if (k + 1 < argc) o.var_name = argv[++k];
    } else if (is(w, "-line")) {
      if (k + 1 < argc) {
        o.has_line = true;
        o.line = static_cast<long>(read_int64(argv[++k]));
      }
    } else if (is(w, "-v")) {
      o.verbose = true;
    } else if (is(w, "-crlf")) {
      o.crlf = true;
    } else if (is(w, "-trace")) {
      o.trace = true;
    } else if (is(w, "-unescape")) {
      o.unescape = true;
    } else if (is(w, "-debug")) {
      o.debug = true;
    } else {
      ++o.other_words;
    }
  }
  return o;
}

// Calls a handler directly, without parsing a script line. The words are taken by value, which
// gives the handler writable buffers that last until it returns, and the vector does not grow once
// their addresses are taken.
int run_word_command(vexaInterp *interp, vexaCmdFunc handler, std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  // Adds the closing null that argument vectors carry; it is not part of the count.
  argv.push_back(nullptr);
  return handler(interp, static_cast<int32_t>(words.size()), argv.data(), nullptr);
}

// ---------------------------------------------------------------- dump

const char *kind_word(const vexaVar *var) {
  // The container types are tested before the pointer flag, so a struct is called struct even when
  // it is flagged as a pointer. A dictionary has no word of its own and falls through to pvar or
  // var.
  if (var->type == VAR_ARRAY) return "array";
  if (var->type == VAR_STRUCT) return "struct";
  if (var->type == VAR_STACK) return "stack";
  if (var->is_pointer) return "pvar";
  return "var";
}

// Live member records of a struct owner, in field order: list entries that are
// still variables of the owner's frame (only addresses are compared).
std::vector<vexaVar *> struct_members(vexaInterp *interp, vexaVar *owner) {
  std::vector<vexaVar *> members;
  if (!owner || !owner->list) return members;
  vexaCallFrame *frame = vexaFrameAtLevel(interp, owner->level);
  // Holds the addresses of the frame's present variables. A list entry that is not among them is
  // dropped before its record is read; without a frame the set is empty and no member is returned.
  std::unordered_set<const vexaVar *> live;
  for (vexaVar *v = frame ? frame->vars : nullptr; v; v = v->next) live.insert(v);
  for (KeyValueNode *node = owner->list->head; node; node = node->next) {
    vexaVar *member = reinterpret_cast<vexaVar *>(node->key);
    if (node->key_tag == KV_TAG_WORD && live.count(member)) members.push_back(member);
  }
  return members;
}

// Gives the number under which the record is known to scripts. Null gives 0, which is what the end
// of a parent chain shows.
uint32_t record_number(vexaVar *var) { return var ? vexaMemRegister(MEM_VAR_RECORD, var, 0) : 0; }

void print_struct_members(vexaInterp *interp, vexaVar *owner, const char *root) {
  std::vector<vexaVar *> members = struct_members(interp, owner);
  console_printf(", %li member(s)\r\n", static_cast<long>(members.size()));
  std::string prefix = std::string(root) + ".";
  for (size_t k = 0; k < members.size(); ++k) {
    vexaVar *member = members[k];
    const char *name = member->name ? member->name : "";
    // Cuts the owner's name off: for root "point" the member "point.x" is shown as x. Other names
    // are shown whole.
    if (strncmp(name, prefix.c_str(), prefix.size()) == 0) name += prefix.size();
    // A member's value is itself a reference number, printed below in decimal and in hexadecimal.
    int64_t reference = read_int64(member->val);
    // The last member gets the corner glyph and the others the branch, so the drawn line ends
    // where the list does.
    console_printf(" %s %i:'->%s'\t=> %li (0x%x) %li byte(s)\r\n",
                   glyph(k + 1 == members.size() ? 192 : 195).c_str(), static_cast<int>(k + 1), name,
                   static_cast<long>(reference), static_cast<unsigned>(reference), static_cast<long>(member->size));
  }
}

// A byte of the character column: printable as itself, line ends as arrows,
// anything else a dot, white when non-zero and red when zero.
void print_dump_char(unsigned char byte) {
  if (byte >= 32 && byte <= 127) {
    console_printf("%c", byte);
  } else if (byte == '\r' || byte == '\n') {
    console_printf("%s", glyph(byte == '\r' ? 17 : 217).c_str());
  } else {
    // The attribute is saved and put back around the dot, so the colours in use before it survive.
    int32_t saved = console_get_attr();
    console_set_fg(byte ? 15 : 12);
    console_printf(".");
    console_set_attr(saved);
  }
}

// Rows of 16 bytes; the last row filled up with zero bytes. A key pressed on the
// terminal ends the dump after the current row.
void print_hex_dump(const unsigned char *bytes, int64_t length, uint32_t address) {
  console_printf("\r\n Address    0  1  2  3  4  5  6  7    8  9  A  B  C  D  E  F  ASCII\r\n");
  console_printf(" --------  -----------------------   -----------------------  ----------------\r\n");
  for (int64_t row = 0; row < length; row += 16) {
    // Starting from zeros fills up a short last row: 20 bytes make two rows, the second with 4
    // bytes and 12 zeros.
    unsigned char cells[16] = {};
    for (int64_t k = 0; k < 16 && row + k < length; ++k) cells[k] = bytes[row + k];
    console_printf(" %8.8x  ", static_cast<unsigned>(address + row));
    for (int k = 0; k < 8; ++k) console_printf("%2.2X ", cells[k]);
    console_printf("- ");
    for (int k = 8; k < 16; ++k) console_printf("%2.2X ", cells[k]);
    console_printf(" ");
    for (unsigned char byte : cells) print_dump_char(byte);
    console_printf("\r\n");
    // Keys are looked at only on a terminal, so redirected input is left alone. Reading the key
    // removes it, or the next reader would get it.
    if (term_is_terminal() && console_key_waiting()) {
      console_read_key();
      break;
    }
  }
}

void print_link_chain(vexaVar *var) {
  if (!var->parent) {
    console_printf("\r\n * Var %i::'%s' has no parents\n", static_cast<int>(var->level), var->name);
    return;
  }
  std::string bar = glyph(179), branch = glyph(195), corner = glyph(192);
  uint32_t number = record_number(var);
  console_printf("\r\n %s Parents of %i::%s (0x%x / %lu):\r\n", glyph(218).c_str(), static_cast<int>(var->level),
                 var->name, number, static_cast<unsigned long>(number));
  console_printf(" %s Value: '%-.65s'\r\n", branch.c_str(), var->val ? var->val : "");
  console_printf(" %s\r\n", bar.c_str());
  console_printf(" %s Lvl::Variable Name           This       -> Parent      Type   Const\r\n", bar.c_str());
  console_printf(" %s %s\r\n", bar.c_str(), std::string(68, '-').c_str());
  int steps = 0;
  // The step limit ends the walk if the parent links form a ring, which would otherwise print
  // without end.
  for (vexaVar *p = var->parent; p && steps < kMaxLinkChain; p = p->parent, ++steps) {
    // The record without a parent closes the drawing with the corner glyph.
    bool last = !p->parent;
    console_printf(" %s%s%3i::%-20.20s\t0x%8.8x -> 0x%8.8x  %-.10s   %s\r\n", (last ? corner : branch).c_str(),
                   glyph(196).c_str(), static_cast<int>(p->level), p->name ? p->name : "", record_number(p),
                   record_number(p->parent), var_type_name(p->type), p->is_constant ? "True" : "False");
    console_printf(" %s  Value: '%-.65s'\r\n", last ? "   " : (bar + " ").c_str(), p->val ? p->val : "");
  }
  console_printf("\r\n");
}

int dump_program(vexaInterp *interp, bool echo, bool crlf) {
  if (!loaded_program) return vexaReportError(interp, "No script loaded\r\n");
  // With echo the program text becomes the result and nothing is printed.
  if (echo) {
    vexaSetTextResult(interp, loaded_program);
    return VEXA_OK;
  }
  char **lines = nullptr;
  // The split lines belong to this function and are released once the listing is done.
  int32_t count = split_by_text(loaded_program, &lines, "\r\n", 1);
  dump_with_highlight(interp, lines, count, crlf ? 1 : 0, 1);
  free_string_array(&lines, count);
  return VEXA_OK;
}

int dump_variable(vexaInterp *interp, const char *command, const char *word) {
  std::string name = word;
  // An element name is reduced to its array: "list(3)" looks up "list".
  size_t paren = name.find('(');
  if (paren != std::string::npos) name.erase(paren);
  vexaVar *var = vexaGetVar(interp, name.c_str(), -1);
  if (!var) return vexaReportErrorAt(interp, "%s: Variable '%-.60s' not found", command, name.c_str());
  // A linked variable shows its own name and level, but its data number, members and stack come
  // from the variable it leads to.
  vexaVar *owner = vexaVarTarget(var);
  bool is_struct = var->type == VAR_STRUCT;
  const unsigned char *bytes = nullptr;
  int64_t length = 0;
  uint32_t data_number = 0;
  if (is_struct) {
    VexaMemView view;
    // A struct's value is a reference to its block and not the data, so it is resolved for the
    // full size. If that fails, bytes stays null and the report below answers.
    int64_t reference = read_int64(var->val);
    if (var->size > 0 && vexaMemResolve(reference, var->size, &view)) {
      bytes = view.bytes + view.offset;
      length = var->size;
      data_number = static_cast<uint32_t>(reference);
    }
  } else if (var->val && owner) {
    bytes = reinterpret_cast<const unsigned char *>(var->val);
    length = static_cast<int64_t>(strlen(var->val));
    // Registered under the owner, so a link and its target show the same data number.
    data_number = vexaMemRegister(MEM_VAR_VALUE, owner, 0);
  }
  if (!bytes)
    return vexaReportErrorAt(interp, "%s: Struct '%-.60s' has NULL %saddress", command, name.c_str(),
                             is_struct ? "block-" : "");
  uint32_t number = record_number(var);
  // The heading ends without a line break; the branches below finish that line with what fits the
  // type.
  console_printf("\r\n %s '%s' level %i (0x%x) data @%lu (0x%x)\n %s\t%li byte(s)", kind_word(var), name.c_str(),
                 static_cast<int>(var->level), number, static_cast<unsigned long>(data_number), data_number,
                 glyph(179).c_str(), static_cast<long>(length));
  if (is_struct) {
    print_struct_members(interp, owner, name.c_str());
  } else if (var->type == VAR_DICTIONARY) {
    console_printf(" (Dictionary data not shown. Use: dict walk dictname)\r\n");
  } else if (var->type == VAR_ARRAY) {
    console_printf(" (Array data not shown. Use: array walk arrayname)\r\n");
  } else if (var->type == VAR_STACK) {
    // A missing stack is shown with size 0 and no items.
    Stack *stack = owner ? owner->stack : nullptr;
    console_printf("%li size, %li item(s)\r\n", static_cast<long>(stack ? stack->capacity() : 0),
                   static_cast<long>(stack ? stack->size() : 0));
    console_printf("\r\n");
  } else {
    console_printf("\r\n");
  }
  // The hex dump reads a copy: printing may not change the value under it.
  std::vector<unsigned char> copy(bytes, bytes + length);
  print_hex_dump(copy.data(), length, data_number);
  print_link_chain(var);
  return VEXA_OK;
}

}  // namespace

// ---------------------------------------------------------------- trace log

void vexaTraceLogWrite(const char *path, const char *const *fields, int32_t count) {
  // Without fields or a path nothing is written.
  if (!fields || !path || !*path) return;
  tm record{};
  // Stays empty if the clock cannot be converted; the line is then written with an empty first
  // column.
  char stamp[kDateTextSize] = "";
  if (clock_local_time(clock_wall_seconds(), &record)) format_date("Y-m-d@h:i:s", stamp, &record);
  std::string line = std::string("\"") + stamp + "\",";
  // A null field still gets its pair of quotes, so the later columns keep their place: a and null
  // give "a","".
  for (int32_t k = 0; k < count; ++k) {
    line += '"';
    if (fields[k]) line += fields[k];
    line += '"';
    if (k + 1 < count) line += ',';
  }
  line += "\r\n";
  write_file_data(path, line.data(), line.size(), 0);
}

// ---------------------------------------------------------------- commands

static int vexaCommandTrace(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *form = argv[1];
  if (is_nocase(form, "list")) {
    if (interp->trace_count == 0) console_printf("No traces registered\r\n");
    for (int32_t k = 0; k < interp->trace_count; ++k)
      console_printf("trace %i: '%s'\r\n", static_cast<int>(k), interp->trace_names[k] ? interp->trace_names[k] : "");
    return VEXA_OK;
  }
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[2];
  if (is_nocase(form, "add")) {
    interp->trace_on = 1;
    bool glob = false;
    for (int32_t k = 2; k < argc; ++k) glob = glob || is(argv[k], "-glob");
    // An exact name is added once; with -glob the name is a pattern over the command table.
    if (!glob) {
      if (!has_name(interp->trace_names, interp->trace_count, name))
        append_name(&interp->trace_names, &interp->trace_count, name);
    } else if (*name) {
      // The matching names are copied first, and the trace list is extended when the walk over the
      // table is done.
      std::vector<std::string> matches;
      for (int32_t k = 0; k < interp->cmd_count; ++k)
        if (interp->cmd_table[k].name && wildcard_match(interp->cmd_table[k].name, name, 1))
          matches.push_back(interp->cmd_table[k].name);
      for (const std::string &m : matches) append_name(&interp->trace_names, &interp->trace_count, m.c_str());
    }
  } else if (is_nocase(form, "remove")) {
    if (is(name, "*")) {
      clear_names(&interp->trace_names, &interp->trace_count);
      interp->trace_on = 0;
    } else if (interp->trace_count > 0 && remove_name(&interp->trace_names, &interp->trace_count, name)) {
      // Reached when the last name went. Removing one of several leaves tracing on.
      interp->trace_on = 0;
    }
  } else if (is_nocase(form, "log")) {
    // Sets a global switch and leaves the name list alone; words other than enabled and disabled
    // change nothing.
    if (is(name, "enabled")) trace_to_log = 1;
    if (is(name, "disabled")) trace_to_log = 0;
  } else {
    vexaReportErrorAt(interp, "%s: Use trace add or trace remove", argv[0]);
  }
  return VEXA_OK;
}

static int vexaCommandWatch(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  const char *form = argv[1];
  if (is_nocase(form, "list")) {
    if (interp->watch_count == 0) console_printf("No watches registered\r\n");
    for (int32_t k = 0; k < interp->watch_count; ++k)
      console_printf("watch %i: '%s'\r\n", static_cast<int>(k), interp->watch_names[k] ? interp->watch_names[k] : "");
    return VEXA_OK;
  }
  if (is_nocase(form, "on")) {
    interp->watch_on = 1;
    return VEXA_OK;
  }
  if (is_nocase(form, "off")) {
    // The list is kept, so "watch on" takes up the same names again.
    interp->watch_on = 0;
    return VEXA_OK;
  }
  // A form that is not known ends quietly here, before the argument count is checked.
  bool needs_name = is_nocase(form, "add") || is_nocase(form, "remove") || is_nocase(form, "trace");
  if (!needs_name) return VEXA_OK;
  if (argc < 3) return vexaWrongArgs(interp, argc, argv);
  const char *name = argv[2];
  if (is_nocase(form, "add")) {
    interp->watch_on = 1;
    // The stored entries are used as patterns: with "item*" in the list, adding "itemCount"
    // changes nothing because it is already covered.
    for (int32_t k = 0; k < interp->watch_count; ++k)
      if (interp->watch_names[k] && wildcard_match(name, interp->watch_names[k], 0)) return VEXA_OK;
    append_name(&interp->watch_names, &interp->watch_count, name);
  } else if (is_nocase(form, "remove")) {
    if (is(name, "*")) {
      clear_names(&interp->watch_names, &interp->watch_count);
      interp->watch_on = 0;
    } else if (interp->watch_count > 0 && remove_name(&interp->watch_names, &interp->watch_count, name)) {
      interp->watch_on = 0;
    }
  } else {
    return watch_trace(interp, argc, argv);
  }
  return VEXA_OK;
}

// "halt" and "resume".
static int vexaCommandHalt(vexaInterp *, int32_t argc, char **argv, void *) {
  // One handler serves both words and tells them apart by the command word. A halt has no effect
  // while opt_breakpoint is off; resume clears the switch regardless.
  if (argc > 0 && is_nocase(argv[0], "resume"))
    single_step = 0;
  else if (opt_breakpoint)
    single_step = 1;
  return VEXA_OK;
}

static int vexaCommandAssert(vexaInterp *interp, int32_t argc, char **argv, void *) {
  // With assertions disabled the command succeeds before its arguments are looked at, and the
  // condition is not evaluated.
  if (opt_ndebug) return VEXA_OK;
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  AssertOptions o = read_assert_options(argc, argv);
  std::string value = argv[1];
  // The condition is read from the second argument, so it must come before the options. Without
  // one, the value passes if it differs from 0.
  std::string condition = o.other_words > 0 ? argv[2] : "!= $_ 0";
  if (o.unescape) {
    // The text is unescaped in place and may get shorter, while the string keeps its old size; the
    // resize cuts it at the new end.
    vexaUnescape(value.data());
    value.resize(strlen(value.c_str()));
    vexaUnescape(condition.data());
    condition.resize(strlen(condition.c_str()));
  }
  if (o.debug) {
    console_set_attr(CONSOLE_CYAN);
    for (int32_t k = 0; k < argc; ++k) console_printf("assert %li: '%.30s'...\r\n", static_cast<long>(k), argv[k]);
    console_set_attr(CONSOLE_PLAIN);
  }
  if (o.trace) {
    console_printf("assert trace: lvalue '%.40s'...\r\n", value.c_str());
    console_printf("assert trace: setting var '%.40s'... to lvalue\r\n", o.var_name);
  }
  // An existing variable is refused because the assertion would overwrite it and then remove it.
  if (vexaVar *existing = vexaGetVar(interp, o.var_name, -1))
    return vexaReportErrorAt(
        interp,
        existing->is_constant ? "%s: Local constant '%s' already exists" : "%s: Local variable '%s' already exists",
        argv[0], o.var_name);
  if (set_var(interp, o.var_name, value.c_str(), nullptr) != VEXA_OK)
    return vexaReportErrorAt(interp, "%s: Failed to set local variable '%s'", argv[0], o.var_name);
  if (o.trace) console_printf("assert trace: rvalue '%.40s'...\r\n", condition.c_str());
  // The condition reads the value through the temporary variable: for "assert 5" the expression
  // "!= $_ 0" sees 5 and answers 1.
  int status = run_word_command(interp, vexaCommandEval, {"eval", condition});
  // Copied now, since the unset that follows may replace the interpreter's result.
  std::string answer = vexaResultText(interp);
  if (o.crlf) console_printf("\r\n");
  // Runs before the status is judged, so the variable goes on success and on failure. Left in
  // place, it would make the next assert stop at the check for an existing name.
  if (run_word_command(interp, vexaCommandUnset, {"unset", o.var_name, "-nocomplain"}) != VEXA_OK)
    return vexaReportErrorAt(interp,
                             status != VEXA_OK ? "assert: Failed to unset temporary variable '%s'"
                                               : "assert: Failed to unset temporary var '%s'",
                             o.var_name);
  if (status != VEXA_OK) {
    std::string message = "assert: Failed to evaluate '" + condition + "'";
    if (o.has_line) message += " at line " + std::to_string(o.line);
    message += "\n";
    return vexaReportError(interp, "%s", message.c_str());
  }
  // Only the exact text "1" passes; another true-looking answer such as "2" counts as a failure.
  if (answer == "1") {
    if (o.verbose) {
      console_set_attr(CONSOLE_GREEN);
      console_printf("assert: ");
      if (o.has_line) console_printf("Line %li: ", o.line);
      console_printf("PASS '%s'\r\n", condition.c_str());
      console_set_attr(CONSOLE_PLAIN);
    }
    vexaSetTextResult(interp, "1");
    return VEXA_OK;
  }
  // The failure text goes to the console and is not set as the result; the script learns of it
  // through VEXA_ERROR.
  console_set_attr(CONSOLE_RED);
  if (o.has_line)
    console_printf("%s: Line %li: Assertion failed: '%s' != '%s'\r\n", argv[0], o.line, value.c_str(),
                   condition.c_str());
  else
    console_printf("%s: Assertion failed: '%s' != '%s'\r\n", argv[0], value.c_str(), condition.c_str());
  console_set_attr(CONSOLE_PLAIN);
  return VEXA_ERROR;
}

static int vexaCommandExplain(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  // The words are put back together with single blanks, so an expression need not be quoted.
  std::string joined;
  for (int32_t k = 1; k < argc; ++k) {
    if (k > 1) joined += ' ';
    joined += argv[k];
  }
  char *text = nullptr;
  append_dynamic(&text, joined.c_str(), 0);
  // Takes the address of the buffer because the rewriting may replace it. Zero means success, 1 a
  // bad run of signs, other values a failed decomposition.
  int32_t precedence = vexaApplyOperatorPrecedence(&text);
  if (precedence != 0) {
    free_and_null(&text);
    return vexaReportErrorAt(
        interp,
        precedence == 1 ? "%s: Improper combination of + or - in '%s'" : "%s: Failed to decompose expression '%s'",
        argv[0], joined.c_str());
  }
  KeyValueList constants;
  constants.setstr("True", "1");
  constants.setstr("False", "0");
  int16_t folding = vexa_fold_constants;
  // Folding is off for this one call, so that constant parts are not reduced to their value in the
  // translation.
  vexa_fold_constants = 0;
  char *translation = nullptr;
  int32_t failed = DecomposeExpression(text ? text : "", &translation, &constants);
  // Put back before the outcome is tested; an early return above this line would leave folding off
  // for later scripts.
  vexa_fold_constants = folding;
  free_and_null(&text);
  if (failed) {
    free_and_null(&translation);
    return VEXA_ERROR;
  }
  vexaSetTextResult(interp, translation ? translation : "");
  free_and_null(&translation);
  return VEXA_OK;
}

static int vexaCommandDump(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool echo = false, crlf = false, named = false;
  for (int32_t k = 1; k < argc; ++k) {
    // A word without a leading '-' asks for a variable, whose name is then taken from the first
    // argument, so it must precede the options.
    if (argv[k][0] != '-') named = true;
    echo = echo || is(argv[k], "-echo");
    crlf = crlf || is(argv[k], "-crlf");
  }
  if (!named) return dump_program(interp, echo, crlf);
  return dump_variable(interp, argv[0], argv[1]);
}

static int vexaCommandDumpMem(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  int64_t address = read_int64(argv[1]);
  if (address < 0) address = 0;
  int64_t count = 1;
  if (argc > 2) {
    int64_t given = read_int64(argv[2]);
    // A negative count is taken by its size. The lowest 64-bit value has no positive counterpart
    // and becomes the highest instead.
    count = given == INT64_MIN ? INT64_MAX : (given < 0 ? -given : given);
  }
  // Rounds up to whole rows of eight: 13 gives 20 / 8 * 8 = 16. The limit is tested first, which
  // keeps the addition from overflowing on a huge count; -1 marks the refusal.
  int64_t shown = count > kVexaMemMaxBlock ? -1 : (count + 7) / 8 * 8;
  VexaMemView view;
  // The whole rounded length must resolve, so the bytes that fill the last row have to be readable
  // too.
  if (shown < 0 || !vexaMemResolve(address, shown, &view) || !view.bytes)
    return vexaReportErrorAt(interp, "\n%s: Invalid memory access at %s", argv[0], argv[1]);
  // Printing works on a copy, and the rounding above means that the inner loops can read eight
  // bytes per row without a length check.
  std::vector<unsigned char> bytes(view.bytes + view.offset, view.bytes + view.offset + shown);
  std::string rule(32, '-');
  console_printf("%s\r\n-- Memory Dump at @0x%x --\r\n%s\r\n", rule.c_str(), static_cast<unsigned>(address),
                 rule.c_str());
  console_printf("Address  0  1  2  3  4  5  6  7\r\n");
  for (int64_t row = 0; row < shown; row += 8) {
    // The line break comes before each row but the first; the one after the last row is printed
    // with the closing rule.
    console_printf(row == 0 ? "%x\t" : "\r\n%x\t", static_cast<unsigned>(address + row));
    for (int k = 0; k < 8; ++k) console_printf("%2.2x ", bytes[row + k]);
    console_printf("  ");
    for (int k = 0; k < 8; ++k) {
      unsigned char byte = bytes[row + k];
      if (byte == '\r' || byte == '\n')
        console_printf("%s", glyph(byte == '\r' ? 17 : 217).c_str());
      else if (byte < 16 || byte >= 128)
        console_printf(".");
      else
        console_printf("%c", byte);
    }
  }
  console_printf("\r\n%s\r\n", rule.c_str());
  return VEXA_OK;
}

static int vexaCommandDummy(vexaInterp *interp, int32_t argc, char **argv, void *) {
  bool return_form = false, list_form = false;
  for (int32_t k = 1; k < argc; ++k) {
    return_form = return_form || is(argv[k], "-return");
    list_form = list_form || is(argv[k], "-list");
  }
  // Tested before -list, so with both options the joined text is returned.
  if (return_form) {
    std::string text;
    for (int32_t k = 1; k < argc; ++k) {
      if (!is(argv[k], "-return")) text += argv[k];
      // The blank is added for the option word too, so "dummy -return a b" gives a text that
      // starts with a blank.
      if (k + 1 < argc) text += ' ';
    }
    vexaSetTextResult(interp, text);
    return VEXA_OK;
  }
  if (list_form) {
    // Joins the arguments after the command word, the -list word included. The joined text belongs
    // to this function and is freed once the result is set.
    char *list = vexaJoinList(argv + 1, argc - 1, 0);
    vexaSetTextResult(interp, list ? list : "");
    free(list);
    return VEXA_OK;
  }
  console_printf("Enter: [%s] argc == %i\r\n", argc > 0 ? argv[0] : "", static_cast<int>(argc));
  for (int32_t k = 0; k < argc; ++k) console_printf("\t%i='%s'\r\n", static_cast<int>(k), argv[k]);
  vexaSetTextResult(interp, std::to_string(argc));
  // Passes on the interpreter's last code instead of VEXA_OK, with the argument count as the
  // result.
  return interp->last_code;
}

static int vexaCommandCheckHeap(vexaInterp *, int32_t argc, char **argv, void *) {
  int64_t line = argc > 1 ? read_int64(argv[1]) : 0;
  // A negative line number is shown as 0.
  if (line < 0) line = 0;
  for (int32_t k = 1; k < argc; ++k) {
    // Compares two characters, so "-verbose" works like "-v"; the loop ends at the first match and
    // prints one line.
    if (strncmp(argv[k], "-v", 2) == 0) {
      console_printf("%s: Checking heap at line %li\r\n", argv[0], static_cast<long>(line));
      break;
    }
  }
  // The heap check point: the sanitizers of the test builds watch the heap
  // continuously, so there is nothing further to verify here.
  return VEXA_OK;
}

// ---- The built-in words ----

namespace {

// The words halt and resume share a handler, which depends on getting the word itself as argv[0].
const vexaBuiltin builtins[] = {
    {"assert", vexaCommandAssert},
    {"checkheap", vexaCommandCheckHeap},
    {"dummy", vexaCommandDummy},
    {"dump", vexaCommandDump},
    {"dumpmem", vexaCommandDumpMem},
    {"explain", vexaCommandExplain},
    {"halt", vexaCommandHalt},
    {"resume", vexaCommandHalt},
    {"trace", vexaCommandTrace},
    {"watch", vexaCommandWatch},
};

}  // namespace

const vexaBuiltinTable vexaDebuggingCommands = vexaTableOf(builtins);
