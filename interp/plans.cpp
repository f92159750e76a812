// Plans of scripts evaluated again and again: cutting a script into its plan,
// laying the plan out in one block, finding it again by its text, and running
// it as the token evaluator (evaluator.cpp) runs the text.
#include "interp/plans.h"

#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "incw/checks.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/short_text.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/evaluation.h"
#include "interp/evaluator.h"
#include "interp/expression.h"
#include "interp/list_cache.h"
#include "interp/nesting_limits.h"
#include "interp/options.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "interp/vexa.h"

using namespace evaluation;

namespace {

int eval_plan(vexaInterp *interp, const Plan &plan, Answer *answer = nullptr);
int run_planned(vexaInterp *interp, const Plan &plan, Answer *answer = nullptr);
struct PlanCommand;
int run_in_full(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done);

// ---- Plans of scripts evaluated again and again ----
// A script's commands and words depend on its text alone, so a script seen a
// second time is cut once into a plan: its commands, each command's words and
// each word's parts (literal text, a variable, a "$$" or "${" reference, a
// bracketed command with its own plan). Running the plan does what the token
// loop does with the same tokens, without scanning. The plan keeps its own copy
// of the text and is found by it, so a changed text finds no plan. Scripts with
// "{*}", a subscripted variable followed by "." (a member after the subscript
// moves the parser by the element's value) or a syntax error get none.

constexpr int32_t kPlanSlots = 256;
constexpr int32_t kMaxPlannedScript = 16384;  // bounds what the cache holds
constexpr int kMaxPlanNesting = 64;  // deeper brackets run through the parser

}  // namespace

namespace evaluation {

enum class PartKind : uint8_t { Literal, Variable, Reference, Element, DigitCommand, Command };

// A token of a plan's script. What its kind needs beside its text lies in the
// plan's side arrays, at index:
//   Literal: its script slot, when a handler may get it as word 1 to 7 (else -1)
//   Variable: its variable's hint and name
//   Reference: its first piece (-1: substituted as it runs)
//   Element: its subscript's length (the subscript follows the name and its "(")
//   Command: the bracketed text's plan, in bytes from this plan (-1: parsed as it runs)
struct PlanPart {
  PartKind kind;
  bool starts_word;  // begins a new argument word; otherwise joins the last one
  uint16_t at, len;  // the token's text within the plan's text
  int32_t index;
};
static_assert(sizeof(PlanPart) == 12 && kMaxPlannedScript <= UINT16_MAX, "a part's text is found in 16 bits");

}  // namespace evaluation

namespace {


// A piece of a "${...}" reference cut once: text copied as it stands, or the
// value of the variable named by the text (a "${name}" inside).
struct RefPiece {
  int32_t at, len;  // in the plan's names; a variable's name is NUL-ended there
  bool is_variable;
  bool name_chars;  // text: each character may stand in a whole reference name
  bool last;        // the reference's last piece
};

// What a planned command of single-part words may do without the general call,
// once its words are substituted: an integer operation answered as the
// operator's handler would answer it, "set" storing into a plain variable,
// "expr A op B" of two integers and any other expr of integers and operators
// answered as expr answers it, and incr and its
// kin counting a plain variable; and "if cond body ?elseif cond body ...?
// ?else body?" of literal words, running their plans (made with the plan, in
// its block) as the handler would. Each falls back to the general call whenever
// its command or its words are not the ones it was made for.
enum class Shortcut : uint8_t { None, Operation, Set, If, Expr, Calc, Count };

struct OperationShortcut {
  int32_t operands;  // the literal operands' integers: two in the plan's numbers
};

struct SetShortcut {
  int32_t variable;  // the name's hint and its NUL-ended name
  int32_t value;     // a literal value's NUL-ended copy in the plan's names (else -1)
};

struct IfShortcut {
  int32_t plans;  // the conditions' and the bodies' plans, from there on in the plan's word plans
  int16_t pairs;  // of a condition and its body
  bool has_else;
};

struct ExprShortcut {
  int32_t operands;  // the literal operands' integers: two in the plan's numbers
  int32_t op_head;   // the operator word's head among the block's
};

struct CalcShortcut {
  int32_t runs;  // in the plan's numbers: how many runs of digits, then each one's source (see calc_runs)
  int32_t slot;  // its expression slot
};

struct CountShortcut {
  int32_t variable;  // the name's hint and its NUL-ended name
  int32_t step;      // a literal step's integer in the plan's numbers (1 when none), or its variable
};

// The shape of an if of count words: "if c b", then "elseif c b" for each
// further pair, then "else b" when has_else.
constexpr bool if_has_else(int32_t count) { return (count - 3) % 3 == 2; }
constexpr int32_t if_pairs(int32_t count) { return (count - 3 - (if_has_else(count) ? 2 : 0)) / 3 + 1; }
// What a count's operand_known tells.
constexpr uint8_t kCountsDown = 1, kStepVariable = 2;

// How many plans an if of count words runs: its conditions, its bodies and an else body.
constexpr int32_t if_plan_count(int32_t count) { return 2 * if_pairs(count) + (if_has_else(count) ? 1 : 0); }

struct PlanCommand {
  int32_t head;  // its word's head among the block's (see BlockTables)
  Shortcut shortcut;
  // Operation, Expr: bit k, literal operand k is a plain integer; Count: kCountsDown, kStepVariable
  uint8_t operand_known;
  uint16_t count;         // its parts, which follow those of the command before
  union {
    OperationShortcut operation;
    SetShortcut set;
    IfShortcut ifs;
    ExprShortcut expr;
    CalcShortcut calc;
    CountShortcut count_by;
  };
};
static_assert(sizeof(PlanCommand) == 16, "four commands to a cache line");

// A literal word's own plan, once a handler ran the word as a script.
struct ScriptSlot {
  std::shared_ptr<const Plan> plan;
  bool taken = false;
  vexaListFormHold list;  // the literal read as a list, once a handler asked
};

// An expr's program over integers, made from its shape when it first runs.
struct ExprSlot {
  int32_t shape;  // the shape's NUL-ended text in the plan's names
  int32_t runs;   // its runs of digits
  bool taken = false;
  std::shared_ptr<vexaIntExpression> program;  // null: none
};

// What reports, the cache and handlers' scripts read of a plan, apart from
// what its runs read.
struct PlanCold {
  int32_t text_len;
  int32_t script_count;
  int32_t expr_count;
  // Where its arrays lie, in bytes from the plan's header.
  int32_t var_names_at, var_text_at, head_words_at, head_text_at, scripts_at, exprs_at;
};

// A script's plan: a header and its arrays in one block, the hot ones first,
// followed by its nested plans (of its bracketed commands and of the literal
// words its shortcuts run as scripts), which read their text in the outermost
// plan's and share its variables' hints and command words' heads. Made once,
// never resized, freed whole.
}  // namespace
struct alignas(8) vexaPlan {
  int32_t command_count;  // the commands follow the header, and their parts them
  // Where the other arrays lie, in bytes from the header.
  int32_t text_at, hints_at, heads_at, pieces_at, numbers_at, word_plans_at, names_at, cold_at;

  template <typename T>
  T *array(int32_t at) const {
    return reinterpret_cast<T *>(const_cast<char *>(reinterpret_cast<const char *>(this)) + at);
  }
  const PlanCommand *commands() const { return reinterpret_cast<const PlanCommand *>(this + 1); }
  const PlanPart *parts() const { return reinterpret_cast<const PlanPart *>(commands() + command_count); }
  const RefPiece *pieces() const { return array<const RefPiece>(pieces_at); }
  const int64_t *numbers() const { return array<const int64_t>(numbers_at); }
  const char *text() const { return array<const char>(text_at); }
  const char *names() const { return array<const char>(names_at); }
  const PlanCold &cold() const { return *array<const PlanCold>(cold_at); }
  int32_t text_len() const { return cold().text_len; }
  const char *var_name(int32_t k) const {
    return array<const char>(cold().var_text_at) + array<const int32_t>(cold().var_names_at)[k];
  }
  // A known command word (its text with a NUL), looked up when the table changed.
  const char *word(const PlanCommand &command) const { return head_word(command.head); }
  const char *head_word(int32_t head) const {
    return array<const char>(cold().head_text_at) + array<const int32_t>(cold().head_words_at)[head];
  }
  // What is known of a command's word, and the record it was last found as.
  const CommandHead *heads() const { return array<const CommandHead>(heads_at); }
  const CommandHead &head(const PlanCommand &command) const { return heads()[command.head]; }
  const Plan &child(int32_t at) const { return *array<const Plan>(at); }
  const Plan &word_plan(int32_t k) const { return child(array<const int32_t>(word_plans_at)[k]); }
  // Hints (one per variable of the block, shared by its plans) and script
  // slots change as the plan runs.
  vexaVarHint &hint(int32_t k) const { return array<vexaVarHint>(hints_at)[k]; }
  ScriptSlot &script(int32_t k) const { return array<ScriptSlot>(cold().scripts_at)[k]; }
  ExprSlot &expr_slot(int32_t k) const { return array<ExprSlot>(cold().exprs_at)[k]; }
};
namespace {
static_assert(sizeof(Plan) % 8 == 0 && sizeof(PlanCommand) % 8 == 0,
              "the commands and parts follow the header aligned");
static_assert(std::is_trivially_copyable<PlanCommand>::value && std::is_trivially_copyable<PlanPart>::value &&
                  std::is_trivially_copyable<CommandHead>::value &&
                  std::is_trivially_destructible<vexaVarHint>::value,
              "copied into a plan's block and freed with it");
static_assert(kMaxPlannedScript < INT32_MAX / 64, "a plan's offsets fit 32 bits");

// The command of a shortcut's word, its text read only when the table changed.
inline vexaCmd *find_planned_head(vexaInterp *interp, const Plan &plan, const PlanCommand &command) {
  const CommandHead &head = plan.head(command);
  if (!head_holds(interp, head)) return find_head_again(interp, plan.word(command), head);
  if (vexaCheckThisHit()) VEXA_ASSERT(head.found == vexaGetCommand(interp, plan.word(command)));
  return head.found;
}

// A block's variables and known command words, each once: the variables read
// apart from those set stores (the two look names up differently).
struct BlockTables {
  std::string var_text;        // NUL-ended names
  std::vector<int32_t> var_at;  // where each variable's name lies in var_text
  std::unordered_map<std::string_view, int32_t> read, stored;  // views of the script's text
  std::string head_text;
  std::vector<int32_t> head_at;
  std::vector<CommandHead> heads;
  std::unordered_map<std::string_view, int32_t> words;
  int32_t unknown = -1;  // the head of the words not known before they run (found anew, never kept)
};

// A plan as it is cut, before it is laid out in its block.
struct PlanDraft {
  BlockTables *tables;  // the block's
  const char *text;
  int32_t len;
  std::string names;  // the references' pieces and the literal values set stores
  std::vector<PlanPart> parts;  // a Command's index: its child draft (-1: none)
  std::vector<RefPiece> pieces;
  std::vector<PlanCommand> commands;
  std::vector<int64_t> numbers;
  int32_t scripts = 0;
  std::vector<ExprSlot> exprs;  // as they start
  int32_t word_plans = 0;
  std::vector<std::unique_ptr<PlanDraft>> children;
  std::vector<int32_t> child_of;  // each child's Command part, or -1 - k: word plan k
};

std::unique_ptr<PlanDraft> plan_of(const char *script, int32_t len, int depth, BlockTables &tables);

bool is_plain_ref_text(char c) { return c != '{' && c != '}' && c != '$' && c != '\\'; }

// Cuts a reference "{...}" whose braces hold only plain text and "${name}"
// parts (a name without braces, "$" or a subscript) into pieces: substituting
// them does what substituting the reference's text does. Other references keep
// no pieces.
void cut_reference(PlanDraft &plan, PlanPart &part, const char *ref, int32_t len) {
  if (len < 2 || ref[0] != '{' || vexaMatchingCloser(ref, '{', '}') != ref + len - 1) return;
  std::vector<RefPiece> pieces;
  std::string names;
  for (int32_t k = 1; k < len - 1;) {
    int32_t from = k;
    if (ref[k] == '$' && ref[k + 1] == '{') {
      for (k += 2; k < len - 1 && ref[k] != '}'; ++k)
        if (ref[k] == '{' || ref[k] == '$' || ref[k] == '(') return;
      if (ref[k] != '}') return;
      pieces.push_back(RefPiece{(int32_t)(plan.names.size() + names.size()), k - from - 2, true, false, false});
      names.append(ref + from + 2, (size_t)(k - from - 2));
      names.push_back('\0');
      ++k;
      continue;
    }
    bool name_chars = true;
    for (; k < len - 1 && is_plain_ref_text(ref[k]); ++k) name_chars = name_chars && vexa_ref_name_chars.of[(uint8_t)ref[k]];
    if (k == from) return;
    pieces.push_back(RefPiece{(int32_t)(plan.names.size() + names.size()), k - from, false, name_chars, false});
    names.append(ref + from, (size_t)(k - from));
  }
  if (pieces.empty()) return;
  pieces.back().last = true;
  part.index = (int32_t)plan.pieces.size();
  plan.pieces.insert(plan.pieces.end(), pieces.begin(), pieces.end());
  plan.names += names;
}

// Adds part's text with a NUL to names; where it lies there.
int32_t add_name(const PlanDraft &plan, std::string &names, const PlanPart &part) {
  int32_t at = (int32_t)names.size();
  names.append(plan.text + part.at, (size_t)part.len);
  names.push_back('\0');
  return at;
}

// A variable of the plan named as part's text: its hint and name.
int32_t add_variable(PlanDraft &plan, const PlanPart &part, bool stored) {
  BlockTables &tables = *plan.tables;
  std::string_view name(plan.text + part.at, part.len);
  auto [found, added] = (stored ? tables.stored : tables.read).emplace(name, (int32_t)tables.var_at.size());
  if (added) tables.var_at.push_back(add_name(plan, tables.var_text, part));
  return found->second;
}

// Adds the token the parser stands on to the plan; false when the script gets no plan.
bool add_part(PlanDraft &plan, const vexaParser &parser, int prev, int depth) {
  int32_t len = parser.end >= parser.start ? (int32_t)(parser.end - parser.start + 1) : 0;
  bool starts_word = prev == PT_SEP || prev == PT_EOL;
  PlanPart part{PartKind::Literal, starts_word, (uint16_t)(parser.start - plan.text), (uint16_t)len, -1};
  if (parser.type == PT_VAR) {
    if (parser.is_subscript) {
      if (parser.len > 0 && parser.p[0] == '.') return false;
      part.kind = PartKind::Element;
      part.index = parser.sub_len;
    } else if (len > 0 && (parser.start[0] == '$' || parser.start[0] == '{')) {
      part.kind = PartKind::Reference;
      cut_reference(plan, part, parser.start, len);
    } else {
      part.kind = PartKind::Variable;
      part.index = add_variable(plan, part, false);
    }
  } else if (parser.type == PT_CMD) {
    if (len > 0 && parser.start[0] >= '0' && parser.start[0] <= '9') {
      part.kind = PartKind::DigitCommand;
    } else {
      part.kind = PartKind::Command;
      if (len > 0 && depth < kMaxPlanNesting) {
        std::unique_ptr<PlanDraft> child = plan_of(parser.start, len, depth + 1, *plan.tables);
        if (child) {
          part.index = (int32_t)plan.children.size();  // where it lies is known once laid out
          plan.child_of.push_back((int32_t)plan.parts.size());
          plan.children.push_back(std::move(child));
        }
      }
    }
  }
  plan.parts.push_back(part);
  return true;
}

// A command word made of one literal part is known before the command runs:
// its head among the block's.
int32_t plan_head(PlanDraft &plan, const PlanPart *parts, int32_t count) {
  BlockTables &tables = *plan.tables;
  if (parts[0].kind != PartKind::Literal || (count > 1 && !parts[1].starts_word)) {
    if (tables.unknown < 0) {
      tables.unknown = (int32_t)tables.heads.size();
      tables.heads.push_back(CommandHead{});
      tables.head_at.push_back(-1);  // read only for a known word
    }
    return tables.unknown;
  }
  std::string_view word(plan.text + parts[0].at, parts[0].len);
  auto [found, added] = tables.words.emplace(word, (int32_t)tables.heads.size());
  if (added) {
    tables.head_at.push_back(add_name(plan, tables.head_text, parts[0]));
    tables.heads.push_back(head_of(tables.head_text.c_str() + tables.head_at.back()));
  }
  return found->second;
}

// A name set writes as it stands: no element, escape or "::", and not the "-"
// that writes nothing.
bool is_plain_set_name(std::string_view name) {
  return !name.empty() && name != "-" && name.find_first_of("(\\") == std::string_view::npos &&
         name.substr(0, 2) != "::";
}

// A word written as an operator of two operands ("+", "<<", "==", ...; not an
// assignment such as "+="): its command may answer an integer operation (see
// vexaCmdOperation), which the plan then answers itself.
bool is_operator_word(std::string_view word) {
  if (word.empty() || word.size() > 2 || word.find_first_not_of("+-*/%<>=!&|^") != std::string_view::npos)
    return false;
  return word.size() == 1 || word[1] != '=' || strchr("=!<>", word[0]) != nullptr;
}

// "if cond body" or "if cond body else body", each word one literal part.
bool is_literal_if(const PlanDraft &plan, const PlanPart *parts, int32_t count) {
  if (count < 3 || (count - 3) % 3 == 1) return false;
  for (int32_t k = 1; k < count; ++k)
    if (parts[k].kind != PartKind::Literal || !parts[k].starts_word) return false;
  auto is_word = [&](int32_t k, const char *keyword) {
    std::string word(plan.text + parts[k].at, (size_t)parts[k].len);
    return str_icmp(word.c_str(), keyword) == 0;
  };
  // The handler takes the second-last of five words or more for "else" whenever it is one.
  bool has_else = if_has_else(count);
  if (count >= 5 && is_word(count - 2, "else") != has_else) return false;
  for (int32_t k = 3; k < count - (has_else ? 2 : 0); k += 3)
    if (!is_word(k, "elseif")) return false;
  return true;
}

// Whether each word of a command is one part.
bool single_part_words(const PlanPart *parts, int32_t count) {
  for (int32_t k = 1; k < count; ++k)
    if (!parts[k].starts_word) return false;
  return true;
}

// A literal that is a run of digits no longer than a plain integer's.
bool is_digit_literal(const PlanDraft &plan, const PlanPart &part) {
  if (part.kind != PartKind::Literal || part.len == 0 || part.len > 18) return false;
  for (int32_t k = 0; k < part.len; ++k)
    if (plan.text[part.at + k] < '0' || plan.text[part.at + k] > '9') return false;
  return true;
}

// "expr A op B" as expr's literal operation reads it (see
// vexaIsLiteralOperation), with each operand a variable or a run of digits.
bool is_literal_operation(const PlanDraft &plan, const PlanPart *parts) {
  for (int k : {1, 3})
    if (parts[k].kind != PartKind::Variable && !is_digit_literal(plan, parts[k])) return false;
  if (parts[2].kind != PartKind::Literal) return false;
  std::string op(plan.text + parts[2].at, (size_t)parts[2].len);
  char digits[] = "1", *argv[] = {nullptr, digits, op.data(), digits, nullptr};
  return vexaIsLiteralOperation(4, argv);
}

// An expr of words that are variables or literals: the shape its words join
// into when each variable holds a run of digits (as expr's compiled form
// writes it: blanks between, "{}" for an empty word, each run of digits one
// "0"), kept with its slot, and where each run comes from. False when expr
// would not compile words of that shape.
bool add_calc(PlanDraft &plan, const PlanPart *parts, int32_t count, CalcShortcut &calc) {
  constexpr size_t kMaxShape = 400, kMaxRuns = 64;  // those of expr's compiled form
  std::string shape;
  std::vector<int64_t> sources;  // a literal run's integer, or -1 - k: the variable of word k
  for (int32_t k = 1; k < count; ++k) {
    if (k > 1) shape += ' ';
    if (parts[k].kind == PartKind::Variable) {
      shape += '0';
      sources.push_back(-1 - k);
      continue;
    }
    if (parts[k].kind != PartKind::Literal) return false;
    const char *text = plan.text + parts[k].at, *end = text + parts[k].len;
    if (text == end) shape += "{}";
    for (const char *p = text; p < end;) {
      if (*p < '0' || *p > '9') {
        shape += *p++;
        continue;
      }
      const char *from = p;
      while (p < end && *p >= '0' && *p <= '9') ++p;
      int64_t value = 0;
      if (p - from > 18 || !read_plain_int64(std::string(from, p).c_str(), &value)) return false;
      shape += '0';
      sources.push_back(value);
    }
  }
  if (shape.size() > kMaxShape || sources.size() > kMaxRuns) return false;
  calc.runs = (int32_t)plan.numbers.size();
  plan.numbers.push_back((int64_t)sources.size());
  plan.numbers.insert(plan.numbers.end(), sources.begin(), sources.end());
  calc.slot = (int32_t)plan.exprs.size();
  int32_t shape_at = (int32_t)plan.names.size();
  plan.names.append(shape);
  plan.names.push_back('\0');
  plan.exprs.push_back(ExprSlot{shape_at, (int32_t)sources.size(), false, nullptr});
  return true;
}

// The words of incr and its kin.
bool is_counter_word(std::string_view word) { return word == "incr" || word == "decr" || word == "++" || word == "--"; }

// "incr name ?step?" as incr counts it without options: a plain name and a
// plain integer step.
bool is_plain_count(const PlanDraft &plan, const PlanPart *parts, int32_t count) {
  std::string_view name(plan.text + parts[1].at, (size_t)parts[1].len);
  if (parts[1].kind != PartKind::Literal || !is_plain_set_name(name) || name.find_first_of("$[{\"" ) != name.npos)
    return false;
  int64_t step;
  return count == 2 || parts[2].kind == PartKind::Variable ||
         (parts[2].kind == PartKind::Literal &&
          read_plain_int64(std::string(plan.text + parts[2].at, (size_t)parts[2].len).c_str(), &step));
}

// Gives the whole literal words 1 to 7 of a command their script slots.
void add_script_slots(PlanDraft &plan, PlanPart *parts, int32_t count) {
  int32_t word = -1;
  for (int32_t k = 0; k < count; ++k) {
    if (parts[k].starts_word) ++word;
    bool whole = parts[k].starts_word && (k + 1 == count || parts[k + 1].starts_word);
    if (parts[k].kind == PartKind::Literal && whole && word >= 1 && word < Words::kLiteralWords)
      parts[k].index = plan.scripts++;
  }
}

// The plans of an if's conditions and bodies, as word plans of the plan; false
// (none added) when one of them has no plan or no command.
bool add_if_plans(PlanDraft &plan, const PlanPart *parts, int32_t count, int depth, IfShortcut &ifs) {
  int32_t plans = if_plan_count(count);
  std::vector<std::unique_ptr<PlanDraft>> drafts((size_t)plans);
  for (int32_t k = 0; k < plans; ++k) {
    // Condition and body of each pair (their keyword before them), then the else body.
    int32_t word = k < 2 * if_pairs(count) ? 1 + 3 * (k / 2) + k % 2 : count - 1;
    const PlanPart &part = parts[word];
    drafts[(size_t)k] = depth < kMaxPlanNesting ? plan_of(plan.text + part.at, part.len, depth + 1, *plan.tables) : nullptr;
    if (!drafts[(size_t)k] || drafts[(size_t)k]->commands.empty()) return false;
  }
  ifs.plans = plan.word_plans;
  ifs.pairs = (int16_t)if_pairs(count);
  ifs.has_else = if_has_else(count);
  for (int32_t k = 0; k < plans; ++k) {
    plan.child_of.push_back(-1 - plan.word_plans++);
    plan.children.push_back(std::move(drafts[(size_t)k]));
  }
  return true;
}

// A command with its head and, where one fits, its shortcut.
PlanCommand command_of(PlanDraft &plan, int32_t first, int32_t count, int depth) {
  PlanPart *parts = plan.parts.data() + first;
  add_script_slots(plan, parts, count);
  PlanCommand command{plan_head(plan, parts, count), Shortcut::None, 0, (uint16_t)count, {}};
  CommandHead head = plan.tables->heads[command.head];
  std::string_view word(plan.text + parts[0].at, (size_t)parts[0].len);
  if (head.known && !head.number && word == "if" && is_literal_if(plan, parts, count)) {
    if (!add_if_plans(plan, parts, count, depth, command.ifs)) return command;
    command.shortcut = Shortcut::If;
    return command;
  }
  if (!head.known || head.number || word.substr(0, 2) == "::" || !single_part_words(parts, count)) return command;
  if (count == 4 && word == "expr" && is_literal_operation(plan, parts)) {
    command.shortcut = Shortcut::Expr;
    command.expr.operands = (int32_t)plan.numbers.size();
    for (int k = 0; k < 2; ++k) {
      const PlanPart &operand = parts[1 + 2 * k];
      int64_t value = 0;
      if (operand.kind == PartKind::Literal) {
        read_plain_int64(std::string(plan.text + operand.at, (size_t)operand.len).c_str(), &value);
        command.operand_known |= (uint8_t)(1u << k);
      }
      plan.numbers.push_back(value);
    }
    command.expr.op_head = plan_head(plan, parts + 2, 1);
    return command;
  }
  if (count >= 2 && word == "expr") {
    if (add_calc(plan, parts, count, command.calc)) command.shortcut = Shortcut::Calc;
    return command;
  }
  if ((count == 2 || count == 3) && is_counter_word(word) && is_plain_count(plan, parts, count)) {
    command.shortcut = Shortcut::Count;
    command.count_by.variable = add_variable(plan, parts[1], false);
    std::string name(word);
    command.operand_known = vexaCountsDown(name.c_str()) ? kCountsDown : 0;
    if (count == 3 && parts[2].kind == PartKind::Variable) {
      command.count_by.step = parts[2].index;
      command.operand_known |= kStepVariable;
      return command;
    }
    command.count_by.step = (int32_t)plan.numbers.size();
    int64_t step = 1;
    if (count == 3) read_plain_int64(std::string(plan.text + parts[2].at, (size_t)parts[2].len).c_str(), &step);
    plan.numbers.push_back(step);
    return command;
  }
  if (count != 3) return command;
  if (head.is_set) {
    std::string_view name(plan.text + parts[1].at, (size_t)parts[1].len);
    if (parts[1].kind != PartKind::Literal || !is_plain_set_name(name) || parts[2].kind == PartKind::DigitCommand)
      return command;
    command.shortcut = Shortcut::Set;
    command.set.variable = add_variable(plan, parts[1], true);
    command.set.value = parts[2].kind == PartKind::Literal ? add_name(plan, plan.names, parts[2]) : -1;
  } else if (is_operator_word(word)) {
    command.shortcut = Shortcut::Operation;
    command.operation.operands = (int32_t)plan.numbers.size();
    for (int k = 0; k < 2; ++k) {
      const PlanPart &operand = parts[1 + k];
      int64_t value = 0;
      if (operand.kind == PartKind::Literal) {
        std::string literal(plan.text + operand.at, (size_t)operand.len);
        if (read_plain_int64(literal.c_str(), &value)) command.operand_known |= (uint8_t)(1u << k);
      }
      plan.numbers.push_back(value);
    }
  }
  return command;
}

// Cuts a script into its draft; null when it cannot have a plan.
std::unique_ptr<PlanDraft> plan_of(const char *script, int32_t len, int depth, BlockTables &tables) {
  auto plan = std::make_unique<PlanDraft>();
  plan->tables = &tables;
  plan->text = script;
  plan->len = len;
  vexaParser parser;
  vexaParserInit(&parser, nullptr);
  parser.text = parser.p = script;
  parser.len = len;
  int32_t first = 0;
  for (;;) {
    int prev = parser.type;
    if (vexaGetToken(&parser) || parser.type == PT_EXPAND) return nullptr;
    switch (parser.type) {
      case PT_EOF:
        return plan;
      case PT_SEP:
        continue;
      case PT_EOL: {
        int32_t count = (int32_t)plan->parts.size() - first;
        if (count > 0) plan->commands.push_back(command_of(*plan, first, count, depth));
        first = (int32_t)plan->parts.size();
        continue;
      }
      default:
        if (!add_part(*plan, parser, prev, depth)) return nullptr;
    }
  }
}

size_t aligned(size_t bytes) { return (bytes + 7) & ~size_t{7}; }

template <typename T>
void copy_array(char *block, size_t at, const std::vector<T> &items) {
  if (!items.empty()) memcpy(block + at, items.data(), items.size() * sizeof(T));
}

// Where the parts of a block go while it is laid out: the arrays a plan's run
// reads (with the outermost plan's text) first, plan after plan; those read
// only by its reports and its handlers' scripts after all of them.
struct BlockCursor {
  size_t hot = 0, cold = 0;
  size_t text_at = 0;  // the outermost plan's text
  const char *source = nullptr;
  size_t hints = 0, var_names = 0, var_text = 0;  // the block's tables
  size_t heads = 0, head_words = 0, head_text = 0;
  size_t take(size_t &end, size_t bytes) {
    size_t from = end;
    end = aligned(end + bytes);
    return from;
  }
};

// Lays draft's plan out at cursor.hot in block, its children's after it; with
// block null, only measures.
void lay_out(const PlanDraft &draft, char *block, BlockCursor &cursor) {
  size_t at = cursor.hot;
  size_t parts = at + sizeof(Plan) + draft.commands.size() * sizeof(PlanCommand);
  cursor.hot = aligned(parts + draft.parts.size() * sizeof(PlanPart));
  size_t pieces = cursor.take(cursor.hot, draft.pieces.size() * sizeof(RefPiece));
  size_t numbers = cursor.take(cursor.hot, draft.numbers.size() * sizeof(int64_t));
  size_t word_plans = cursor.take(cursor.hot, (size_t)draft.word_plans * sizeof(int32_t));
  const BlockTables &tables = *draft.tables;
  if (at == 0) {
    cursor.text_at = cursor.take(cursor.hot, (size_t)draft.len);
    cursor.heads = cursor.take(cursor.hot, tables.heads.size() * sizeof(CommandHead));
    cursor.hints = cursor.take(cursor.hot, tables.var_at.size() * sizeof(vexaVarHint));
    cursor.var_names = cursor.take(cursor.cold, tables.var_at.size() * sizeof(int32_t));
    cursor.var_text = cursor.take(cursor.cold, tables.var_text.size());
    cursor.head_words = cursor.take(cursor.cold, tables.head_at.size() * sizeof(int32_t));
    cursor.head_text = cursor.take(cursor.cold, tables.head_text.size());
  }
  size_t names = cursor.take(cursor.hot, draft.names.size());
  size_t cold = cursor.take(cursor.cold, sizeof(PlanCold));
  size_t scripts = cursor.take(cursor.cold, (size_t)draft.scripts * sizeof(ScriptSlot));
  size_t exprs = cursor.take(cursor.cold, draft.exprs.size() * sizeof(ExprSlot));
  if (!block) {
    for (const std::unique_ptr<PlanDraft> &child : draft.children) lay_out(*child, nullptr, cursor);
    return;
  }
  auto from_header = [at](size_t where) { return (int32_t)(where - at); };
  Plan *plan = new (block + at) Plan{(int32_t)draft.commands.size(),
                                     from_header(cursor.text_at + (size_t)(draft.text - cursor.source)),
                                     from_header(cursor.hints),
                                     from_header(cursor.heads),
                                     from_header(pieces),
                                     from_header(numbers),
                                     from_header(word_plans),
                                     from_header(names),
                                     from_header(cold)};
  new (block + cold) PlanCold{draft.len,
                              draft.scripts,
                              (int32_t)draft.exprs.size(),
                              from_header(cursor.var_names),
                              from_header(cursor.var_text),
                              from_header(cursor.head_words),
                              from_header(cursor.head_text),
                              from_header(scripts),
                              from_header(exprs)};
  copy_array(block, at + sizeof(Plan), draft.commands);
  copy_array(block, parts, draft.parts);
  copy_array(block, pieces, draft.pieces);
  copy_array(block, numbers, draft.numbers);
  if (at == 0) {
    memcpy(block + cursor.text_at, draft.text, (size_t)draft.len);
    copy_array(block, cursor.heads, tables.heads);
    for (size_t k = 0; k < tables.var_at.size(); ++k) new (&plan->hint((int32_t)k)) vexaVarHint{};
    copy_array(block, cursor.var_names, tables.var_at);
    copy_array(block, cursor.head_words, tables.head_at);
    if (!tables.var_text.empty()) memcpy(block + cursor.var_text, tables.var_text.data(), tables.var_text.size());
    if (!tables.head_text.empty()) memcpy(block + cursor.head_text, tables.head_text.data(), tables.head_text.size());
  }
  if (!draft.names.empty()) memcpy(block + names, draft.names.data(), draft.names.size());
  for (int32_t k = 0; k < draft.scripts; ++k) new (&plan->script(k)) ScriptSlot{};
  for (size_t k = 0; k < draft.exprs.size(); ++k) new (&plan->expr_slot((int32_t)k)) ExprSlot{draft.exprs[k]};
  // Each child's part or word plan learns where it lies.
  PlanPart *part = reinterpret_cast<PlanPart *>(block + parts);
  int32_t *word_plan = reinterpret_cast<int32_t *>(block + word_plans);
  for (size_t k = 0; k < draft.children.size(); ++k) {
    int32_t of = draft.child_of[k];
    (of >= 0 ? part[of].index : word_plan[-1 - of]) = from_header(cursor.hot);
    lay_out(*draft.children[k], block, cursor);
  }
}

// Ends the script slots of a plan and of its children.
void end_slots(const Plan &plan) {
  for (int32_t k = 0; k < plan.cold().script_count; ++k) plan.script(k).~ScriptSlot();
  for (int32_t k = 0; k < plan.cold().expr_count; ++k) plan.expr_slot(k).~ExprSlot();
  const PlanPart *part = plan.parts();
  for (const PlanCommand *command = plan.commands(), *end = command + plan.command_count; command < end; ++command) {
    for (const PlanPart *stop = part + command->count; part < stop; ++part)
      if (part->kind == PartKind::Command && part->index >= 0) end_slots(plan.child(part->index));
    if (command->shortcut != Shortcut::If) continue;
    for (int32_t k = 0; k < if_plan_count(command->count); ++k) end_slots(plan.word_plan(command->ifs.plans + k));
  }
}

void free_plan(const Plan *plan) {
  end_slots(*plan);
  free(const_cast<Plan *>(plan));
}

// The plan of a draft in its own block.
std::shared_ptr<const Plan> plan_block(const PlanDraft &draft) {
  BlockCursor measure;
  measure.source = draft.text;
  lay_out(draft, nullptr, measure);
  char *block = static_cast<char *>(malloc(measure.hot + measure.cold));
  if (!block) throw std::bad_alloc();
  BlockCursor cursor;
  cursor.source = draft.text;
  cursor.cold = measure.hot;
  lay_out(draft, block, cursor);
  return std::shared_ptr<const Plan>(reinterpret_cast<Plan *>(block), free_plan);
}
// Two slots for each set of hashes, so that two scripts run in turn that fall
// in one set both keep their plans.
constexpr int32_t kPlanSets = vexaPlanCache::kSets;
vexaPlanCache &plan_cache = vexa_core_caches.plans;

uint64_t script_hash(const char *text, int32_t len) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ (uint64_t)len;
  int32_t k = 0;
  for (; k + 8 <= len; k += 8) {
    uint64_t chunk;
    memcpy(&chunk, text + k, 8);
    hash = (hash ^ chunk) * 0x100000001B3ull;
    hash ^= hash >> 29;
  }
  for (; k < len; ++k) hash = (hash ^ (unsigned char)text[k]) * 0x100000001B3ull;
  // Every bit of the text reaches the low bits that choose the set.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 33);
}

// Whether a draft and a laid-out plan hold the same commands and parts, their
// nested plans included.
bool same_cut(const PlanDraft &draft, const Plan &plan) {
  if ((int32_t)draft.commands.size() != plan.command_count) return false;
  for (int32_t k = 0; k < plan.command_count; ++k) {
    const PlanCommand &a = draft.commands[(size_t)k], &b = plan.commands()[k];
    if (a.count != b.count || a.shortcut != b.shortcut || a.operand_known != b.operand_known) return false;
  }
  size_t total = 0;
  for (const PlanCommand &command : draft.commands) total += command.count;
  const PlanPart *parts = plan.parts();
  for (size_t k = 0; k < total && k < draft.parts.size(); ++k) {
    const PlanPart &a = draft.parts[k], &b = parts[k];
    if (a.kind != b.kind || a.starts_word != b.starts_word || a.at != b.at || a.len != b.len) return false;
    if (a.kind != PartKind::Command) {
      if (a.index != b.index) return false;
    } else if ((a.index < 0) != (b.index < 0) ||
               (a.index >= 0 && !same_cut(*draft.children[(size_t)a.index], plan.child(b.index)))) {
      return false;
    }
  }
  return true;
}

// Checked builds: a plan found again is the one its text cuts into now.
void check_plan(const Plan &plan) {
  BlockTables tables;
  std::unique_ptr<PlanDraft> draft = plan_of(plan.text(), plan.text_len(), 0, tables);
  VEXA_ASSERT(draft ? same_cut(*draft, plan) : plan.command_count == 0);
}

bool holds(int32_t slot, uint64_t hash, const char *script, int32_t len) {
  const Plan *plan = plan_cache.slots[slot].get();
  return plan && plan_cache.hashes[slot] == hash && plan->text_len() == len && memcmp(plan->text(), script, (size_t)len) == 0;
}

}  // namespace

namespace evaluation {

// The plan of a script, or null when the script runs through the parser.
// seen_before: the caller knows the text ran already (its first sight may have
// been forgotten).
std::shared_ptr<const Plan> take_plan(const char *script, int32_t len, bool seen_before) {
  if (!vexaCachesEnabled() || len > kMaxPlannedScript) return nullptr;
  uint64_t hash = script_hash(script, len);
  int32_t set = (int32_t)(hash % kPlanSets);
  std::shared_ptr<const Plan> *ways = plan_cache.slots + 2 * set;
  for (int32_t way = 0; way < 2; ++way) {
    if (!holds(2 * set + way, hash, script, len)) continue;
    plan_cache.recent[set] = (uint8_t)way;
    if (vexaCheckThisHit()) check_plan(*ways[way]);
    return ways[way]->command_count == 0 ? nullptr : ways[way];  // empty: a script without a plan
  }
  uint64_t *seen = plan_cache.seen + 2 * set;
  if (seen[0] != hash && seen[1] != hash && !seen_before) {
    seen[1] = seen[0];  // first sight: parsed as it runs
    seen[0] = hash;
    return nullptr;
  }
  BlockTables tables;
  std::unique_ptr<PlanDraft> draft = plan_of(script, len, 0, tables);
  if (!draft) {
    // Remembered as having none, so that it is not cut again.
    tables = BlockTables{};
    draft = std::make_unique<PlanDraft>();
    draft->tables = &tables;
    draft->text = script;
    draft->len = len;
  }
  std::shared_ptr<const Plan> made = plan_block(*draft);
  int32_t way = plan_cache.recent[set] ^ 1;  // the slot used less lately
  plan_cache.recent[set] = (uint8_t)way;
  ways[way] = std::move(made);
  plan_cache.hashes[2 * set + way] = hash;
  return ways[way]->command_count == 0 ? nullptr : ways[way];
}

}  // namespace evaluation

namespace {


__attribute__((noinline)) void take_script_plan(const Plan &plan, const PlanPart &part, ScriptSlot &slot) {
  slot.plan = take_plan(plan.text() + part.at, part.len, true);
  slot.taken = true;
}

// The plan of a literal word's text run as a script, kept in the part's slot;
// null when it has none.
inline const std::shared_ptr<const Plan> &script_plan_of(const Plan &plan, const PlanPart &part) {
  ScriptSlot &slot = plan.script(part.index);
  if (!slot.taken) take_script_plan(plan, part, slot);
  return slot.plan;
}

}  // namespace

namespace evaluation {

// Whether word is the text of part, a whole literal of plan.
inline bool shows_literal(const Plan &plan, const PlanPart &part, const char *word, size_t len) {
  return (size_t)part.len == len && memcmp(plan.text() + part.at, word, len) == 0;
}

// The plan of a script that a running handler got as one of its words, a whole
// literal of the plan that called it: kept by that literal's part, so that the
// script is neither hashed nor looked up again. The script is matched by its
// text against the running command's literal words. Null for any other script,
// for a word its handler has changed, and for a script without a plan.
const std::shared_ptr<const Plan> *literal_plan(const char *script, int32_t len) {
  const Words *words = running_words;
  if (!words || !words->literal_mask) return nullptr;
  for (int32_t k = 1; k < Words::kLiteralWords; ++k) {
    if (!(words->literal_mask & (1u << k))) continue;
    const PlanPart *part = words->literal[k];
    const Plan &from = *words->literal_from;
    VEXA_ASSERT(part->index >= 0);  // a whole literal word 1 to 7 has its slot
    if (!shows_literal(from, *part, script, (size_t)len)) continue;
    const std::shared_ptr<const Plan> &plan = script_plan_of(from, *part);
    return plan ? &plan : nullptr;
  }
  return nullptr;
}

const vexaListFormHold &literal_list_form(const Plan &plan, const PlanPart &part, const char *word) {
  static const vexaListFormHold none;
  size_t len = (size_t)part.len;
  if (len < kMinListFormLength || !vexaCachesEnabled()) return none;
  if (strncmp(plan.text() + part.at, word, len) != 0 || word[len]) return none;
  VEXA_ASSERT(part.index >= 0);
  vexaListFormHold &list = plan.script(part.index).list;
  if (!list) list = vexaNewListForm();
  return list;
}

}  // namespace evaluation

namespace {

// A parser standing after a part's text (for reports, which show the text around it).
vexaParser parser_after(const Plan &plan, const PlanPart &part) {
  vexaParser parser;
  vexaParserInit(&parser, nullptr);
  parser.text = plan.text();
  parser.p = parser.text + part.at + part.len;
  parser.len = plan.text_len() - part.at - part.len;
  parser.start = parser.text + part.at;
  parser.end = parser.start + part.len - 1;
  parser.type = PT_VAR;
  return parser;
}

// The parser the token loop stands in after an Element part's subscript.
vexaParser parser_after_subscript(const Plan &plan, const PlanPart &part) {
  vexaParser parser = parser_after(plan, part);
  parser.is_subscript = 1;
  parser.sub_start = parser.p + 1;
  parser.sub_len = part.index;
  parser.sub_end = parser.sub_start + part.index;
  parser.len -= part.index + 2;
  parser.p = parser.sub_end + 1;
  return parser;
}

bool is_lone_shortcut(const Plan &plan) {
  return plan.command_count == 1 && plan.commands()[0].shortcut != Shortcut::None;
}

// The word text of one part: a heap block in text, or the len characters at
// view; with lent set, word 1 shows a variable's value instead.
struct PartText {
  const char *view = nullptr;
  char *text = nullptr;
  size_t len = 0;
  bool from_command = false;
  bool lent = false;
  vexaVar *source = nullptr;  // a variable (no link) whose own value view shows
  bool answered = false;      // a lone operation's bracket: its integer answer is known
  int64_t answer = 0;
};


// A variable of a plan (see vexaGetVarHinted), its name read only when the
// hint does not tell where it is.
__attribute__((always_inline)) inline vexaVar *plan_variable(vexaInterp *interp, const Plan &plan, int32_t k) {
  vexaVarHint &hint = plan.hint(k);
  if (vexaVar *var = vexaHintedRead(interp, hint)) return var;
  return vexaGetVarHintedSlowly(interp, plan.var_name(k), hint);
}

// vexaReadVarText of a plan's variable, its name read only by the slow way.
inline int read_plan_variable(vexaInterp *interp, const Plan &plan, int32_t k, vexaVar *var, char **out,
                              const char **view) {
  if (!vexaReadsAsValue(var)) return vexaReadVarTextSlowly(interp, var, plan.var_name(k), out, view);
  *view = var->val ? var->val : "";
  return VEXA_OK;
}

// Substitutes a reference cut into pieces as vexaSubstDeref substitutes its
// text: the pieces give a name, and the reference shows that name's value.
// Kept out of run_part, whose registers every part would otherwise pay for.
__attribute__((noinline)) int run_reference(vexaInterp *interp, const Plan &plan, const PlanPart &part, PartText *out) {
  // The name is built in place while it is short, as it nearly always is; whole
  // tells whether the reference takes it whole as one variable name, checked
  // as the name is built.
  const bool *name_chars = vexa_ref_name_chars.of;
  vexaShortText<48> name;
  bool whole = true;
  const char *view = nullptr;
  bool found = true;
  const char *names = plan.names();
  for (const RefPiece *piece = plan.pieces() + part.index; found; ++piece) {
    const char *text = names + piece->at;
    if (!piece->is_variable) {
      whole = whole && piece->name_chars;
      name.append(text, (size_t)piece->len);
    } else if ((found = vexaReadRefName(interp, text, &view))) {
      for (const char *p = view; *p; ++p) {  // copied and checked in one pass
        whole = whole && name_chars[(uint8_t)*p];
        name.put(*p);
      }
    }
    if (piece->last) break;
  }
  char *built = name.text();
  if (found && whole && name.size() > 0 && built[0] != '{') {
    found = vexaReadRefName(interp, built, &out->view);
    if (found) out->len = strlen(out->view);
  } else if (found) {
    out->text = vexaDerefName(interp, built);
    found = out->text != nullptr;
  }
  if (found) return VEXA_OK;
  std::string ref(plan.text() + part.at, (size_t)part.len);
  return report_missing_reference(interp, ref.c_str(), kNoReference);
}

// Fills *out for one part; the status is that of the substitution (VEXA_OK when
// a bracketed command was accepted). words: those collected so far, or null
// when the part's word is never lent. Kept out of eval_plan, whose frame every
// nested evaluation stacks.
__attribute__((noinline)) int run_part(vexaInterp *interp, const Plan &plan, const PlanPart &part, Words *words,
                                       PartText *out) {
  const char **view = &out->view;
  char **text = &out->text;
  size_t *len = &out->len;
  const char *at = plan.text() + part.at;
  *len = (size_t)part.len;
  switch (part.kind) {
    case PartKind::Literal:
      *view = at;
      return VEXA_OK;
    case PartKind::Variable: {
      vexaVar *var = plan_variable(interp, plan, part.index);
      if (!var) {
        const char *name = plan.var_name(part.index);
        return report_missing_variable(interp, parser_after(plan, part), at - 1, name, kNoVariable);
      }
      int status = read_plan_variable(interp, plan, part.index, var, text, view);
      if (status != VEXA_OK || !*view) return status;
      if (words && part.starts_word && words->n == 1) {
        if (vexaVar *owner = vexaLendableOwner(var, *view)) {
          words->lend(owner->val, owner);
          out->lent = true;
          return VEXA_OK;
        }
      }
      bool measured = var->value_stamp && !var->parent;
      *len = measured ? var->val_len : strlen(*view);
      if (!var->parent) out->source = var;
      return VEXA_OK;
    }
    case PartKind::Reference: {
      if (words) words->settle_lent();
      // Nested references past the limit are refused by the substitution itself.
      if (part.index >= 0 && vexaLimits.ref_nesting >= 2) return run_reference(interp, plan, part, out);
      vexaParser parser = parser_after(plan, part);
      return substitute_variable(interp, parser, at, *len, 0, text, view, nullptr);
    }
    case PartKind::Element: {
      if (words) words->settle_lent();
      vexaParser parser = parser_after_subscript(plan, part);
      // Only the words copy a shown element at once; other callers keep a copy.
      int status = substitute_variable(interp, parser, at, *len, 0, text, words ? view : nullptr, nullptr);
      if (status == VEXA_OK && *view) *len = strlen(*view);
      return status;
    }
    case PartKind::DigitCommand:
      if (words) words->settle_lent();
      vexaSetResult(interp, at, (int32_t)*len);
      *view = at;
      return VEXA_OK;
    case PartKind::Command: {
      if (words) words->settle_lent();
      int status = VEXA_OK;
      Answer answer;
      if (part.index >= 0)
        status = run_planned(interp, plan.child(part.index), &answer);
      else if (*len > 0)
        status = eval_text(interp, at, (int32_t)*len, 0, 0);
      if (status != VEXA_OK && status != VEXA_RETURN && status != VEXA_BREAK) return status;
      interp->last_code = status;
      *view = vexaResultText(interp);
      *len = answer.known ? (size_t)interp->result_len : strlen(*view);  // an answer's digits were just set
      out->from_command = true;
      out->answered = answer.known;
      out->answer = answer.value;
      return VEXA_OK;
    }
  }
  return VEXA_OK;
}

// A word's text kept by a shortcut while the words after it are substituted.
struct HeldWord {
  enum class Number : uint8_t { Unknown, Plain, Not };  // the text as read_plain_int64 reads it
  char inline_text[32];
  char *heap = nullptr;
  const char *text = inline_text;  // NUL-ended unless it shows a literal of the plan
  size_t len = 0;
  Number number = Number::Unknown;
  int64_t int_value = 0;  // Plain: the integer
  bool folded = false;    // a bracket's integer, its text written only when a word needs it
  HeldWord() = default;
  HeldWord(const HeldWord &) = delete;
  HeldWord &operator=(const HeldWord &) = delete;
  ~HeldWord() {
    if (heap) free(heap);
  }
  // Takes got's text: a heap block as it is; a view where it stands when
  // nothing runs before the word is used (in_place), else copied.
  void take(const PartText &got, bool in_place) {
    if (got.text) {
      text = heap = got.text;
      len = strlen(heap);
      return;
    }
    len = got.len;
    if (in_place) {
      text = got.view;
    } else if (len < sizeof inline_text) {
      memcpy(inline_text, got.view, len);
      inline_text[len] = 0;
    } else {
      text = heap = vexaCopyText(got.view, len);
    }
  }
  void push_to(Words &words) {
    if (folded) {
      len = (size_t)(std::to_chars(inline_text, inline_text + sizeof inline_text - 1, int_value).ptr - inline_text);
      inline_text[len] = 0;
    }
    if (!heap) return words.push_copy(text, len);
    words.push(heap);
    heap = nullptr;
  }
};

// A part whose substitution runs no command.
inline bool runs_nothing(const PlanPart &part) { return part.kind == PartKind::Literal || part.kind == PartKind::Variable; }

// A plain integer operand without its text: a literal known as one, or a
// variable read as one; false for any other part or value.
__attribute__((always_inline)) inline bool quick_int(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart &part, int k,
                      int64_t *value) {
  if (part.kind == PartKind::Literal) {
    *value = plan.numbers()[command.operation.operands + k];
    return command.operand_known & (1u << k);
  }
  if (part.kind != PartKind::Variable) return false;
  vexaVar *var = plan_variable(interp, plan, part.index);
  if (!var || !vexaReadsAsValue(var)) return false;
  return var->parent ? var->val && read_plain_int64(var->val, value) : vexaPlainIntOf(var, value);
}

// The integer a bracket's plan of one operation answers, its brackets folded
// in as well, when every operand is a plain integer known at once and every
// command an operator answering its operation: each counted in *ops. False,
// with nothing done, when the bracket must run as written. level: the
// evaluations the bracket nests in, which must stay within the limit.
bool fold_operation(vexaInterp *interp, const Plan &plan, int32_t level, int64_t *value, int32_t &ops) {
  if (!is_lone_shortcut(plan) || interp->eval_depth + level > vexaLimits.eval_depth) return false;
  const PlanCommand &command = plan.commands()[0];
  if (command.shortcut != Shortcut::Operation) return false;
  const PlanPart *parts = plan.parts();
  for (int k = 0; k < 2; ++k)
    if (!runs_nothing(parts[1 + k]) && (parts[1 + k].kind != PartKind::Command || parts[1 + k].index < 0)) return false;
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  if (!cmd || vexaCmdOperation(cmd) < 0) return false;
  int64_t operand[2];
  for (int k = 0; k < 2; ++k) {
    const PlanPart &part = parts[1 + k];
    bool known = part.kind == PartKind::Command && part.index >= 0
                     ? fold_operation(interp, plan.child(part.index), level + 1, &operand[k], ops)
                     : quick_int(interp, plan, command, part, k, &operand[k]);
    if (!known) return false;
  }
  if (!vexaOperate(vexaCmdOperation(cmd), operand[0], operand[1], value)) return false;
  ++ops;
  return true;
}

// Substitutes operand k (0 or 1) of an operation as eval_plan would (never
// lent: an operator is no list reader), with its integer where that is known
// without reading the text again.
int hold_operand(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, int k,
                 HeldWord &held) {
  using Number = HeldWord::Number;
  const PlanPart &part = parts[1 + k];
  if (part.kind == PartKind::Literal) {  // the plan's text outlives the call
    held.text = plan.text() + part.at;
    held.len = (size_t)part.len;
    held.number = command.operand_known & (1u << k) ? Number::Plain : Number::Not;
    held.int_value = plan.numbers()[command.operation.operands + k];
    return VEXA_OK;
  }
  if (part.kind == PartKind::Command && part.index >= 0) {
    int32_t ops = 0;
    if (fold_operation(interp, plan.child(part.index), 1, &held.int_value, ops)) {
      // As the bracket's run leaves it, but for its result, written when a handler runs.
      interp->exec_count += ops;
      interp->result_type = 0;
      interp->last_code = VEXA_OK;
      held.number = Number::Plain;
      held.folded = true;
      return VEXA_OK;
    }
  }
  PartText got;
  int status = run_part(interp, plan, part, nullptr, &got);
  if (status != VEXA_OK) return status;
  // The first operand's text is kept where it stands only when the second
  // cannot change it: a literal, or a variable read after a plain variable.
  PartKind next = k == 0 ? parts[2].kind : PartKind::Literal;
  bool undisturbed = next == PartKind::Literal || (next == PartKind::Variable && got.source);
  held.take(got, undisturbed && part.kind != PartKind::DigitCommand);
  if (got.answered) {
    held.number = Number::Plain;
    held.int_value = got.answer;
  } else if (got.source) {
    held.number = vexaPlainIntOf(got.source, &held.int_value) ? Number::Plain : Number::Not;
  }
  return status;
}

bool int_of(const HeldWord &held, int64_t *value) {
  if (held.number == HeldWord::Number::Unknown) return read_plain_int64(held.text, value);
  *value = held.int_value;
  return held.number == HeldWord::Number::Plain;
}

// The general call of a shortcut's command with the words substituted so far.
int call_in_full(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts,
                 HeldWord &second, HeldWord &third, int32_t value_tag, bool &done) {
  Words words;
  words.push_copy(plan.text() + parts[0].at, (size_t)parts[0].len);
  second.push_to(words);
  third.push_to(words);
  return run_command(interp, words, value_tag, done, plan.head(command));
}

// The frequent operation: two operands known as integers at once.
inline bool operate_at_once(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts,
                            int64_t *value) {
  if (!runs_nothing(parts[1]) || !runs_nothing(parts[2])) return false;
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  int64_t a, b;
  return cmd && quick_int(interp, plan, command, parts[1], 0, &a) && quick_int(interp, plan, command, parts[2], 1, &b) &&
         vexaOperate(vexaCmdOperation(cmd), a, b, value);
}

// A handler's call after operands were folded: the result is what the last
// bracket left.
int call_after_folding(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts,
                       HeldWord &first, HeldWord &second, bool &done) {
  const HeldWord *owed = second.folded ? &second : first.folded && runs_nothing(parts[2]) ? &first : nullptr;
  if (owed) vexaSetIntResult(interp, owed->int_value);
  return call_in_full(interp, plan, command, parts, first, second, 0, done);
}

int run_operation(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts,
                  bool &done, Answer *answer) {
  int64_t value;
  if (operate_at_once(interp, plan, command, parts, &value)) {
    interp->exec_count++;
    interp->result_type = 0;
    vexaSetIntResult(interp, value);
    if (answer) *answer = Answer{true, value};
    return VEXA_OK;
  }
  HeldWord first, second;
  int status = hold_operand(interp, plan, command, parts, 0, first);
  // What runs next sees the result the first bracket left.
  if (first.folded && !runs_nothing(parts[2])) vexaSetIntResult(interp, first.int_value);
  if (status == VEXA_OK) status = hold_operand(interp, plan, command, parts, 1, second);
  if (status != VEXA_OK) {
    done = true;
    return status;
  }
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  int64_t a, b;
  if (!cmd || !int_of(first, &a) || !int_of(second, &b) || !vexaOperate(vexaCmdOperation(cmd), a, b, &value))
    return call_after_folding(interp, plan, command, parts, first, second, done);
  interp->exec_count++;
  interp->result_type = 0;
  vexaSetIntResult(interp, value);
  if (answer) *answer = Answer{true, value};
  return VEXA_OK;
}

// The variable set stores into (see vexaFindVarHinted), its name read only when
// the hint does not tell where it is.
inline vexaVar *stored_variable(vexaInterp *interp, const Plan &plan, int32_t k) {
  vexaVarHint &hint = plan.hint(k);
  return vexaHintHolds(interp->callframe, hint) ? hint.var : vexaFindVarHinted(interp, plan.var_name(k), hint);
}

int run_set(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done) {
  HeldWord name, value;
  int32_t value_tag = 0;
  Answer answer;
  if (command.set.value >= 0) {
    value.text = plan.names() + command.set.value;
    value.len = (size_t)parts[2].len;
  } else {
    // The value is stored from where it stands, without a copy of its own.
    PartText got;
    int status = run_part(interp, plan, parts[2], nullptr, &got);
    if (status != VEXA_OK) {
      done = true;
      return status;
    }
    value.heap = got.text;
    value.text = got.text ? got.text : got.view;
    value.len = got.text ? strlen(got.text) : got.len;
    if (got.from_command) value_tag = interp->result_type;
    answer = Answer{got.answered, got.answer};
  }
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  vexaVar *var = cmd && (cmd->traits & VEXA_CMD_SET) && value_tag != VAR_DICTIONARY
                     ? stored_variable(interp, plan, command.set.variable)
                     : nullptr;
  if (!var || !vexaIsTextVar(var)) {
    name.text = plan.text() + parts[1].at;  // the plan's text outlives the call
    name.len = (size_t)parts[1].len;
    return call_in_full(interp, plan, command, parts, name, value, value_tag, done);
  }
  interp->exec_count++;
  interp->result_type = value_tag;
  int status = vexaSetTextVar(interp, var, value.text);
  done = status != VEXA_OK;
  if (answer.known && var->value_stamp) vexaRememberInt(var, answer.value);  // its digits are the value now
  return status;
}

// Runs a literal word's plan as vexaEval runs the word's text.
int run_script_plan(vexaInterp *interp, const Plan &plan, Answer *answer = nullptr) {
  try {
    return run_planned(interp, plan, answer);
  } catch (const std::bad_alloc &) {
    return vexaMemoryError(interp, "eval");
  }
}

// What the handler of "if" does with its conditions, on the plans of its words
// (conditions as commands, their result read as a real number): pairs of a
// condition and its body, then the else body when there is one.
int run_if_plans(vexaInterp *interp, const Plan &plan, int32_t first, int32_t pairs, bool has_else) {
  for (int32_t k = 0; k < pairs; ++k) {
    Answer answer;  // an operation's integer, the number its result shows
    // Clears the result first: an empty condition leaves it empty.
    int status = run_script_plan(interp, plan.word_plan(first + 2 * k), &answer);
    bool truth = answer.known ? answer.value != 0 : real_text_is_true(vexaResultText(interp));
    if (status != VEXA_OK) return status;
    if (truth) return run_script_plan(interp, plan.word_plan(first + 2 * k + 1));
  }
  return has_else ? run_script_plan(interp, plan.word_plan(first + 2 * pairs)) : VEXA_OK;
}

// Runs a command of literal words through its handler, as eval_plan would.
__attribute__((noinline)) int run_literal_command(vexaInterp *interp, const Plan &plan, const PlanPart *parts,
                                                  const PlanCommand &command, bool &done) {
  Words words;
  words.literal_from = &plan;
  for (int32_t k = 0; k < command.count; ++k) {
    words.push_copy(plan.text() + parts[k].at, (size_t)parts[k].len);
    words.mark_literal(&parts[k]);
  }
  return run_command(interp, words, 0, done, plan.head(command));
}

int run_if(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done) {
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  if (!cmd || !(cmd->traits & VEXA_CMD_IF) || !opt_flow_eval)
    return run_literal_command(interp, plan, parts, command, done);
  interp->exec_count++;
  interp->result_type = 0;
  int status;
  {
    CallDepthGuard depth;  // as while the handler runs
    status = run_if_plans(interp, plan, command.ifs.plans, command.ifs.pairs, command.ifs.has_else);
  }
  if (status == VEXA_OK) return status;
  done = true;
  return status == VEXA_RETURN ? (_call_depth > 0 ? VEXA_RETURN : VEXA_OK) : status;
}

// The value of variable k of the plan read as a plain integer; false for any
// other text, and for a variable missing or not read as its value.
bool plain_variable_int(vexaInterp *interp, const Plan &plan, int32_t k, int64_t *value) {
  vexaVar *var = plan_variable(interp, plan, k);
  if (!var || !vexaReadsAsValue(var) || !var->val) return false;
  return var->parent ? read_plain_int64(var->val, value) : vexaPlainIntOf(var, value);
}

// The value of variable k of the plan, a run of digits, read as its integer;
// false for any other text, and for a variable missing or not read as its
// value (the general call then reads and reports it).
bool digit_run_of(vexaInterp *interp, const Plan &plan, int32_t k, int64_t *value) {
  vexaVar *var = plan_variable(interp, plan, k);
  // A plain integer is a run of digits unless it has a sign.
  if (!var || !vexaReadsAsValue(var) || !var->val || var->val[0] == '-') return false;
  return var->parent ? read_plain_int64(var->val, value) : vexaPlainIntOf(var, value);
}

// Operand k of a literal operation read as its integer (see digit_run_of).
bool expr_operand(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart &part, int k,
                  int64_t *value) {
  if (command.operand_known & (1u << k)) {
    *value = plan.numbers()[command.expr.operands + k];
    return true;
  }
  return digit_run_of(interp, plan, part.index, value);
}

__attribute__((noinline)) void take_expr_program(const Plan &plan, ExprSlot &slot) {
  slot.program = vexaCompileIntExpression(plan.names() + slot.shape, slot.runs);
  slot.taken = true;
}

// The program of an expr's shape, kept in its slot; null when it has none.
inline vexaIntExpression *expr_program_of(const Plan &plan, int32_t k) {
  ExprSlot &slot = plan.expr_slot(k);
  if (!slot.taken) {
    take_expr_program(plan, slot);
  } else if (vexaCheckThisHit()) {
    VEXA_ASSERT(vexaSameIntExpression(vexaCompileIntExpression(plan.names() + slot.shape, slot.runs).get(),
                                      slot.program.get()));
  }
  return slot.program.get();
}

int run_calc(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done,
             Answer *answer) {
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  vexaIntExpression *program = cmd && (cmd->traits & VEXA_CMD_EXPR) ? expr_program_of(plan, command.calc.slot) : nullptr;
  if (!program) return run_in_full(interp, plan, command, parts, done);
  const int64_t *sources = plan.numbers() + command.calc.runs;
  int64_t count = *sources++;
  int64_t runs[64];
  for (int64_t k = 0; k < count; ++k) {
    runs[k] = sources[k];
    if (sources[k] < 0 && !digit_run_of(interp, plan, parts[-1 - sources[k]].index, &runs[k]))
      return run_in_full(interp, plan, command, parts, done);
  }
  int64_t value;
  if (!vexaRunIntExpression(interp, *program, runs, &value)) return run_in_full(interp, plan, command, parts, done);
  interp->exec_count++;  // expr itself, the operators counted with its answer
  if (answer) *answer = Answer{true, value};
  return VEXA_OK;
}

int run_expr(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done,
             Answer *answer) {
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  int64_t a, b;
  if (!cmd || !(cmd->traits & VEXA_CMD_EXPR) || !expr_operand(interp, plan, command, parts[1], 0, &a) ||
      !expr_operand(interp, plan, command, parts[3], 1, &b))
    return run_in_full(interp, plan, command, parts, done);
  vexaCmd *op = find_head(interp, plan.head_word(command.expr.op_head), plan.heads()[command.expr.op_head]);
  int64_t value;
  if (!op || !vexaAnswerLiteralOperation(interp, op, a, b, &value)) return run_in_full(interp, plan, command, parts, done);
  interp->exec_count++;  // expr itself, the operator counted with its answer
  if (answer) *answer = Answer{true, value};
  return VEXA_OK;
}

int run_count(vexaInterp *interp, const Plan &plan, const PlanCommand &command, const PlanPart *parts, bool &done) {
  vexaCmd *cmd = find_planned_head(interp, plan, command);
  if (!cmd || !(cmd->traits & VEXA_CMD_COUNTER)) return run_in_full(interp, plan, command, parts, done);
  int64_t step;
  if (!(command.operand_known & kStepVariable))
    step = plan.numbers()[command.count_by.step];
  else if (!plain_variable_int(interp, plan, command.count_by.step, &step))
    return run_in_full(interp, plan, command, parts, done);
  vexaVar *var = plan_variable(interp, plan, command.count_by.variable);
  int status = VEXA_OK;
  if (!var || !vexaCountPlain(interp, var, plan.var_name(command.count_by.variable), step,
                              command.operand_known & kCountsDown, &status))
    return run_in_full(interp, plan, command, parts, done);
  interp->exec_count++;
  interp->result_type = 0;
  done = status != VEXA_OK;
  return status;
}

__attribute__((noinline)) int run_shortcut(vexaInterp *interp, const Plan &plan, const PlanCommand &command,
                                           const PlanPart *parts, bool &done, Answer *answer = nullptr) {
  switch (command.shortcut) {
    case Shortcut::Set:
      return run_set(interp, plan, command, parts, done);
    case Shortcut::If:
      return run_if(interp, plan, command, parts, done);
    case Shortcut::Expr:
      return run_expr(interp, plan, command, parts, done, answer);
    case Shortcut::Calc:
      return run_calc(interp, plan, command, parts, done, answer);
    case Shortcut::Count:
      return run_count(interp, plan, command, parts, done);
    default:
      return run_operation(interp, plan, command, parts, done, answer);
  }
}


// Runs a plan of one command with a shortcut as eval_plan would run it.
__attribute__((noinline)) int run_lone_shortcut(vexaInterp *interp, const Plan &plan, Answer *answer) {
  clear_result(interp);
  DepthGuard nesting(interp);
  if (nesting.too_deep()) return VEXA_ERROR;
  bool done = false;
  return run_shortcut(interp, plan, plan.commands()[0], plan.parts(), done, answer);
}

// Runs a plan; one lone command with a shortcut without the general loop (an
// operation's integer answer then goes to answer, when given).
__attribute__((always_inline)) inline int run_planned(vexaInterp *interp, const Plan &plan, Answer *answer) {
  return is_lone_shortcut(plan) && !commands_watched(interp) ? run_lone_shortcut(interp, plan, answer)
                                                             : eval_plan(interp, plan, answer);
}

// A command of one word made by one substitution ("{$flag}", "{${${st}.on}}"):
// when the word is a number, which shows itself as run_command would show it,
// its result is set without collecting words. False (*status VEXA_OK) when the
// word must run as a command; *got then holds its text.
bool run_number_word(vexaInterp *interp, const Plan &plan, const PlanPart &part, PartText &got, int &status) {
  status = run_part(interp, plan, part, nullptr, &got);
  if (status != VEXA_OK || got.answered) return true;  // an integer answer is the result, showing itself
  const char *word = got.text ? got.text : got.view;
  size_t len = got.text ? strlen(got.text) : got.len;
  // The word may lie in the result itself: it is set from a copy, as from the words.
  char copy[32];
  if (len >= sizeof copy || !is_number_word(word)) return false;
  memcpy(copy, word, len + 1);
  vexaSetResult(interp, copy, 0);
  free(got.text);
  return true;
}

// A substituted part as a new word: its heap text taken over, or its view copied.
inline void push_word(Words &words, const PartText &got) {
  if (got.text)
    words.push(got.text);
  else
    words.push_copy(got.view, got.len);
}

// Whether a command is one word made by one substitution whose text ends with a NUL.
inline bool is_lone_substitution(const PlanPart *parts, const PlanCommand &command) {
  if (command.count != 1) return false;
  PartKind kind = parts[0].kind;
  return kind == PartKind::Variable || kind == PartKind::Reference || kind == PartKind::Command;
}

// Whether the command of head, as last found, asks for its words' list forms
// (a head not found yet, or found under another table, does not).
inline bool asks_list_forms(const vexaInterp *interp, const CommandHead &head) {
  return head_holds(interp, head) && (head.found->traits & VEXA_CMD_LIST_WORDS);
}

// Collects the words of parts from part to stop as the token evaluator collects
// them; value_tag gets the dictionary tag of word 2 when one bracketed command
// made it whole. The status of the first substitution that fails.
__attribute__((always_inline)) inline int collect_words(vexaInterp *interp, const Plan &plan, const PlanPart *part,
                                                        const PlanPart *stop, Words &words, int32_t &value_tag,
                                                        const CommandHead &head) {
  const char *text = plan.text();
  for (; part < stop; ++part) {
    if (part->kind == PartKind::Literal && part->starts_word) {  // most parts: a whole word as written
      words.push_copy(text + part->at, (size_t)part->len);
      words.mark_literal(part);
      if (words.n == 3) value_tag = 0;
      continue;
    }
    PartText got;
    int status = run_part(interp, plan, *part, &words, &got);
    if (status != VEXA_OK) return status;
    if (got.lent) continue;
    if (part->starts_word) {
      push_word(words, got);
      if (vexaVar *var = got.source) {
        // A stamped value is noted as it is (a short one finds no form); one
        // without a stamp is stamped for a command that asks for forms.
        if (var->value_stamp)
          words.mark_stamp(var->value_stamp);
        else if (asks_list_forms(interp, head))
          words.mark_value_of(var);
      }
      if (words.n == 3) value_tag = got.from_command ? interp->result_type : 0;
    } else {
      if (got.text) {
        words.append_to_last(got.text, strlen(got.text));
        free(got.text);
      } else {
        words.append_to_last(got.view, got.len);
      }
      if (words.n == 3) value_tag = 0;
    }
  }
  return VEXA_OK;
}

// The general call of a shortcut's command, its words collected anew: for the
// shortcuts that substitute nothing before they know they apply, or only
// plain variables (read again without a trace).
__attribute__((noinline)) int run_in_full(vexaInterp *interp, const Plan &plan, const PlanCommand &command,
                                          const PlanPart *parts, bool &done) {
  Words words;
  words.literal_from = &plan;
  int32_t value_tag = 0;
  int status = collect_words(interp, plan, parts, parts + command.count, words, value_tag, plan.head(command));
  if (status != VEXA_OK) {
    done = true;
    return status;
  }
  return run_command(interp, words, value_tag, done, plan.head(command));
}

// Runs a plan as eval_text runs its text (the integer answer of a lone
// bracket that gave one goes to answer, when given).
__attribute__((noinline)) int eval_plan(vexaInterp *interp, const Plan &plan, Answer *answer) {
  clear_result(interp);
  DepthGuard nesting(interp);
  if (nesting.too_deep()) return VEXA_ERROR;
  Words words;
  words.literal_from = &plan;
  PartText got;
  int status = VEXA_OK;
  bool done = false;
  const CommandHead *heads = plan.heads();
  const PlanPart *next = plan.parts();
  for (const PlanCommand *command = plan.commands(), *end = command + plan.command_count; command < end; ++command) {
    const PlanPart *parts = next;
    next += command->count;
    if (command->shortcut != Shortcut::None && !commands_watched(interp)) {
      status = run_shortcut(interp, plan, *command, parts, done);
      if (done) return status;
      continue;
    }
    int32_t value_tag = 0;
    const PlanPart *part = parts, *stop = next;
    if (is_lone_substitution(parts, *command)) {
      got = PartText{};
      if (run_number_word(interp, plan, *part, got, status)) {
        if (status != VEXA_OK) return status;
        if (answer && got.answered && plan.command_count == 1) *answer = Answer{true, got.answer};
        continue;
      }
      push_word(words, got);
      part = stop;  // its one word is collected
    }
    status = collect_words(interp, plan, part, stop, words, value_tag, heads[command->head]);
    if (status != VEXA_OK) return status;
    status = run_command(interp, words, value_tag, done, heads[command->head]);
    words.clear();
    if (done) return status;
  }
  return status;
}

// Evaluates len characters of a script with the parser

}  // namespace

namespace evaluation {

int run_plan(vexaInterp *interp, const Plan &plan, Answer *answer) { return run_planned(interp, plan, answer); }

}  // namespace evaluation
