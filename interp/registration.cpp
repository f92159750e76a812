// Registration of every built-in command word against its handler. One table,
// grouped by the area that owns the handlers; the operator groups are loops.
#include "commands/language/array_commands.h"
#include "commands/language/binary_data.h"
#include "commands/language/control_flow.h"
#include "commands/language/dictionaries.h"
#include "commands/language/expression_commands.h"
#include "commands/language/error_trapping.h"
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
#include "commands/system/clock.h"
#include "commands/system/console_commands.h"
#include "commands/system/date_commands.h"
#include "commands/system/debugging_aids.h"
#include "commands/system/dialog_and_sound_commands.h"
#include "commands/system/file_command.h"
#include "commands/system/files_and_directories.h"
#include "commands/system/help_viewer.h"
#include "commands/system/http_client.h"
#include "commands/system/info_command.h"
#include "commands/system/options.h"
#include "commands/system/plugin_loader.h"
#include "commands/system/processes.h"
#include "commands/system/shell.h"
#include "commands/system/streams.h"
#include "commands/system/system_queries.h"
#include "interp/arrays.h"
#include "interp/calc.h"
#include "interp/expression.h"
#include "interp/hooks.h"
#include "interp/math_functions.h"
#include "interp/procedures.h"
#include "interp/subst.h"
#include "interp/vexa.h"

namespace {

// The list readers that neither change their words nor run scripts.
bool lends_value_to(vexaCmdFunc handler) {
  return handler == vexaCommandLIndex || handler == vexaCommandLLength || handler == vexaCommandLRange;
}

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
    .read_member = vexaCommandStructItem,
    .dict_to_list = vexaDictToList,
    .struct_member = resolveStructMember,
    .list_vars = vexaCommandVars,
    .unset_variable = vexaCommandUnset,
    .write_log = vexaTraceLogWrite,
    .run_shell = vexaRunShell,
    .lends_value_to = lends_value_to,
    .release_shared_tables = release_shared_tables,
};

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

    // Array commands.
    {"array", vexaCommandArray},
    {"array_to_list", vexaCommandArrayToList},
    {"array_to_string", vexaCommandArrayToString},
    {"is_array", vexaCommandIsArray},
    {"list_to_array", vexaCommandListToArray},
    {"string_to_array", vexaCommandStringToArray},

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
    {"++", vexaCommandIncr},
    {"+++", vexaCommandIncrFast},
    {"--", vexaCommandIncr},
    {"all", vexaCommandAll},
    {"any", vexaCommandAny},
    {"atof", vexaCommandAtof},
    {"ceil", vexaCommandCeil},
    {"decr", vexaCommandIncr},
    {"ftoa", vexaCommandFtoa},
    {"incr", vexaCommandIncr},
    {"inrange", vexaCommandInRange},
    {"max", vexaCommandMinMax},
    {"mean", vexaCommandMean},
    {"median", vexaCommandMedian},
    {"min", vexaCommandMinMax},
    {"mode", vexaCommandMode},
    {"precision", vexaCommandPrecision},
    // Number conversions.
    {"asc", vexaCommandAsc},
    {"baseconv", vexaCommandBaseConv},
    {"bintoint", vexaCommandBinToInt},
    {"bit", vexaCommandBit},
    {"bool", vexaCommandBool},
    {"char", vexaCommandCType},
    {"chr", vexaCommandChr},
    {"comma", vexaCommandComma},
    {"convbase", vexaCommandConvBase},
    {"ctime_to_double", vexaCommandCtimeToDouble},
    {"cvn", vexaCommandCvnMkn},
    {"double", vexaCommandCType},
    {"double_to_ctime", vexaCommandDoubleToCtime},
    {"enum", vexaCommandEnum},
    {"false", vexaCommandBool},
    {"fib", vexaCommandFib},
    {"float", vexaCommandCType},
    {"fmod", vexaCommandFMod},
    {"fpart", vexaCommandFPart},
    {"fraction", vexaCommandFraction},
    {"fromhex", vexaCommandFromHex},
    {"hextoint", vexaCommandHexToInt},
    {"int", vexaCommandCType},
    {"integral", vexaCommandFraction},
    {"inttobin", vexaCommandIntToBin},
    {"inttohex", vexaCommandIntToHex},
    {"inttooct", vexaCommandIntToOct},
    {"ip_to_long", vexaCommandIpToLong},
    {"iso_to_double", vexaCommandIsoToDouble},
    {"long", vexaCommandCType},
    {"long_to_ip", vexaCommandLongToIp},
    {"mkn", vexaCommandCvnMkn},
    {"octtoint", vexaCommandOctToInt},
    {"rnd", vexaCommandRnd},
    {"rnd64", vexaCommandRnd64},
    {"rndseq", vexaCommandRndSeq},
    {"round", vexaCommandRound},
    {"sbool", vexaCommandBool},
    {"short", vexaCommandCType},
    {"signed", vexaCommandCType},
    {"srand", vexaCommandSrand},
    {"tohex", vexaCommandToHex},
    {"true", vexaCommandBool},
    {"trunc", vexaCommandTrunc},
    {"uchar", vexaCommandCType},
    {"uint", vexaCommandCType},
    {"ulong", vexaCommandCType},
    {"unsigned", vexaCommandCType},
    {"ushort", vexaCommandCType},
    {"vfract", vexaCommandVFract},
    {"wide", vexaCommandCType},
    // List text and access.
    {"args", vexaCommandArgs},
    {"concat", vexaCommandConcat},
    {"in", vexaCommandIn},
    {"lassign", vexaCommandLAssign},
    {"lindex", vexaCommandLIndex},
    {"list", vexaCommandList},
    {"llength", vexaCommandLLength},
    {"lrange", vexaCommandLRange},
    {"lsearch", vexaCommandLSearch},
    {"lset", vexaCommandLSet},
    {"ni", vexaCommandIn},
    // List transforms.
    {"join", vexaCommandJoin},
    {"lappend", vexaCommandLAppend},
    {"lmap", vexaCommandLMap},
    {"lpeek", vexaCommandLStack},
    {"lpop", vexaCommandLStack},
    {"lpush", vexaCommandLStack},
    {"lrand", vexaCommandLRand},
    {"lremove", vexaCommandLRemove},
    {"lreplace", vexaCommandLReplace},
    {"lreverse", vexaCommandLReverse},
    {"lsort", vexaCommandLSort},
    {"ltail", vexaCommandLStack},
    {"split", vexaCommandSplit},
    // Dictionaries.
    {"dict", vexaCommandDict},
    // Stack variables and text stores.
    {"stack", vexaCommandStack},
    {"store", vexaCommandStore},
    // Structs, pointers and raw memory.
    {"->", vexaCommandStructItem},
    {"<=>", vexaCommandCompare3Way},
    {"=>", vexaCommandStructPut},
    {"=>>", vexaCommandStructDereference},
    {"@>", vexaCommandSubstEval},
    {"addressof", vexaCommandAddressOf},
    {"addressofb", vexaCommandAddressOfb},
    {"free", vexaCommandMemory},
    {"malloc", vexaCommandMemory},
    {"memcpy", vexaCommandMemory},
    {"memset", vexaCommandMemory},
    {"new", vexaCommandNew},
    {"ofaddress", vexaCommandOfAddress},
    {"ofaddressb", vexaCommandOfAddressb},
    {"setb", vexaCommandSetb},
    {"sizeof", vexaCommandSizeof},
    {"strptr", vexaCommandAddressOfb},
    {"struct", vexaCommandStruct},
    {"sysfree", vexaCommandSysFree},
    // String commands: search, cut, edit.
    {".", vexaCommandFirstChar},
    {"charcount", vexaCommandCharcount},
    {"chartok", vexaCommandChartok},
    {"chomp", vexaCommandChomp},
    {"cmp", vexaCommandCmp},
    {"content", vexaCommandContent},
    {"extract", vexaCommandExtract},
    {"index", vexaCommandIndex},
    {"instr", vexaCommandInstr},
    {"lastchar", vexaCommandLastChar},
    {"left", vexaCommandLeft},
    {"makestr", vexaCommandMakestr},
    {"map", vexaCommandMap},
    {"mid", vexaCommandMid},
    {"mids", vexaCommandMids},
    {"right", vexaCommandRight},
    {"rinstr", vexaCommandStrstr},
    {"sc", vexaCommandSc},
    {"setc", vexaCommandSetc},
    {"setl", vexaCommandSetl},
    {"setr", vexaCommandSetr},
    {"strchr", vexaCommandStrchr},
    {"stripto", vexaCommandStripto},
    {"striptor", vexaCommandStripto},
    {"strsplit", vexaCommandStrsplit},
    {"strstr", vexaCommandStrstr},
    {"strstrr", vexaCommandStrstr},
    {"strto", vexaCommandStrto},
    {"strtok", vexaCommandStrtok},
    {"strtor", vexaCommandStrto},
    {"wrap", vexaCommandWrap},
    // The string ensemble.
    {"addslash", vexaCommandAddSlash},
    {"filter", vexaCommandFilter},
    {"len", vexaCommandLen},
    {"match", vexaCommandMatch},
    {"md5", vexaCommandMd5},
    {"md5_file", vexaCommandMd5File},
    {"randomstr", vexaCommandRandomStr},
    {"range", vexaCommandRange},
    {"replacechar", vexaCommandReplaceChar},
    {"slice", vexaCommandSlice},
    {"string", vexaCommandString},
    {"tolower", vexaCommandToLower},
    {"toupper", vexaCommandToUpper},
    {"trim", vexaCommandTrim},
    {"trimprefix", vexaCommandTrimPrefix},
    {"trimsuffix", vexaCommandTrimSuffix},
    {"wchar_length", vexaCommandWcharLength},
    {"wchar_to_string", vexaCommandWcharToString},
    // Format, printf and scan.
    {"format", vexaCommandFormat},
    {"printf", vexaCommandPrintf},
    {"scan", vexaCommandScan},
    // Variable commands and static variables.
    {"append", vexaCommandAppend},
    {"chain", vexaCommandChain},
    {"clear", nemboCommandClear},
    {"const", vexaCommandConst},
    {"defined", vexaCommandDefined},
    {"global", vexaCommandGlobal},
    {"item", vexaCommandItem},
    {"let", vexaCommandLet},
    {"setat", vexaCommandSetAt},
    {"static", vexaCommandStatic},
    {"subst", vexaCommandSubst},
    {"swap", vexaCommandSwap},
    {"type", vexaCommandType},
    {"varname", vexaCommandVarName},
    {"vars", vexaCommandVars},
    {"walk", vexaCommandWalk},
    // Script commands and child interpreters.
    {"eval", vexaCommandEval},
    {"interp", vexaCommandInterp},
    {"source", vexaCommandSource},
    // Expressions, math functions and calc.
    {"arity", vexaCommandArity},
    {"calc", vexaCommandCalc},
    {"expr", vexaCommandExpr},
    {"funct", vexaCommandFunct},
    // Clock and timers.
    {"clock", vexaCommandClock},
    {"sleep", vexaCommandSleep},
    {"ticks", vexaCommandTicks},
    {"timer", vexaCommandTimer},
    // Console commands.
    {"box", vexaCommandBox},
    {"clreol", vexaCommandClreol},
    {"cls", vexaCommandCls},
    {"console", vexaCommandConsole},
    {"getkey", vexaCommandGetkey},
    {"gotoxy", vexaCommandGotoxy},
    {"inkey", vexaCommandInkey},
    {"input", vexaCommandInput},
    {"newline", vexaCommandNewline},
    {"pause", vexaCommandPause},
    {"tab", vexaCommandTab},
    {"textcolor", vexaCommandTextcolor},
    {"waitkey", vexaCommandWaitkey},
    // Streams and text output.
    {"close", vexaCommandClose},
    {"echo", vexaCommandEcho},
    {"eof", vexaCommandEof},
    {"flush", vexaCommandFlush},
    {"gets", vexaCommandGets},
    {"input_csv", vexaCommandInputCsv},
    {"open", vexaCommandOpen},
    {"puts", vexaCommandPuts},
    {"read", vexaCommandRead},
    {"rewind", vexaCommandRewind},
    {"tell", vexaCommandTell},
    // Files and directories.
    {"cd", vexaCommandChdir},
    {"chdir", vexaCommandChdir},
    {"copyfile", vexaCommandCopyFile},
    {"filesize", vexaCommandFileSize},
    {"get_fileopen", vexaCommandGetFile},
    {"get_filesave", vexaCommandGetFile},
    {"get_folder", vexaCommandGetFolder},
    {"getcwd", vexaCommandGetCwd},
    {"glob", vexaCommandGlob},
    {"link_to_path", vexaCommandLinkToPath},
    {"ls", vexaCommandLs},
    {"md", vexaCommandMkdir},
    {"mkdir", vexaCommandMkdir},
    {"mkdirs", vexaCommandMkdirs},
    {"mktemp", vexaCommandMktemp},
    {"movefile", vexaCommandMoveFile},
    {"normal_path", vexaCommandNormalPath},
    {"pwd", vexaCommandGetCwd},
    {"readfile", vexaCommandReadFile},
    {"ren", vexaCommandRen},
    {"rmdir", vexaCommandRmdir},
    {"unlink", vexaCommandUnlink},
    {"writefile", vexaCommandWriteFile},

    // The file command.
    {"file", vexaCommandFile},

    // Interactive shell and CLI commands.
    {"cli", vexaCommandCli},
    {"load", vexaCommandLoad},
    {"logo", vexaCommandLogo},
    {"prompt", vexaCommandPrompt},
    {"result", vexaCommandResult},
    {"run", vexaCommandRun},
    {"util", vexaCommandUtil},
    // Debugging aids.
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
    // Help viewer.
    {"find", vexaCommandFind},
    {"help", vexaCommandHelp},
    // Error trapping, script combinators and ending.
    {"K", vexaCommandK},
    {"after", vexaCommandAfter},
    {"apply", vexaCommandApply},
    {"catch", vexaCommandCatch},
    {"cmdcount", vexaCommandCmdCount},
    {"die", vexaCommandDie},
    {"error", vexaCommandError},
    {"expand", vexaCommandExpand},
    {"pipe", vexaCommandPipe},
    {"stop", vexaCommandStop},
    {"try", vexaCommandTry},
    {"vwait", vexaCommandVwait},
    // Introspection and predicates.
    {"commands", vexaCommandCommands},
    {"functions", vexaCommandFunctions},
    {"is_admin", vexaCommandIsAdmin},
    {"is_alnum", vexaCommandIsCharClass},
    {"is_alpha", vexaCommandIsCharClass},
    {"is_command", vexaCommandIsCommand},
    {"is_const", vexaCommandIsConst},
    {"is_digit", vexaCommandIsCharClass},
    {"is_dir", vexaCommandIsDir},
    {"is_empty", vexaCommandIsEmpty},
    {"is_file", vexaCommandIsFile},
    {"is_list", vexaCommandIsList},
    {"is_lower", vexaCommandIsCharClass},
    {"is_mod", vexaCommandIsMod},
    {"is_null", vexaCommandIsNull},
    {"is_numeric", vexaCommandIsNumeric},
    {"is_pointer", vexaCommandIsPointer},
    {"is_proc", vexaCommandIsProc},
    {"is_punct", vexaCommandIsCharClass},
    {"is_set", vexaCommandIsSet},
    {"is_space", vexaCommandIsCharClass},
    {"is_static", vexaCommandIsStatic},
    {"is_upper", vexaCommandIsCharClass},
    {"is_xdigit", vexaCommandIsCharClass},
    {"procs", vexaCommandProcs},
    // The info command.
    {"elevate", vexaCommandElevate},
    {"hostname", vexaCommandHostname},
    {"info", vexaCommandInfo},
    {"is_elevated", vexaCommandIsElevated},
    {"username", vexaCommandUsername},
    // Binary data, Base64, encrypt and decrypt.
    {"base64", vexaCommandBase64},
    {"binary", vexaCommandBinary},
    {"decrypt", vexaCommandDecrypt},
    {"encrypt", vexaCommandEncrypt},
    // Date and time commands.
    {"date", vexaCommandDate},
    {"date_to_ctime", vexaCommandDateToCtime},
    {"dateserial", vexaCommandDateSerial},
    {"day_of_week", vexaCommandDayOfWeek},
    {"is_date", vexaCommandIsDate},
    {"is_dst", vexaCommandIsDst},
    {"is_leapyear", vexaCommandIsLeapYear},
    {"now", vexaCommandNow},
    {"time", vexaCommandTime},
    // System queries.
    {"diskfree", vexaCommandDiskFree},
    {"diskstat", vexaCommandDiskStat},
    {"disktype", vexaCommandDiskType},
    {"get_win_error", vexaCommandGetWinError},
    {"getenv", vexaCommandGetEnv},
    {"getsid", vexaCommandGetSid},
    {"mem_used", vexaCommandMemUsed},
    {"pid", vexaCommandPid},
    {"screen", vexaCommandScreen},
    {"setenv", vexaCommandSetEnv},
    {"tid", vexaCommandPid},
    {"win_error", vexaCommandWinError},
    // HTTP client and URL coding.
    {"http", vexaCommandHttp},
    {"urldecode", vexaCommandUrlDecode},
    {"urlencode", vexaCommandUrlEncode},
    // External processes.
    {"@", vexaCommandExec},
    {"exec", vexaCommandExec},
    {"shell", vexaCommandShell},
    {"spawn", vexaCommandSpawn},
    // Dialogs, clipboard, message pump and sound commands.
    {"beep", vexaCommandBeep},
    {"clipboard", vexaCommandClipboard},
    {"doevents", vexaCommandDoEvents},
    {"inputbox", vexaCommandInputBox},
    {"msgbox", vexaCommandMsgBox},
    {"play_wav", vexaCommandPlayWav},
    {"stop_wav", vexaCommandStopWav},
};

}  // namespace

void vexaRegisterCoreCommands(vexaInterp *interp, int16_t flag) {
  for (const OperatorGroup &group : operator_groups)
    for (int32_t k = 0; k < group.count; ++k) vexaRegisterCommand(interp, group.words[k], group.handler, nullptr, 0);
  for (const Builtin &b : builtins) vexaRegisterCommand(interp, b.word, b.handler, nullptr, 0);
  if (flag == 0) vexaRegisterCommand(interp, "exit", vexaCommandExit, nullptr, 0);
}
