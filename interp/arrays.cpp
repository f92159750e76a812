// Array elements: element read and write by subscript, the evaluator's reading of
// "$name(subscript)", "name(sub)" references, the list loader behind
// "array setint", and the commands dim and array_set.
#include "interp/arrays.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "incw/dynamic_strings.h"
#include "incw/hash_table.h"
#include "incw/number_text.h"
#include "incw/string_edit.h"
#include "incw/string_search.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "incw/short_text.h"
#include "incw/size_limit.h"

namespace {

// Reads and writes elements of array variables, whose values sit in a hash table attached to the
// variable. The evaluator's reads go through vexaReadElement, which works out the subscript and
// then looks it up with vexaArrayGet. Writes end in vexaArraySetIn, which creates the variable or
// its table when needed and refuses constants. The functions taking a reference split "name(sub)"
// first and then join the same two paths. vexaArrayGet passes on the pointer the table gives it,
// so callers that need a text of their own copy it.
int report_unknown_array_error(vexaInterp *interp) {
  return vexaReportErrorAt(interp, "evalResolveArray: Unknown error parsing array");
}

int report_const_array(vexaInterp *interp, const char *name) {
  return vexaReportErrorAt(interp, "Can't assign to const array '%s'", name);
}

// "array setint" refuses a constant array.
int report_const(vexaInterp *interp, const char *command, const char *name) {
  return vexaReportErrorAt(interp, "%s: Can't assign to const '%s'", command, name);
}

// Stores one element in an array variable that has a table.
bool store_element(vexaVar *array, const char *subscript, const char *value) {
  // Any result of set other than 1 counts as failure, as does a variable without a table.
  return array->table && array->table->set(subscript, value, 1) == 1;
}

// "${name}" at the start loses its braces; every later "${...}" is replaced by
// its value (left as it stands when nothing is found).
std::string expand_braced_refs(vexaInterp *interp, const char *ref) {
  std::string text = ref;
  if (text.size() > 1 && text[1] == '{') {
    // For "${a}(1)" the search starts at the "{" and gives 3, which is also the index of the "}"
    // in the whole text. The closing brace is erased first so that this index still holds, leaving
    // "$a(1)".
    int32_t close = find_matching_close(text.c_str() + 1, '{', '}');
    if (close > 0) {
      text.erase((size_t)close, 1);  // the "}" (1-based index from text + 1)
      text.erase(1, 1);
    }
  }
  size_t from = 1;
  for (;;) {
    size_t at = text.find("${", from);
    if (at == std::string::npos) break;
    int32_t close = find_matching_close(text.c_str() + at + 1, '{', '}');
    if (close <= 0) break;
    // In "$a(${i})" the reference starts at index 3 and the "}" is the 3rd character from the "{",
    // so len is 4 and part is "${i}".
    size_t len = (size_t)close + 1;  // "$" through the matching "}"
    std::string part = text.substr(at, len);
    char *value = vexaSubstVars(interp, part.c_str());
    if (!value) {
      // Steps over a reference without a value; searching again from the same place would find it
      // forever.
      from = at + len;
      continue;
    }
    text.replace(at, len, value);
    // The search goes on after the inserted value, so a value that itself contains "${" is not
    // expanded again and cannot keep the loop running.
    from = at + strlen(value);
    free(value);
  }
  return text;
}

}  // namespace

int vexaArrayGet(vexaInterp *interp, const char *name, const char *subscript, char **value, int16_t ignore_case) {
  if (value) *value = nullptr;
  if (!interp || !name || !subscript) return 0;
  if (*name == '$') ++name;
  vexaVar *var = vexaGetVar(interp, name, -1);
  // A variable that is no array gives 0 just like a missing name or element. No error is reported
  // here; that is left to the caller.
  if (!var || !var->table) return 0;
  char *found = nullptr;
  // Case is ignored when either this call or the array itself asks for it.
  int32_t ok = ignore_case || var->ignore_case ? var->table->find_key(subscript, &found, 1)
                                               : var->table->get(subscript, &found);
  if (!ok) return 0;
  // A caller may pass no slot and learn only whether the element exists.
  if (value) *value = found;
  return 1;
}

int vexaArraySet(vexaInterp *interp, const char *name, const char *subscript, const char *value, int16_t unused,
                 int16_t is_protected, int16_t ignore_case) {
  if (!interp || !interp->callframe || !name || !*name) return 1;
  return vexaArraySetIn(interp, vexaFindVar(interp, name), name, subscript, value, unused, is_protected,
                        ignore_case);
}

// Handles three cases: no variable yet, a variable that is not a plain value, and a plain value to
// be turned into an array. is_protected takes effect only on a new variable; ignore_case also
// applies to a converted one, while an existing array keeps its own setting. Success is 0.
int vexaArraySetIn(vexaInterp *interp, vexaVar *var, const char *name, const char *subscript, const char *value,
                   int16_t, int16_t is_protected, int16_t ignore_case) {
  if (!interp || !interp->callframe || !name || !*name || !subscript || !*subscript) return 1;
  const char *text = value ? value : "";
  if (!var) {
    // The variable is first created with a placeholder text, then looked up again so that a table
    // can be attached to it.
    if (set_var(interp, name, "<array>", nullptr)) return 1;
    var = vexaFindVar(interp, name);
    hash_table *table = var ? vexaNewTable(0) : nullptr;
    if (!table) return 1;
    var->is_protected = is_protected ? 1 : 0;
    var->ignore_case = ignore_case ? 1 : 0;
    vexaSetVarTable(var, table, VAR_ARRAY);
    if (!store_element(var, subscript, text)) return 1;
    var->changed = 1;
    return 0;
  }
  vexaVar *owner = vexaPrepareWrite(var);
  if (var->type != VAR_AUTO) {
    if (var->is_constant) return report_const_array(interp, name);
    if (!var->table) return 1;
    if (!store_element(var, subscript, text)) {
      // A failed store of an empty value returns 1 without a message.
      if (*text) vexaReportErrorAt(interp, "array set: Failed to update element");
      return 1;
    }
    var->changed = 1;
    // The result of vexaPrepareWrite was not tested on this path, so owner is marked only when
    // there is one.
    if (owner) owner->changed = 1;
    return 0;
  }
  // A plain value becomes an array; a constant never does, and an alias of one
  // element cannot hold elements of its own.
  if (var->is_constant) return report_const_array(interp, name);
  // The order matters: an element alias is refused before set_var can write the placeholder, and
  // owner is fetched again only after that write succeeded.
  if (var->subscript || set_var(interp, name, "<array>", nullptr) || !(owner = vexaVarTarget(var)))
    return vexaReportErrorAt(interp, "Unexpected error setting array %s(%s)", name, subscript);
  hash_table *table = vexaNewTable(0);
  if (!table) return 1;
  owner->ignore_case = ignore_case ? 1 : 0;
  vexaSetVarTable(owner, table, VAR_ARRAY);  // a link shares its target's new table
  bool through_link = owner != var;
  // An empty value written through a link is stored as the two characters "{}"; written directly
  // to the array's own variable it stays empty.
  if (!store_element(owner, subscript, through_link && !*text ? "{}" : text)) return 1;
  var->changed = 1;
  owner->changed = 1;
  return 0;
}

namespace {

// "$name(sub).member": the element names a struct whose member follows the ")".
// On success the member's text is in *result and the parser has consumed ".member".
bool read_member_after_subscript(vexaInterp *interp, vexaParser *parser, const char *element, char **result) {
  if (parser->len < 2 || parser->p[0] != '.') return false;
  // The name runs to the next blank, CR, LF, backslash or quote, and further dots belong to it:
  // ".pos.x rest" gives n = 6 and the member "pos.x".
  int32_t n = 1;
  while (n < parser->len && !strchr(" \r\n\\\"", parser->p[n])) ++n;
  if (n == 1) return false;
  std::string member(parser->p + 1, (size_t)(n - 1));
  if (!vexa_hooks.struct_member) return false;
  char *text = vexa_hooks.struct_member(interp, element, member.c_str());
  if (!text) return false;
  // The parser moves only after the member was found. On every false return it still stands at the
  // ".", which is then left as ordinary text after the element's value.
  parser->p += n;
  parser->len -= n;
  *result = text;
  return true;
}

// A subscript that is only "$name" of a plain variable (the usual loop index)
// gives that variable's value without a substitution pass; false leaves the
// subscript to the evaluator, which also reports what is wrong with it.
bool read_plain_subscript(vexaInterp *interp, const char *subscript) {
  if (subscript[0] != '$' || !subscript[1]) return false;
  // Any character outside letters, digits and "_" sends the subscript to the evaluator, so "$a(1)"
  // or "$i.x" is not taken for a plain name.
  for (const char *p = subscript + 1; *p; ++p)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_'))
      return false;
  vexaVar *var = vexaGetVar(interp, subscript + 1, -1);
  if (!var || var->type != VAR_AUTO || var->is_pointer || !var->val) return false;
  bool measured = var->value_stamp && !var->parent;  // a stamped value's length is known
  // Passes 0 for the length when the variable has no stamp or has a parent, so val_len is not
  // relied on there.
  vexaSetResult(interp, var->val, measured ? (int32_t)var->val_len : 0);
  return true;
}

// The subscript as the evaluator reads it: blanks and tabs off both ends, then
// each backslash-blank pair read as a blank.
void clean_read_subscript(const char *from, size_t len, vexaShortText<64> &out) {
  const char *end = from + len;
  while (end > from && (end[-1] == ' ' || end[-1] == '\t')) --end;
  while (from < end && (*from == ' ' || *from == '\t')) ++from;
  vexaAppendUnescapedBlanks(from, end, out);
}

}  // namespace

// text must not be null, since it is cleared before the arguments are checked; evalResolveArray
// tests it for that reason. The value comes through *view when view is given, else as a copy in
// *text. A struct member's text comes through *text in both cases, so a caller that passes view
// has to look at *text first.
int vexaReadElement(vexaInterp *interp, vexaParser *parser, const char *name, char **text, const char **view) {
  *text = nullptr;
  if (view) *view = nullptr;
  if (!interp || !parser || !name || !*name || !parser->is_subscript || !parser->sub_start || parser->sub_len <= 0)
    return report_unknown_array_error(interp);
  vexaShortText<64> cleaned;
  clean_read_subscript(parser->sub_start, (size_t)parser->sub_len, cleaned);
  char *subscript = cleaned.text();
  // With i holding 3, "$i" takes the short way and leaves "3" as the result. Anything else is
  // evaluated, and a subscript that is empty after trimming is an error.
  int status = !*subscript                              ? VEXA_ERROR
               : read_plain_subscript(interp, subscript) ? VEXA_OK
                                                         : vexaEval(interp, subscript, 1, 0, nullptr);
  // A subscript that evaluates to an empty text is refused too, even when the evaluation itself
  // succeeded.
  if (status != VEXA_OK || !*vexaResultText(interp)) {
    vexaReportErrorAt(interp, "eval: Error parsing array subscript '%s'", subscript);
    return VEXA_ERROR;  // even when an error handler took the report over
  }
  // The key is the result, which the look-up leaves as it is.
  const char *key = vexaResultText(interp);
  char *value = nullptr;
  if (!vexaArrayGet(interp, name, key, &value, 0)) {
    // The key points at the interpreter's result, so it is copied before reporting; the message
    // then does not depend on that result staying unchanged.
    std::string missing = key;
    return vexaReportErrorAt(interp, "eval: No array item '%s(%s)'", name, missing.c_str());
  }
  // A member is tried only on a non-empty element. If there is none, the element's own value is
  // returned below.
  if (value && *value && read_member_after_subscript(interp, parser, value, text)) return VEXA_OK;
  if (view)
    *view = value ? value : "";
  else
    *text = vexaCopyText(value);
  return VEXA_OK;
}

int evalResolveArray(vexaInterp *interp, vexaParser *parser, const char *name, char **result) {
  if (!result) return report_unknown_array_error(interp);
  return vexaReadElement(interp, parser, name, result, nullptr);
}

int vexaArrayGetByRef(vexaInterp *interp, const char *ref, char **value, int16_t ignore_case) {
  if (value) *value = nullptr;
  if (ref && *ref == '$') ++ref;
  std::string name, subscript;
  if (!vexaSplitArrayRef(ref, name, subscript)) return 0;
  return vexaArrayGet(interp, name.c_str(), subscript.c_str(), value, ignore_case);
}

// Unlike vexaArrayGetByRef this reports a malformed reference, and an empty name or subscript
// counts as one. A leading "$" is not stripped here.
int vexaArraySetByRef(vexaInterp *interp, const char *ref, const char *value, int16_t unused, int16_t is_protected,
                      int16_t ignore_case) {
  std::string name, subscript;
  if (!vexaSplitArrayRef(ref, name, subscript) || name.empty() || subscript.empty())
    return vexaReportErrorAt(interp, "array: Error in set array");
  return vexaArraySet(interp, name.c_str(), subscript.c_str(), value, unused, is_protected, ignore_case);
}

// Finds the variable only; neither its being an array nor the element's existence is checked.
vexaVar *vexaArrayVarOfRef(vexaInterp *interp, const char *ref) {
  std::string name, subscript;
  if (!vexaSplitArrayRef(ref, name, subscript)) return nullptr;
  return vexaGetVar(interp, name.c_str(), -1);
}

// Returns a copy that the caller frees, or null. With i holding 2, "$a($i)" splits into the name
// "a" and the subscript "$i"; the recursive call turns that into "2", and the element a(2) is
// read.
char *vexaExpandArrayRef(vexaInterp *interp, const char *ref) {
  if (!interp || !ref || ref[0] != '$') return nullptr;
  std::string text = expand_braced_refs(interp, ref);
  const char *body = text.c_str() + 1;
  // Searching from the second character gives the name at least one character, and the test on
  // *body keeps the search from starting beyond the terminator of an empty name.
  const char *open = *body ? strchr(body + 1, '(') : nullptr;
  if (!open) {
    vexaVar *var = vexaGetVar(interp, body, -1);
    if (!var) {
      vexaReportErrorAt(interp, "array: '%s' not found in the current scope", body);
      return nullptr;
    }
    // Without a subscript, a plain variable gives its value, while an array or pointer gives its
    // name.
    return vexaCopyText(var->type == VAR_AUTO && !var->is_pointer ? var->val : body);
  }
  int32_t close = find_matching_close(open, '(', ')');
  if (close <= 0) return nullptr;
  std::string name(body, (size_t)(open - body));
  // close counts both brackets: for "(b(1))" it is 6, so 4 characters are taken, "b(1)". Text
  // after the matching ")" is ignored.
  std::string subscript(open + 1, (size_t)close - 2);  // between "(" and its ")"
  // The opening quote goes before the blanks are trimmed and the closing one after, so a quoted x
  // followed by a blank still gives x.
  if (!subscript.empty() && subscript.front() == '"') subscript.erase(0, 1);
  size_t first = subscript.find_first_not_of(" \t");
  size_t last = subscript.find_last_not_of(" \t");
  subscript = first == std::string::npos ? std::string() : subscript.substr(first, last - first + 1);
  if (!subscript.empty() && subscript.back() == '"') subscript.pop_back();
  if (!subscript.empty() && subscript.front() == '$') {
    char *inner = vexaExpandArrayRef(interp, subscript.c_str());
    // A nested reference that cannot be resolved makes the whole expansion fail.
    if (!inner) return nullptr;
    subscript = inner;
    free(inner);
  }
  char *value = nullptr;
  // A missing element returns null without a message, whereas a missing variable in the form
  // without a subscript is reported above.
  if (!vexaArrayGet(interp, name.c_str(), subscript.c_str(), &value, 0)) return nullptr;
  return vexaCopyText(value);
}

int vexaArraySetInt(vexaInterp *interp, const char *name, const char *list, int32_t *count, int32_t first,
                    int16_t is_constant, int16_t ignore_case) {
  if (count) *count = 0;
  if (!interp || !name || !*name || !list || !*list) return 1;
  // Declared outside the try block so that the handler can free whatever was split off before an
  // allocation failed.
  char **items = nullptr;
  int32_t n = 0;
  try {
    vexaVar *var = vexaGetVar(interp, name, -1);
    // An existing array is filled further, not emptied first; any other kind of variable is
    // refused.
    if (var && var->type != VAR_ARRAY)
      return vexaReportErrorAt(interp, "array setint: '%s' exists and is not an array", name);
    if (var && var->is_constant) return report_const(interp, "array setint", name);
    if (!var) {
      hash_table *table = nullptr;
      if (!set_var(interp, name, "<array>", nullptr) && (var = vexaFindVar(interp, name)) != nullptr)
        table = vexaNewTable(100);
      vexaVar *owner = table ? vexaPrepareWrite(var) : nullptr;
      if (!owner) return vexaReportErrorAt(interp, "array setint: Failed to create array variable '%s'", name);
      vexaSetVarTable(owner, table, VAR_ARRAY);
    }
    n = TclTokenised3(list, &items, 0, nullptr);
    if (n <= 0) {
      free_string_array(&items, n);
      return 1;
    }
    for (int32_t k = 0; k < n; ++k) {
      char subscript[24];
      // The sum is made in 64 bits, so a start near INT32_MAX does not overflow. Three items with
      // first = 5 go to the elements 5, 6 and 7.
      snprintf(subscript, sizeof subscript, "%" PRId64, (int64_t)first + k);
      if (vexaArraySet(interp, name, subscript, items[k] ? items[k] : "", 0, 0, 0)) {
        free_string_array(&items, n);
        return vexaReportErrorAt(interp, "array setint: Failed to create set array element for '%s'", name);
      }
    }
    free_string_array(&items, n);
    // Set only once all items are stored; the error returns above leave it at 0.
    if (count) *count = n;
    // The array becomes constant only after the loop, because vexaArraySetIn refuses writes to a
    // constant array.
    if (is_constant) vexaSetConstFlag(interp, name);
    if (ignore_case) vexaSetArrayNoCase(interp, name);
    vexaSetResult(interp, "", 0);
    return VEXA_OK;
  } catch (const std::bad_alloc &) {
    free_string_array(&items, n);
    report_exception("vexaArraySetInt", "Memory allocation");
    return VEXA_ERROR;
  }
}
