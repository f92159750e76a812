// Escaping and unescaping, the substitution engine behind `subst` and procedure
// defaults, the evaluator's "$$name" / "${...}" dereferencing, value
// classification, word joining, and the commands `unwrap` and `lcount`.
#include "interp/subst.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "incw/allocation_faults.h"
#include "incw/char_class.h"
#include "incw/dynamic_strings.h"
#include "incw/number_text.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"
#include "interp/arrays.h"
#include "incw/checks.h"
#include "interp/caches.h"
#include "interp/errors.h"
#include "interp/evaluator.h"
#include "interp/hooks.h"
#include "interp/nesting_limits.h"
#include "interp/set_core.h"
#include "interp/variables.h"

namespace {

char *copy_range(const char *from, const char *to) {
  size_t n = (size_t)(to - from);
  char *copy = static_cast<char *>(malloc(n + 1));
  if (!copy) return nullptr;
  memcpy(copy, from, n);
  copy[n] = 0;
  return copy;
}

// The characters that escaping puts a backslash before.
constexpr const char *kEscapedChars = "\\$[]{}";

// How many characters of a terminated text need a backslash, and (in *length)
// its length; strcspn skips the long plain runs quickly, and the terminator
// ends the one pass.
size_t measure_escapes(const char *text, size_t *length) {
  size_t count = 0;
  size_t at = strcspn(text, kEscapedChars);
  for (; text[at]; at += 1 + strcspn(text + at + 1, kEscapedChars)) ++count;
  *length = at;
  return count;
}

// Writes the escaped form of text[0, length) to out (length plus the escapes
// needed bytes, then a terminator), copying the plain runs whole.
void escape_into(const char *text, size_t length, char *out) {
  size_t at = 0;
  while (at < length) {
    size_t run = strcspn(text + at, kEscapedChars);
    if (run > length - at) run = length - at;
    memcpy(out, text + at, run);
    out += run;
    at += run;
    if (at < length) {
      *out++ = '\\';
      *out++ = text[at++];
    }
  }
  *out = 0;
}

char *escape_text(const char *text) {
  if (!text) text = "";
  size_t length = 0;
  size_t escapes = measure_escapes(text, &length);
  char *out = static_cast<char *>(malloc(length + escapes + 1));
  if (!out) return nullptr;
  escape_into(text, length, out);
  return out;
}

// Collects a substituted text. Most are short: they stay in the string's own
// small block and reach the heap once, when they are handed out.
class TextOut {
 public:
  void addstr(const char *text) { text_ += text; }
  void addchar(char c) { text_ += c; }
  // A heap copy of the text; the caller releases it.
  char *detach() {
    char *copy = copy_range(text_.data(), text_.data() + text_.size());
    if (!copy) throw std::bad_alloc();
    return copy;
  }

 private:
  std::string text_;
};

// Owns a heap text for the length of a scope.
struct HeapText {
  char *text;
  explicit HeapText(char *t) : text(t) {}
  HeapText(const HeapText &) = delete;
  HeapText &operator=(const HeapText &) = delete;
  ~HeapText() { free(text); }
};

// ---- vexaSubst ----

inline bool is_subst_name_char(char c) {
  return vexaIsLetter(c) || vexaIsDigit(c) || c == '\t' || c == ':' || c == '&' || c == '_' || c == '.' || c == '(' ||
         c == ')';
}

// Appends a found value, unescaped in a copy when asked.
void append_value(TextOut &out, const char *value, int16_t backslashes) {
  if (!backslashes) {
    out.addstr(value);
    return;
  }
  HeapText copy(strdup(value));
  if (!copy.text) throw std::bad_alloc();
  out.addstr(vexaUnescape(copy.text));
}

// ---- vexaSubstVars ----

inline bool is_ref_name_char(char c) {
  return vexaIsLetter(c) || vexaIsDigit(c) || c == ' ' || c == '\t' || c == '&' || c == ':' || c == '_' || c == '.' ||
         c == '{' || c == '}';
}

// ---- Names one frame looks up again and again ----
// A procedure reading "${${st}.r}" looks up "st", "n.r" and the struct root "n"
// from many plan parts in turn, so no part's own hint serves: short names keep
// a hint of their own, which answers while the frame it was taken in is
// current and unchanged.

constexpr int kKeptNameBits = vexaNameCache::kKeptNameBits;
using KeptName = vexaKeptName;

// A name of 1 to 8 bytes packed into a number (never 0); 0 for any other name.
inline uint64_t name_key(const char *name) {
  const char *rest;
  uint64_t key = vexaPackName(name, &rest);
  return *rest ? 0 : key;
}

// The kept hint for the name, or null; *taker then gets the place a new hint
// for it goes to (null for a name never kept).
KeptName *kept_name(const vexaCallFrame *frame, uint64_t key, KeptName **taker) {
  *taker = nullptr;
  if (!key) return nullptr;
  // Two places for each name: names read in turn that share one both stay.
  size_t at = (size_t)((key * 0x9E3779B97F4A7C15u) >> (64 - kKeptNameBits)) & ~size_t{1};
  for (size_t way = at; way < at + 2; ++way) {
    KeptName &kept = vexa_core_caches.names.kept[way];
    if (kept.key == key && vexaHintHolds(frame, kept.hint)) return &kept;
  }
  // The place whose hint no longer holds goes first, else the second one.
  KeptName *places = vexa_core_caches.names.kept;
  *taker = vexaHintHolds(frame, places[at].hint) ? &places[at + 1] : &places[at];
  (*taker)->key = key;
  (*taker)->hint = vexaVarHint{};
  return nullptr;
}

vexaVar *get_var_remembered(vexaInterp *interp, const char *name) {
  KeptName *taker;
  if (KeptName *kept = kept_name(interp->callframe, name_key(name), &taker))
    return vexaGetVarHinted(interp, name, kept->hint);
  if (!taker) return vexaGetVar(interp, name, -1);
  return vexaGetVarHintedSlowly(interp, name, taker->hint);
}

// The struct command "->" through which members are read, kept as found while
// no command table changes.
vexaCmd *arrow_command(vexaInterp *interp) {
  vexaArrowCommand &kept = vexa_core_caches.names.arrow;
  if (kept.found_under == vexaCommandTableChanges && kept.found_in == interp) {
    if (vexaCheckThisHit()) VEXA_ASSERT(kept.found == vexaFindCommandWord(interp, "->"));
    return kept.found;
  }
  vexaCmd *cmd = vexaFindCommandWord(interp, "->");
  if (vexaCachesEnabled()) kept = vexaArrowCommand{interp, vexaCommandTableChanges, cmd};
  return cmd;
}

// The text of a struct member through the struct command "->" (as the evaluator
// reads members); the value itself while that command is not registered. *view
// shows it until the interpreter runs anything else. False when "->" failed.
bool member_view(vexaInterp *interp, const char *name, const char *value, const char **view) {
  vexaCmd *item = arrow_command(interp);
  if (!item) {
    *view = value ? value : "";
    return true;
  }
  if ((item->traits & VEXA_CMD_MEMBER_READER) && vexa_hooks.read_member)
    return vexa_hooks.read_member(interp, name, view) == VEXA_OK;
  char word0[] = "item";
  std::string word1 = name;  // another handler may edit its words
  char *words[3] = {word0, word1.data(), nullptr};
  if (item->handler(interp, 2, words, item->privdata) != VEXA_OK) return false;
  *view = vexaResultText(interp);
  return true;
}

// The value of a variable of the current frame as a reference text shows it:
// a member's text, "<struct>" for a struct, else the value. A missing name
// holding "." may still name a member of a struct (root before the first ".").
// *view shows it until the interpreter runs anything else; false when not found.
bool variable_view(vexaInterp *interp, const char *name, const char **view) {
  if (!*name) return false;
  // A member (or a plain link to one) is read by the struct reader, which goes
  // by the name alone: the record is only asked what it is.
  vexaVar *var = vexaFindVarRemembered(interp, name);
  if (var && var->parent) {
    vexaVar *target = var->subscript ? nullptr : vexaVarTarget(var);
    if (target && target->type == VAR_FIELD) return member_view(interp, name, target->val, view);
    var = get_var_remembered(interp, name);  // any other link is read up to date
  }
  if (var) {
    if (var->type == VAR_FIELD) return member_view(interp, name, var->val, view);
    *view = var->type == VAR_STRUCT ? "<struct>" : var->val ? var->val : "";
    return true;
  }
  const char *dot = strchr(name, '.');
  if (!dot) return false;
  std::string root(name, dot);
  vexaVar *owner = get_var_remembered(interp, root.c_str());
  if (!owner || owner->type != VAR_STRUCT || !arrow_command(interp)) return false;
  return member_view(interp, name, nullptr, view);
}

// As variable_view, as a new text (null when not found).
char *variable_text(vexaInterp *interp, const char *name) {
  const char *view = nullptr;
  if (!variable_view(interp, name, &view)) return nullptr;
  char *copy = strdup(view);
  if (!copy) throw std::bad_alloc();
  return copy;
}

// A name produced by substitution: an element "name(sub)" or a variable.
char *named_value(vexaInterp *interp, const char *name) {
  if (!is_array_ref(name)) return variable_text(interp, name);
  std::string ref = std::string("$") + name;
  return vexaExpandArrayRef(interp, ref.c_str());
}

char *subst_vars(vexaInterp *interp, const char *ref, int nesting);

// Substitutes the text between from and to; null when a name was not found.
char *subst_part(vexaInterp *interp, const char *from, const char *to, int nesting) {
  HeapText part(copy_range(from, to));
  if (!part.text) return nullptr;
  return subst_vars(interp, part.text, nesting + 1);
}

char *subst_vars(vexaInterp *interp, const char *ref, int nesting) {
  if (nesting > vexaLimits.ref_nesting) return nullptr;
  TextOut out;
  const char *p = ref;
  while (*p) {
    if (*p == '{') {
      const char *close = vexaMatchingCloser(p, '{', '}');
      const char *stop = close ? close : p + strlen(p);
      HeapText inner(subst_part(interp, p + 1, stop, nesting));
      if (!inner.text) return nullptr;
      out.addstr(inner.text);
      p = close ? close + 1 : stop;
      continue;
    }
    if (p[0] == '$' && p[1] == '$') {
      HeapText name(subst_vars(interp, p + 1, nesting + 1));
      if (!name.text) return nullptr;
      HeapText value(named_value(interp, name.text));
      if (!value.text) return nullptr;
      out.addstr(value.text);
      break;  // the rest belonged to the name
    }
    if (p[0] == '$' && p[1] == '{') {
      const char *close = vexaMatchingCloser(p + 1, '{', '}');
      if (!close) {
        p += 2;  // an unclosed "${" is dropped
        continue;
      }
      HeapText name(subst_part(interp, p + 2, close, nesting));
      if (!name.text) return nullptr;
      HeapText value(named_value(interp, name.text));
      if (!value.text) return nullptr;
      out.addstr(value.text);
      p = close + 1;
      continue;
    }
    if (p[0] == '$') {
      const char *name_end = p + 1;
      while (*name_end && is_ref_name_char(*name_end)) ++name_end;
      if (*name_end == '(') {
        const char *close = strchr(name_end, ')');
        const char *stop = close ? close + 1 : name_end + strlen(name_end);
        HeapText element(copy_range(p, stop));
        if (!element.text) return nullptr;
        HeapText value(vexaExpandArrayRef(interp, element.text));
        if (!value.text) return nullptr;
        out.addstr(value.text);
        p = stop;
        continue;
      }
      HeapText name(copy_range(p + 1, name_end));
      if (!name.text) return nullptr;
      HeapText value(variable_text(interp, name.text));
      if (!value.text) return nullptr;
      out.addstr(value.text);
      p = name_end;
      continue;
    }
    out.addchar(*p++);
  }
  return out.detach();
}

// ---- vexaResolveValue ----

// Reads a variable or element through the set worker; the result text or null.
const char *read_named(vexaInterp *interp, const char *name) {
  if (!name || !*name) return nullptr;
  return vexaSetCore(interp, name, nullptr, 0) == VEXA_OK ? vexaResultText(interp) : nullptr;
}

const char *resolve_value(vexaInterp *interp, const char *name, int nesting) {
  if (!name || !*name || nesting > vexaLimits.ref_nesting) return nullptr;
  if (const char *brace = strchr(name, '{')) {
    int32_t measured = find_matching_close(brace, '{', '}');
    HeapText part(measured >= 2 ? copy_range(brace + 1, brace + measured - 1) : strdup(brace + 1));
    if (!part.text) return nullptr;
    return resolve_value(interp, part.text, nesting + 1);
  }
  if (name[0] == '$') {
    const char *first = resolve_value(interp, name + 1, nesting + 1);
    if (!first) return nullptr;
    // The value names the variable: read it once, never resolve it again, so
    // a value such as "$a" cannot lead the lookup round in circles.
    HeapText target(strdup(first));  // the read below replaces the result holding it
    if (!target.text) return nullptr;
    return read_named(interp, target.text);
  }
  return read_named(interp, name);
}

// ---- classify_value ----

bool prefixed_digits(const char *text, const char *prefix_a, const char *prefix_b, int32_t (*digits)(const char *)) {
  if (str_nicmp(text, prefix_a, 2) != 0 && (!prefix_b || str_nicmp(text, prefix_b, 2) != 0)) return false;
  return text[2] && digits(text + 2);
}

bool is_braced(const char *text) {
  size_t n = strlen(text);
  return n >= 2 && text[0] == '{' && text[n - 1] == '}';
}

const char *value_class(const char *text) {
  if (!*text) return "empty";
  if (is_float_text(text)) return "float";
  if (prefixed_digits(text, "0x", "&h", is_hex_text)) return "hexint";
  if (prefixed_digits(text, "0b", "&b", is_binary_text)) return "binary";
  if (prefixed_digits(text, "0o", nullptr, is_octal_text)) return "octal";
  if (is_integer_text(text)) {
    int64_t value = read_int64(text);
    return value < INT32_MIN || value > INT32_MAX ? "int64" : "integer";
  }
  if (is_braced(text)) return "list";
  if (is_sci_text(text)) return "sci";
  return "string";
}

// Removes all leading "{" and trailing "}" of a braced word, in place.
void strip_all_braces(char *word) {
  if (!is_braced(word)) return;
  size_t n = strlen(word);
  while (n > 0 && word[n - 1] == '}') --n;
  word[n] = 0;
  size_t lead = 0;
  while (word[lead] == '{') ++lead;
  memmove(word, word + lead, n - lead + 1);
}

}  // namespace

const char *vexaMatchingCloser(const char *text, char open, char close) {
  int32_t depth = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == open) {
      ++depth;
    } else if (*p == close && --depth == 0) {
      return p;
    }
  }
  return nullptr;
}

const char *vexaFindCloser(vexaCloserTable &table, const char *at) {
  if (table.from) {
    int32_t found = table.closer_at[(size_t)(at - table.from)];
    return found < 0 ? nullptr : table.from + found;
  }
  const char *close = vexaMatchingCloser(at, table.open, table.close);
  if (close) return close;  // the caller goes on after it: nothing is scanned twice
  size_t len = strlen(at);
  if (len >= (size_t)INT32_MAX) return nullptr;
  try {
    // An opener's closer is the one that ends its nesting: the top of a stack.
    table.closer_at.assign(len, -1);
    std::vector<int32_t> open;
    for (int32_t k = 0; k < (int32_t)len; ++k) {
      if (at[k] == table.open) {
        open.push_back(k);
      } else if (at[k] == table.close && !open.empty()) {
        table.closer_at[(size_t)open.back()] = k;
        open.pop_back();
      }
    }
    table.from = at;
  } catch (const std::bad_alloc &) {
    table.closer_at.clear();  // scanned from each opener as before
  }
  return nullptr;
}

// ---- Escaping ----

char *vexaEscapeString(const char *text) { return escape_text(text); }

char *vexaEscapeListElement(const char *text) { return escape_text(text); }

size_t vexaMeasureEscapesWithin(char *text, size_t size, size_t *length) {
  *length = 0;
  if (size == 0) return 0;
  // The last byte stands in as the terminator for a moment, so that nothing
  // past the bytes given is touched; then it is judged on its own.
  char last = text[size - 1];
  text[size - 1] = 0;
  size_t count = measure_escapes(text, length);
  text[size - 1] = last;
  if (*length == size - 1 && last != 0) {
    *length = size;
    if (strchr(kEscapedChars, last)) ++count;
  }
  return count;
}

char *vexaUnescape(char *text) {
  if (!text) return nullptr;
  char *w = text;
  const char *r = text;
  while (*r) {
    if (*r != '\\') {
      *w++ = *r++;
      continue;
    }
    char next = r[1];
    if (!next) {
      *w++ = *r++;  // a final lone backslash stays
      break;
    }
    *w++ = next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    r += 2;
  }
  *w = 0;
  return text;
}

// ---- Substitution ----

char *vexaSubst(vexaInterp *interp, const char *text, int16_t vars, int16_t cmds, int16_t backslashes) {
  if (!text) return nullptr;
  TextOut out;
  vexaCloserTable brackets{'[', ']', nullptr, {}}, braces{'{', '}', nullptr, {}};
  const char *p = text;
  while (*p) {
    char c = *p;
    if (c == '$' && vars) {
      if (p[1] == '{') {
        const char *close = vexaFindCloser(braces, p + 1);
        if (!close || close == p + 2) {
          p += 2;  // an empty or unclosed "${" is dropped
          continue;
        }
        HeapText name(copy_range(p + 2, close));
        if (!name.text) return nullptr;
        const char *value = vexaResolveValue(interp, name.text);
        if (!value) {
          vexaReportError(interp, "%s: Variable '%s' not found at level %i in '%s'\r\n", "subst", name.text,
                          vexaCurrentLevel(interp), vexaProcName(interp));
          return nullptr;
        }
        append_value(out, value, backslashes);
        p = close + 1;
        continue;
      }
      const char *name_end = p + 1;
      while (*name_end && is_subst_name_char(*name_end)) ++name_end;
      if (name_end == p + 1) {
        p += p[1] ? 2 : 1;  // "$" and the character after it are dropped
        continue;
      }
      HeapText name(copy_range(p + 1, name_end));
      if (!name.text) return nullptr;
      const char *value = vexaResolveValue(interp, name.text);
      if (!value) {
        vexaReportErrorAt(interp, "%s: Variable '%s' not found", "subst", name.text);
        return nullptr;
      }
      append_value(out, value, backslashes);
      p = name_end;
      continue;
    }
    if (c == '[' && cmds && (p == text || p[-1] != '\\')) {
      const char *close = vexaFindCloser(brackets, p);
      if (!close) {
        ++p;  // an unclosed "[" is dropped
        continue;
      }
      if (close > p + 1) {
        HeapText script(copy_range(p + 1, close));
        if (!script.text) return nullptr;
        int status = vexaEval(interp, script.text, 0, 0, nullptr);
        if (status != VEXA_OK && status != VEXA_RETURN && status != VEXA_CONTINUE) return nullptr;
        out.addstr(vexaResultText(interp));
      }
      p = close + 1;
      continue;
    }
    out.addchar(c);
    ++p;
  }
  char *result = out.detach();
  if (result && !*result) {
    free(result);
    return nullptr;
  }
  return result;
}

char *vexaSubstText(vexaInterp *interp, const char *text, int16_t vars, int16_t cmds, int16_t backslashes) {
  return vexaSubst(interp, text, vars, cmds, backslashes);
}

char *vexaSubstVars(vexaInterp *interp, const char *ref) {
  if (!interp || !ref) return nullptr;
  return subst_vars(interp, ref, 0);
}

char *vexaSubstDeref(vexaInterp *interp, const char *ref) {
  char *name = vexaSubstVars(interp, ref);
  if (!name) return nullptr;
  HeapText owned(name);
  return vexaDerefName(interp, name);
}

char *vexaDerefName(vexaInterp *interp, char *name) {
  replace_all_in_place(name, "\\ ", " ", 0);
  std::string indirect = std::string("$") + name;
  return vexaSubstVars(interp, indirect.c_str());
}

namespace {

// is_ref_name_char for every byte, looked up.
vexaRefNameChars ref_name_chars_of() {
  vexaRefNameChars chars{};
  for (int c = 0; c < 256; ++c) chars.of[c] = is_ref_name_char((char)c);
  return chars;
}

}  // namespace

const vexaRefNameChars vexa_ref_name_chars = ref_name_chars_of();

bool vexaReadRefName(vexaInterp *interp, const char *name, const char **view) {
  return variable_view(interp, name, view);
}

vexaVar *vexaGetVarRemembered(vexaInterp *interp, const char *name) { return get_var_remembered(interp, name); }

vexaVar *vexaFindVarRemembered(vexaInterp *interp, const char *name) {
  KeptName *taker;
  if (KeptName *kept = kept_name(interp->callframe, name_key(name), &taker)) return kept->hint.var;
  // The first look in a frame finds it as vexaGetVar does (the same walk); only
  // a name missing there, or a link whose target is gone, is looked up again.
  vexaVar *var = taker ? vexaGetVarHintedSlowly(interp, name, taker->hint) : vexaGetVar(interp, name, -1);
  return var ? var : vexaFindVar(interp, name);
}

const char *vexaResolveValue(vexaInterp *interp, const char *name) { return resolve_value(interp, name, 0); }

// ---- Classification and joining ----

int is_array_ref(const char *text) {
  if (!text) return 0;
  if (*text == '$') ++text;
  char c = text[0];
  if (!vexaIsLetter(c) && c != '&' && c != '.' && c != '_') return 0;
  const char *open = strchr(text + 1, '(');
  if (!open || !open[1]) return 0;
  return strchr(open + 2, ')') ? 1 : 0;
}

int classify_value(const char *text, char *buffer, int32_t size) {
  if (!text || !buffer || size < 256) return 0;
  strcpy_n(buffer, value_class(text), size - 1);
  return 1;
}

char *vexaJoinArgs(char **words, int32_t count, int32_t first) {
  if (!words || first < 0 || count - first < 1) return nullptr;
  if (vexaAllocationFails(VEXA_ALLOC_JOINED_LIST)) return nullptr;
  if (count - first == 1) return strdup(words[first] ? words[first] : "");
  TextOut out;
  for (int32_t k = first; k < count; ++k) {
    char *word = words[k] ? words[k] : const_cast<char *>("");
    if (*word) strip_all_braces(word);
    if (k > first) out.addchar(' ');
    bool spaced = strpbrk(word, " \t") != nullptr;
    if (spaced) out.addchar('{');
    out.addstr(word);
    if (spaced) out.addchar('}');
  }
  return out.detach();
}
