// The command table: records kept sorted by name (byte order) for binary search,
// with registration, lookup, removal by name or handler, and release.
#include <cstdlib>
#include <cstring>

#include "incw/checks.h"
#include "interp/evaluator.h"
#include "interp/vexa.h"

namespace {

inline int compare_names(const char *a, const char *b) { return strcmp(a, b); }

// Index at which a name belongs in the sorted table (first record not before it).
int32_t insertion_point(const vexaCmd *table, int32_t count, const char *name) {
  int32_t low = 0, high = count;
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    if (compare_names(table[mid].name, name) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void free_proc_record(vexaProc *proc) {
  delete proc->held_body;
  free(proc->arglist);
  free(proc->body);
  for (int32_t k = 0; k < proc->argc; ++k) {
    free(proc->args[k].name);
    free(proc->args[k].default_text);
  }
  free(proc->args);
  free(proc);
}

}  // namespace

void vexaReleaseProc(vexaProc *proc) {
  if (!proc) return;
  if (proc->active_calls > 0) {
    proc->orphaned = 1;  // the last running call releases it
    return;
  }
  VEXA_ASSERT(proc->active_calls == 0);
  free_proc_record(proc);
}

int compare_command_names(const void *a, const void *b) {
  return compare_names(static_cast<const vexaCmd *>(a)->name, static_cast<const vexaCmd *>(b)->name);
}

namespace {

// The table's block holds room for a power of two of records (at least 64), so
// registering the built-ins one by one does not copy the table each time.
int32_t table_room(int32_t count) {
  int32_t room = 64;
  while (room < count) room *= 2;
  return room;
}

// Resizes the block when the count moves into another size class; false when out of memory.
bool fit_table(vexaInterp *interp, int32_t new_count) {
  if (interp->cmd_table && table_room(new_count) == table_room(interp->cmd_count)) return true;
  auto *moved = static_cast<vexaCmd *>(realloc(interp->cmd_table, sizeof(vexaCmd) * table_room(new_count)));
  if (!moved) return false;
  interp->cmd_table = moved;
  return true;
}

}  // namespace

uint64_t vexaCommandTableChanges = 1;

namespace {

int register_command(vexaInterp *interp, const char *name, vexaCmdFunc handler, void *privdata, int16_t is_proc,
                     uint16_t traits) {
  if (!name) return VEXA_ERROR;
  if (vexaGetCommand(interp, name)) return VEXA_DEFINED;
  char *copy = strdup(name);
  if (!copy) return VEXA_ERROR;
  if (!fit_table(interp, interp->cmd_count + 1)) {
    free(copy);
    return VEXA_ERROR;
  }
  ++vexaCommandTableChanges;
  vexaCmd *grown = interp->cmd_table;
  // Inserting at the sorted place gives the order a full re-sort would give: names are unique.
  interp->cmd_sorted = 0;
  int32_t at = insertion_point(grown, interp->cmd_count, copy);
  memmove(grown + at + 1, grown + at, sizeof(vexaCmd) * (interp->cmd_count - at));
  grown[at] = vexaCmd{copy, handler, privdata, is_proc, traits};
  interp->cmd_count++;
  interp->cmd_sorted = 1;
  return VEXA_OK;
}

}  // namespace

int vexaRegisterCommand(vexaInterp *interp, const char *name, vexaCmdFunc handler, void *privdata, int16_t is_proc) {
  return register_command(interp, name, handler, privdata, is_proc, 0);
}

void vexaRegisterBuiltins(vexaInterp *interp, const vexaBuiltinTable &table) {
  for (size_t k = 0; k < table.count; ++k) {
    const vexaBuiltin &row = table.rows[k];
    register_command(interp, row.word, row.handler, nullptr, 0, row.traits);
  }
}

int32_t vexaFindCommandIndex(vexaCmd *table, int32_t count, const char *name) {
  if (!table || count <= 0 || !name) return 0;
  if (name[0] == ':' && name[1] == ':') name += 2;
  if (compare_names(table[0].name, name) == 0) return 1;
  if (compare_names(table[count - 1].name, name) == 0) return count;
  int32_t low = 0, high = count - 1;
  while (high - low > 1) {
    int32_t mid = (low + high) / 2;
    int c = compare_names(table[mid].name, name);
    if (c == 0) return mid + 1;
    if (c < 0)
      low = mid;
    else
      high = mid;
  }
  return 0;
}

vexaCmd *vexaGetCommand(vexaInterp *interp, const char *name) {
  if (!interp || !name || interp->cmd_count <= 0 || !interp->cmd_sorted) return nullptr;
  int32_t index = vexaFindCommandIndex(interp->cmd_table, interp->cmd_count, name);
  return index ? &interp->cmd_table[index - 1] : nullptr;
}

int32_t vexaCountCommandRefs(vexaInterp *interp, void *privdata) {
  int32_t refs = 0;
  for (int32_t k = 0; k < interp->cmd_count; ++k)
    if (interp->cmd_table[k].privdata == privdata) refs++;
  return refs;
}

int vexaUnregisterCommand(vexaInterp *interp, const char *name) {
  if (!interp || !name) return 0;
  int32_t at = -1;
  for (int32_t k = 0; k < interp->cmd_count; ++k) {
    if (strcmp(interp->cmd_table[k].name, name) == 0) {
      at = k;
      break;
    }
  }
  if (at < 0) return 0;
  ++vexaCommandTableChanges;
  vexaCmd &cmd = interp->cmd_table[at];
  if (cmd.is_proc && cmd.privdata && vexaCountCommandRefs(interp, cmd.privdata) == 1)
    vexaReleaseProc(static_cast<vexaProc *>(cmd.privdata));
  free(cmd.name);
  memmove(interp->cmd_table + at, interp->cmd_table + at + 1, sizeof(vexaCmd) * (interp->cmd_count - at - 1));
  if (interp->cmd_count == 1) {
    free(interp->cmd_table);
    interp->cmd_table = nullptr;
  } else {
    fit_table(interp, interp->cmd_count - 1);  // a failed shrink keeps the larger block
  }
  interp->cmd_count--;
  return 1;
}

const char *vexaFindCommandByHandler(vexaInterp *interp, vexaCmdFunc handler) {
  for (int32_t k = 0; k < interp->cmd_count; ++k)
    if (interp->cmd_table[k].handler == handler) return interp->cmd_table[k].name;
  return nullptr;
}

int vexaUnregisterByHandler(vexaInterp *interp, vexaCmdFunc handler) {
  if (!handler) return 0;
  while (const char *name = vexaFindCommandByHandler(interp, handler)) {
    char *copy = strdup(name);  // the record's name is released by the removal
    if (!copy) return 0;
    vexaUnregisterCommand(interp, copy);
    free(copy);
  }
  return 1;
}

int vexaRenameCommand(vexaInterp *interp, vexaCmd *cmd, const char *new_name) {
  char *copy = strdup(new_name);
  if (!copy) return VEXA_ERROR;
  ++vexaCommandTableChanges;
  free(cmd->name);
  cmd->name = copy;
  cmd->traits = 0;
  interp->cmd_sorted = 0;
  qsort(interp->cmd_table, (size_t)interp->cmd_count, sizeof(vexaCmd), compare_command_names);
  interp->cmd_sorted = 1;
  return VEXA_OK;
}

int vexaFreeCommands(vexaInterp *interp) {
  if (!interp) return 1;
  ++vexaCommandTableChanges;
  for (int32_t k = 0; k < interp->cmd_count; ++k) {
    vexaCmd &cmd = interp->cmd_table[k];
    if (cmd.is_proc && cmd.privdata) {
      // Release a procedure shared by aliases once: with its last record.
      bool later_share = false;
      for (int32_t j = k + 1; j < interp->cmd_count && !later_share; ++j)
        later_share = interp->cmd_table[j].privdata == cmd.privdata;
      if (!later_share) vexaReleaseProc(static_cast<vexaProc *>(cmd.privdata));
    }
    free(cmd.name);
  }
  free(interp->cmd_table);
  interp->cmd_table = nullptr;
  interp->cmd_count = 0;
  interp->cmd_sorted = 0;
  return 0;
}
