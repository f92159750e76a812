// Registration of every built-in command word against its handler. One table,
// grouped by the area that owns the handlers; the operator groups are loops.
#include "commands/language/control_flow.h"
#include "commands/language/format.h"
#include "commands/language/jumps.h"
#include "commands/system/options.h"
#include "interp/arrays.h"
#include "interp/operators.h"
#include "interp/plugin_loader.h"
#include "interp/procedures.h"
#include "interp/subst.h"
#include "interp/variable_commands.h"
#include "interp/vexa.h"

namespace {

struct Builtin {
  const char *word;
  vexaCmdFunc handler;
};

struct OperatorGroup {
  const char *const *words;
  const int32_t &count;
  vexaCmdFunc handler;
};

const OperatorGroup operator_groups[] = {
    {vexaMathWords, vexaMathWordCount, vexaCommandMath},
    {vexaCompareWords, vexaCompareWordCount, vexaCommandCompare},
    {vexaCombiMathWords, vexaCombiMathWordCount, vexaCommandCombiMath},
    {vexaStringCompareWords, vexaStringCompareWordCount, vexaCommandStringCompare},
};

const Builtin builtins[] = {
    // Symbol commands.
    {"?", vexaCommandTernary},
    {"~", vexaCommandNot},
    {"!", vexaCommandNot},
    {"=", vexaCommandSet},

    // Variable commands.
    {"inspect", vexaCommandInspect},
    {"set", vexaCommandSet},
    {"setresult", vexaCommandSetResult},
    {"unset", vexaCommandUnset},
    {"uplevel", vexaCommandUplevel},
    {"upvar", vexaCommandUpvar},
    {"variable", vexaCommandSet},

    // Array elements.
    {"array_set", vexaCommandArraySet},
    {"dim", vexaCommandDim},

    // Substitution and list counting.
    {"lcount", vexaCommandLcount},
    {"unwrap", vexaCommandUnwrap},

    // Procedures and command management.
    {"alias", vexaCommandAlias},
    {"call", vexaCommandCall},
    {"clearprocs", vexaCommandClearprocs},
    {"gosub", vexaCommandGosub},
    {"is_active", vexaCommandIsActive},
    {"level", vexaCommandLevel},
    {"proc", vexaCommandProc},
    {"rename", vexaCommandRename},
    {"return", vexaCommandReturn},
    {"sub", vexaCommandSub},
    {"undef", vexaCommandUndef},

    // Plug-in loader.
    {"lib", vexaCommandLib},

    // Conditionals, loops and jumps.
    {"break", vexaCommandBreak},
    {"continue", vexaCommandBreak},
    {"do", vexaCommandDo},
    {"floop", vexaCommandFLoop},
    {"for", vexaCommandFor},
    {"foreach", vexaCommandForeach},
    {"goto", vexaCommandGoto},
    {"goto_block", vexaCommandGotoBlock},
    {"if", vexaCommandIf},
    {"loop", vexaCommandLoop},
    {"on", vexaCommandOn},
    {"switch", vexaCommandSwitch},
    {"while", vexaCommandWhile},

    // Option settings.
    {"autoexec", vexaCommandAutoexec},
    {"debug", vexaCommandDebug},
    {"escape", vexaCommandEscape},
    {"option", vexaCommandOption},
    {"unescape", vexaCommandUnescape},

    // Number commands.
    // Number conversions.
    // List text and access.
    // List transforms.
    // Structs, pointers and raw memory.
    // Format, printf and scan.
    {"format", vexaCommandFormat},
    {"printf", vexaCommandPrintf},
    {"scan", vexaCommandScan},
    // Variable commands and static variables.
    // Script commands and child interpreters.
    // Expressions, math functions and calc.
    // Clock and timers.
    // Console commands.
    // Streams and text output.
    // Interactive shell and CLI commands.
    // Error trapping, script combinators and ending.
};

}  // namespace

void vexaRegisterCoreCommands(vexaInterp *interp, int16_t flag) {
  (void)flag;  // "exit" is registered only for flag 0, once it exists
  for (const OperatorGroup &group : operator_groups)
    for (int32_t k = 0; k < group.count; ++k) vexaRegisterCommand(interp, group.words[k], group.handler, nullptr, 0);
  for (const Builtin &b : builtins) vexaRegisterCommand(interp, b.word, b.handler, nullptr, 0);
}
