// Registration of every built-in command word: each command area lists its own
// words and handlers, and this file lists the areas. It also fills the hooks
// through which the core calls into the command areas.
#include "commands/language/array_commands.h"
#include "commands/language/binary_data.h"
#include "commands/language/control_flow.h"
#include "commands/language/dictionaries.h"
#include "commands/language/error_trapping.h"
#include "commands/language/expression_commands.h"
#include "commands/language/format.h"
#include "commands/language/introspection.h"
#include "commands/language/jumps.h"
#include "commands/language/list_transforms.h"
#include "commands/language/lists.h"
#include "commands/language/memory_blocks.h"
#include "commands/language/number_commands.h"
#include "commands/language/number_conversions.h"
#include "commands/language/operators.h"
#include "commands/language/procedure_commands.h"
#include "commands/language/script_commands.h"
#include "commands/language/set_and_upvar.h"
#include "commands/language/stacks_and_stores.h"
#include "commands/language/string_commands.h"
#include "commands/language/string_ensemble.h"
#include "commands/language/structs.h"
#include "commands/language/variable_commands.h"
#include "commands/system/cli_commands.h"
#include "commands/system/clock_commands.h"
#include "commands/system/console_commands.h"
#include "commands/system/date_commands.h"
#include "commands/system/debugging_aids.h"
#include "commands/system/dialog_and_sound_commands.h"
#include "commands/system/file_command.h"
#include "commands/system/files_and_directories.h"
#include "commands/system/help_viewer.h"
#include "commands/system/http_client.h"
#include "commands/system/info_command.h"
#include "commands/system/option_commands.h"
#include "commands/system/plugin_loader.h"
#include "commands/system/processes.h"
#include "commands/system/shell.h"
#include "commands/system/streams.h"
#include "commands/system/system_query_commands.h"
#include "interp/hooks.h"
#include "interp/vexa.h"

namespace {

// Takes no interpreter because what it frees belongs to the whole process: the text stores, open
// streams, memory blocks and plug-in list are shared by every interpreter. Running it while
// another interpreter still works would pull these from under that one too, so it belongs at
// process exit and not in the teardown of a single child. The core reaches it only through the
// release_shared_tables entry of vexa_hooks, since the function itself is local to this file. A
// command area that gains a process-wide table of its own needs its release call added here.
void release_shared_tables() {
  vexaReleaseStores();
  vexaCloseAllStreams();
  vexaMemReleaseAll();
  vexaReleasePluginList();
}

}  // namespace

// The calls the core makes into the command areas.
const vexaHooks vexa_hooks = {
    .run_missing_command = vexaCommandExec,
    .show_help = vexaCommandHelp,
    .read_member = vexaReadMemberView,
    .dict_to_list = vexaDictToList,
    .struct_member = resolveStructMember,
    .list_vars = vexaCommandVars,
    .unset_variable = vexaCommandUnset,
    .write_log = vexaTraceLogWrite,
    .run_shell = vexaRunShell,
    .release_shared_tables = release_shared_tables,
    .drop_caches = vexaDropMemberCache,
};

namespace {

// Every command area's table, in the order the areas register. No word is listed
// twice, so the order decides nothing the listings show.
const vexaBuiltinTable *const command_areas[] = {
    &vexaOperatorCommands,
    &vexaControlFlowCommands,
    &vexaSetAndUpvarCommands,
    &vexaArrayCommands,
    &vexaListCommands,
    &vexaProcedureCommands,
    &vexaPluginLoaderCommands,
    &vexaJumpCommands,
    &vexaOptionCommands,
    &vexaNumberCommands,
    &vexaNumberConversionCommands,
    &vexaListTransformCommands,
    &vexaDictionaryCommands,
    &vexaStackAndStoreCommands,
    &vexaStructCommands,
    &vexaStringCommands,
    &vexaStringEnsembleCommands,
    &vexaFormatCommands,
    &vexaVariableCommands,
    &vexaScriptCommands,
    &vexaExpressionCommands,
    &vexaClockCommands,
    &vexaConsoleCommands,
    &vexaStreamCommands,
    &vexaFileAndDirectoryCommands,
    &vexaFileCommands,
    &vexaShellCommands,
    &vexaCliCommands,
    &vexaDebuggingCommands,
    &vexaHelpCommands,
    &vexaErrorTrappingCommands,
    &vexaIntrospectionCommands,
    &vexaInfoCommands,
    &vexaBinaryDataCommands,
    &vexaDateCommands,
    &vexaSystemQueryCommands,
    &vexaHttpCommands,
    &vexaProcessCommands,
    &vexaDialogAndSoundCommands,
};

}  // namespace

// Fills one interpreter with the built-in words by walking command_areas from first to last and
// handing each area's table to vexaRegisterBuiltins, then decides about "exit" separately. A new
// area becomes reachable through this function once its table's address stands in command_areas;
// including its header is not enough.
void vexaRegisterCoreCommands(vexaInterp *interp, int16_t flag) {
  // Each entry is dereferenced without a check, so command_areas must hold no null pointer.
  for (const vexaBuiltinTable *table : command_areas) vexaRegisterBuiltins(interp, *table);
  // "exit" is registered here and not through an area's table because it depends on the caller:
  // flag 0 adds it after the areas' words, while any other value, 1 or -1 alike, skips this
  // registration.
  if (flag == 0) vexaRegisterCommand(interp, "exit", vexaCommandExit, nullptr, 0);
}
