// The one rule for reading a variable as text, over the hooks the registration
// table fills.
#include "interp/hooks.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// A new heap copy of text; throws std::bad_alloc as the evaluator's copies do.
char *heap_copy(const char *text) {
  char *copy = strdup(text ? text : "");
  if (!copy) throw std::bad_alloc();
  return copy;
}

// A struct member's text, as "-> item name" reads it.
int read_member(vexaInterp *interp, vexaVar *var, const char *name, char **out) {
  if (!vexa_hooks.read_member) {
    *out = heap_copy(var->val);
    return VEXA_OK;
  }
  const char *view = nullptr;
  int status = vexa_hooks.read_member(interp, name, &view);
  if (status != VEXA_OK) return status;
  *out = heap_copy(view);
  return VEXA_OK;
}

}  // namespace

int vexaReadVarTextSlowly(vexaInterp *interp, vexaVar *var, const char *name, char **out, const char **view) {
  if (var->type == VAR_FIELD) return read_member(interp, var, name, out);
  if (var->type == VAR_DICTIONARY && vexa_hooks.dict_to_list) {
    char *list = vexa_hooks.dict_to_list(interp, var);
    *out = list ? list : heap_copy("");
    return VEXA_OK;
  }
  if (view) {
    *view = var->val ? var->val : "";
    return VEXA_OK;
  }
  *out = heap_copy(var->val);
  return VEXA_OK;
}
