// vexaSetCore, the read and write worker behind set, the substitution routines
// and plug-ins: a scalar, an element "name(sub)" or a struct root as text.
#include "interp/set_core.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/hooks.h"
#include "interp/list_cache.h"
#include "interp/host.h"
#include "interp/variables.h"

std::string vexaCleanSubscript(std::string subscript) {
  if (!subscript.empty() && subscript.front() == '"') subscript.erase(0, 1);
  if (!subscript.empty() && subscript.back() == '"') subscript.pop_back();
  for (size_t at = subscript.find("\\ "); at != std::string::npos; at = subscript.find("\\ ", at + 1))
    subscript.erase(at, 1);
  return subscript;
}

// "name(sub)" as set reads it: the subscript runs to the first ")" after "(".
// False with no such subscript.
bool vexaSplitSetElement(const char *name, std::string &array, std::string &subscript) {
  const char *open = strchr(name, '(');
  if (!open) return false;
  const char *close = strchr(open + 1, ')');
  if (!close || close == open + 1) return false;
  array.assign(name, (size_t)(open - name));
  subscript = vexaCleanSubscript(std::string(open + 1, (size_t)(close - open - 1)));
  return true;
}

int vexaReportNotHandled(vexaInterp *interp, const char *name, const vexaVar *var) {
  const char *kind = var->is_constant ? "const" : var_type_name(var->type);
  return vexaReportErrorAt(interp, "%s: Variable '%s', object type '%s' not handled", "set", name, kind);
}

namespace {

int report_unexpected(vexaInterp *interp) { return vexaReportErrorAt(interp, "%s: Unexpected error", "set"); }

int set_core_element(vexaInterp *interp, const char *name, const char *value, int16_t complain) {
  std::string array, subscript;
  if (!vexaSplitSetElement(name, array, subscript)) {
    return complain ? vexaReportErrorAt(interp, "%s: Syntax error '%s'", "set", name) : VEXA_ERROR;
  }
  vexaVar *existing = vexaGetVar(interp, array.c_str(), -1);
  if (existing && existing->type != VAR_ARRAY && existing->type != VAR_AUTO) {
    return complain ? vexaReportErrorAt(interp, "%s: Variable '%s' can't store an array", "set", array.c_str())
                    : VEXA_ERROR;
  }
  if (value) {
    int status = vexaArraySet(interp, array.c_str(), subscript.c_str(), value, 0, 0, 0);
    vexaSetResult(interp, status == VEXA_OK ? value : "", 0);
    return status;
  }
  char *element = nullptr;
  if (vexaArrayGet(interp, array.c_str(), subscript.c_str(), &element, 0)) {
    vexaSetResult(interp, element, 0);
    return VEXA_OK;
  }
  return complain
             ? vexaReportErrorAt(interp, "%s: No such array element %s(%s)", "set", array.c_str(), subscript.c_str())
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
  // A value that is the result text itself must outlive the result's replacement.
  std::string kept;
  if (value && interp->result && value >= interp->result && value <= interp->result + interp->result_len) {
    kept = value;
    value = kept.c_str();
  }
  if (strchr(name, '(')) return set_core_element(interp, name, value, complain);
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
