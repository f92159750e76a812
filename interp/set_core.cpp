// vexaSetCore, the read and write worker behind set, the substitution routines
// and plug-ins: a scalar, an element "name(sub)" or a struct root as text.
#include "interp/set_core.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "incw/short_text.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/list_cache.h"
#include "interp/host.h"
#include "interp/variables.h"

void vexaAppendUnescapedBlanks(const char *from, const char *end, vexaShortText<64> &out) {
  for (const char *p = from; p < end;) {
    const char *slash = static_cast<const char *>(memchr(p, '\\', (size_t)(end - p)));
    if (!slash) {
      out.append(p, (size_t)(end - p));
      break;
    }
    out.append(p, (size_t)(slash - p));
    bool blank = slash + 1 < end && slash[1] == ' ';
    out.put(blank ? ' ' : '\\');
    p = slash + (blank ? 2 : 1);
  }
}

void vexaCleanSubscriptInto(const char *from, size_t len, vexaShortText<64> &out) {
  const char *end = from + len;
  if (from < end && *from == '"') ++from;
  if (from < end && end[-1] == '"') --end;
  vexaAppendUnescapedBlanks(from, end, out);
}

std::string vexaCleanSubscript(std::string subscript) {
  vexaShortText<64> cleaned;
  vexaCleanSubscriptInto(subscript.data(), subscript.size(), cleaned);
  return std::string(cleaned.text(), cleaned.size());
}

namespace {

// Where "name(sub)" as set reads it has its "(" and the ")" that ends the
// subscript (the first after "("); false with no such subscript.
bool find_set_subscript(const char *name, const char **open, const char **close) {
  *open = strchr(name, '(');
  if (!*open) return false;
  *close = strchr(*open + 1, ')');
  return *close && *close != *open + 1;
}

}  // namespace

// "name(sub)" as set reads it: the subscript runs to the first ")" after "(".
// False with no such subscript.
bool vexaSplitSetElement(const char *name, std::string &array, std::string &subscript) {
  const char *open, *close;
  if (!find_set_subscript(name, &open, &close)) return false;
  array.assign(name, (size_t)(open - name));
  vexaShortText<64> cleaned;
  vexaCleanSubscriptInto(open + 1, (size_t)(close - open - 1), cleaned);
  subscript.assign(cleaned.text(), cleaned.size());
  return true;
}

int vexaReportNotHandled(vexaInterp *interp, const char *name, const vexaVar *var) {
  const char *kind = var->is_constant ? "const" : var_type_name(var->type);
  return vexaReportErrorAt(interp, "%s: Variable '%s', object type '%s' not handled", "set", name, kind);
}

namespace {

int report_unexpected(vexaInterp *interp) { return vexaReportErrorAt(interp, "%s: Unexpected error", "set"); }

int set_core_element(vexaInterp *interp, const char *name, const char *value, int16_t complain) {
  const char *open, *close;
  if (!find_set_subscript(name, &open, &close)) {
    return complain ? vexaReportErrorAt(interp, "%s: Syntax error '%s'", "set", name) : VEXA_ERROR;
  }
  vexaShortText<64> array, subscript;
  array.append(name, (size_t)(open - name));
  vexaCleanSubscriptInto(open + 1, (size_t)(close - open - 1), subscript);
  const char *array_name = array.text();
  vexaVar *existing = vexaGetVar(interp, array_name, -1);
  if (existing && existing->type != VAR_ARRAY && existing->type != VAR_AUTO) {
    return complain ? vexaReportErrorAt(interp, "%s: Variable '%s' can't store an array", "set", array_name)
                    : VEXA_ERROR;
  }
  if (value) {
    // A value that is the result already stays the result (the store leaves it).
    bool is_result = value == interp->result && vexaMirrorShownBy != interp;
    // The record vexaGetVar found is the one vexaFindVar finds (a link whose
    // target was removed reads as missing: then it is looked up again).
    int status = existing ? vexaArraySetIn(interp, existing, array_name, subscript.text(), value, 0, 0, 0)
                          : vexaArraySet(interp, array_name, subscript.text(), value, 0, 0, 0);
    if (status != VEXA_OK || !is_result) vexaSetResult(interp, status == VEXA_OK ? value : "", 0);
    return status;
  }
  char *element = nullptr;
  if (vexaArrayGet(interp, array_name, subscript.text(), &element, 0)) {
    vexaSetResult(interp, element, 0);
    return VEXA_OK;
  }
  return complain ? vexaReportErrorAt(interp, "%s: No such array element %s(%s)", "set", array_name,
                                      subscript.text())
                  : VEXA_ERROR;
}

int set_core_read(vexaInterp *interp, const char *name, int16_t complain) {
  vexaVar *var = vexaGetVar(interp, name, -1);
  if (var) {
    // A struct reads as its marker; pointers and the typed stores read as nothing.
    bool as_text = (var->type == VAR_AUTO && !var->is_pointer) || var->type == VAR_FIELD ||
                   var->type == VAR_DICTIONARY;
    if (!as_text) {
      vexaSetResult(interp, var->type == VAR_STRUCT ? "<struct>" : "", 0);
      return VEXA_OK;
    }
    char *text = nullptr;
    const char *view = nullptr;
    int status = vexaReadVarText(interp, var, name, &text, &view);
    if (status == VEXA_OK) vexaSetResult(interp, text ? text : view, 0);
    free(text);
    return status;
  }
  int status = complain ? vexaReportErrorAt(interp, "%s: Variable '%s' not found", "set", name) : VEXA_ERROR;
  vexaSetResult(interp, "", 0);
  return status;
}

int set_core_write(vexaInterp *interp, const char *name, const char *value, int16_t complain) {
  vexaVar *var = vexaFindVar(interp, name);
  // A plain text variable needs no readying (the store marks it changed), and
  // its block's size, known until then, lets the store reuse the block.
  if (var && (var->parent || var->type != VAR_AUTO)) vexaPrepareWrite(var);
  if (!var) {
    if (set_var(interp, name, value, nullptr) != 0) {
      return complain ? report_unexpected(interp) : VEXA_ERROR;
    }
    vexaSetResult(interp, value, 0);
    return VEXA_OK;
  }
  if (var->parent && var->subscript && !var->is_constant) {
    // An alias of one element: the element changes, the result stays.
    return vexaStoreValue(var, value) ? VEXA_ERROR : VEXA_OK;
  }
  if (var->type == VAR_DICTIONARY) vexaSetVarTable(vexaVarTarget(var), nullptr, VAR_AUTO);
  if (var->type == VAR_AUTO && !var->is_pointer && !var->is_constant) return vexaSetTextVar(interp, var, value);
  int status = complain ? vexaReportNotHandled(interp, name, var) : VEXA_ERROR;
  vexaSetResult(interp, "", 0);
  return status;
}

}  // namespace

int vexaSetTextVar(vexaInterp *interp, vexaVar *var, const char *value) {
  // A value that is the result already (a bracketed command's) stays the result.
  bool is_result = value == interp->result && vexaMirrorShownBy != interp;
  if (vexaStoreValue(var, value)) return VEXA_ERROR;
  if (is_result) return VEXA_OK;
  // A stamped value's length is known (an empty one measures nothing).
  bool measured = var->value_stamp && !var->parent;
  vexaSetResult(interp, measured ? var->val : value, measured ? (int32_t)var->val_len : 0);
  return VEXA_OK;
}

int vexaSetCore(vexaInterp *interp, const char *name, const char *value, int16_t complain) {
  if (!interp) return VEXA_ERROR;
  if (!name) {
    return complain ? report_unexpected(interp) : VEXA_ERROR;
  }
  // A value that is the result text itself must outlive the result's
  // replacement, except by an element, which is stored before the result changes.
  bool element = strchr(name, '(') != nullptr;
  std::string kept;
  if (value && interp->result && value >= interp->result && value <= interp->result + interp->result_len &&
      (!element || vexaMirrorShownBy == interp)) {
    kept = value;
    value = kept.c_str();
  }
  if (element) return set_core_element(interp, name, value, complain);
  if (!value) return set_core_read(interp, name, complain);
  return set_core_write(interp, name, value, complain);
}

bool vexaCountPlain(vexaInterp *interp, vexaVar *var, const char *name, int64_t step, bool down, int *status) {
  int64_t value;
  if (var->type == VAR_FIELD) return false;
  for (const vexaVar *link = var; link; link = link->parent)
    if (link->is_constant) return false;
  if (var->parent ? !read_plain_int64(var->val ? var->val : "", &value) : !vexaPlainIntOf(var, &value)) return false;
  uint64_t bits = static_cast<uint64_t>(value);
  bits = down ? bits - static_cast<uint64_t>(step) : bits + static_cast<uint64_t>(step);
  char text[24];
  char *end = std::to_chars(text, text + sizeof text - 1, static_cast<int64_t>(bits)).ptr;
  *end = 0;
  // The record found is the one set_var would write; a plain one is written directly.
  if (!var->parent && var->type == VAR_AUTO) {
    *status = vexaStoreValue(var, text) ? VEXA_ERROR : VEXA_OK;
    if (*status == VEXA_OK && var->value_stamp) vexaRememberInt(var, static_cast<int64_t>(bits));
  } else {
    *status = set_var(interp, name, text, nullptr);
  }
  if (*status == VEXA_OK) vexaSetResult(interp, text, static_cast<int32_t>(end - text));
  return true;
}
