// The built-in vocabulary: every registered word is a known built-in and finds
// its own handler; the words that share a handler; the listings show them in
// byte order; a second registration keeps the first; case matters.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/interp_fixture.h"

namespace {

// Checks an opened interpreter's command table against two tables written out by hand: the flat
// word list and the groups of words that share a handler. The list serves twice, as a set for
// membership and count and, in its written order, as the text the listings must print, so a new
// word has to go in at its byte position. Adding a command therefore touches the list, the 433 in
// two tests, and either an alias group or the count of 346 handlers. Each interpreter test works
// on its own fixture object, so a registration tried in one does not reach another.
const char *const kBuiltinWords[] = {
    "!", "!=", "%", "&", "&&", "&=", "*", "**", "*=", "+", "++", "+++", "+=", "-", "--", "-=", "->", ".", "/",
    "/=", "<", "<<", "<=", "<=>", "=", "==", "=>", "=>>", ">", ">=", ">>", "?", "@", "@>", "K", "^", "^=",
    "addressof", "addressofb", "addslash", "after", "alias", "all", "any", "append", "apply", "args", "arity",
    "array", "array_set", "array_to_list", "array_to_string", "asc", "assert", "atof", "autoexec", "base64",
    "baseconv", "beep", "binary", "bintoint", "bit", "bool", "box", "break", "calc", "call", "catch", "cd",
    "ceil", "chain", "char", "charcount", "chartok", "chdir", "checkheap", "chomp", "chr", "clear",
    "clearprocs", "cli", "clipboard", "clock", "close", "clreol", "cls", "cmdcount", "cmp", "comma",
    "commands", "concat", "console", "const", "content", "continue", "convbase", "copyfile",
    "ctime_to_double", "cvn", "date", "date_to_ctime", "dateserial", "day_of_week", "debug", "decr",
    "decrypt", "defined", "dict", "die", "dim", "diskfree", "diskstat", "disktype", "do", "doevents",
    "double", "double_to_ctime", "dummy", "dump", "dumpmem", "echo", "elevate", "encrypt", "enum", "eof",
    "eq", "eqi", "eqn", "error", "escape", "eval", "exec", "exit", "expand", "explain", "expr", "extract",
    "false", "fib", "file", "filesize", "filter", "find", "float", "floop", "flush", "fmod", "for", "foreach",
    "format", "fpart", "fraction", "free", "fromhex", "ftoa", "funct", "functions", "ge", "gei",
    "get_fileopen", "get_filesave", "get_folder", "get_win_error", "getcwd", "getenv", "getkey", "gets",
    "getsid", "glob", "global", "gosub", "goto", "goto_block", "gotoxy", "gt", "gti", "halt", "help",
    "hextoint", "hostname", "http", "if", "in", "incr", "index", "info", "inkey", "input", "input_csv",
    "inputbox", "inrange", "inspect", "instr", "int", "integral", "interp", "inttobin", "inttohex",
    "inttooct", "ip_to_long", "is_active", "is_admin", "is_alnum", "is_alpha", "is_array", "is_command",
    "is_const", "is_date", "is_digit", "is_dir", "is_dst", "is_elevated", "is_empty", "is_file",
    "is_leapyear", "is_list", "is_lower", "is_mod", "is_null", "is_numeric", "is_pointer", "is_proc",
    "is_punct", "is_set", "is_space", "is_static", "is_upper", "is_xdigit", "iso_to_double", "item", "join",
    "lappend", "lassign", "lastchar", "lcount", "le", "left", "lei", "len", "let", "level", "lib", "lindex",
    "link_to_path", "list", "list_to_array", "llength", "lmap", "load", "logo", "long", "long_to_ip", "loop",
    "lpeek", "lpop", "lpush", "lrand", "lrange", "lremove", "lreplace", "lreverse", "ls", "lsearch", "lset",
    "lsort", "lt", "ltail", "lti", "makestr", "malloc", "map", "match", "max", "md", "md5", "md5_file",
    "mean", "median", "mem_used", "memcpy", "memset", "mid", "mids", "min", "mkdir", "mkdirs", "mkn",
    "mktemp", "mode", "movefile", "msgbox", "ne", "nei", "nen", "new", "newline", "ni", "normal_path", "now",
    "octtoint", "ofaddress", "ofaddressb", "on", "open", "option", "pause", "pid", "pipe", "play_wav",
    "precision", "printf", "proc", "procs", "prompt", "puts", "pwd", "randomstr", "range", "read", "readfile",
    "ren", "rename", "replacechar", "result", "resume", "return", "rewind", "right", "rinstr", "rmdir", "rnd",
    "rnd64", "rndseq", "round", "run", "sbool", "sc", "scan", "screen", "set", "setat", "setb", "setc",
    "setenv", "setl", "setr", "setresult", "shell", "short", "signed", "sizeof", "sleep", "slice", "source",
    "spawn", "split", "srand", "stack", "static", "stop", "stop_wav", "store", "strchr", "string",
    "string_to_array", "stripto", "striptor", "strptr", "strsplit", "strstr", "strstrr", "strto", "strtok",
    "strtor", "struct", "sub", "subst", "swap", "switch", "sysfree", "tab", "tell", "textcolor", "ticks",
    "tid", "time", "timer", "tohex", "tolower", "toupper", "trace", "trim", "trimprefix", "trimsuffix",
    "true", "trunc", "try", "type", "uchar", "uint", "ulong", "undef", "unescape", "unlink", "unset",
    "unsigned", "unwrap", "uplevel", "upvar", "urldecode", "urlencode", "username", "ushort", "util",
    "variable", "varname", "vars", "vfract", "vwait", "waitkey", "walk", "watch", "wchar_length",
    "wchar_to_string", "while", "wide", "win_error", "wrap", "writefile", "|", "|=", "||", "~",
};

// The words registered against one handler; every other word has a handler of its own.
const std::vector<std::set<std::string>> kSharedHandlers = {
    {"!", "~"},
    {"!=", "<", "<=", "==", ">", ">="},
    {"%", "&", "&&", "*", "**", "+", "-", "/", "<<", ">>", "^", "|", "||"},
    {"&=", "*=", "+=", "-=", "/=", "^=", "|="},
    {"++", "--", "decr", "incr"},
    {"=", "set", "variable"},
    {"@", "exec"},
    {"addressofb", "strptr"},
    {"bool", "false", "sbool", "true"},
    {"break", "continue"},
    {"cd", "chdir"},
    {"char", "double", "float", "int", "long", "short", "signed", "uchar", "uint", "ulong", "unsigned", "ushort",
     "wide"},
    {"cvn", "mkn"},
    {"eq", "eqi", "eqn", "ge", "gei", "gt", "gti", "le", "lei", "lt", "lti", "ne", "nei", "nen"},
    {"fraction", "integral"},
    {"free", "malloc", "memcpy", "memset"},
    {"get_fileopen", "get_filesave"},
    {"getcwd", "pwd"},
    {"halt", "resume"},
    {"in", "ni"},
    {"is_alnum", "is_alpha", "is_digit", "is_lower", "is_punct", "is_space", "is_upper", "is_xdigit"},
    {"lpeek", "lpop", "lpush", "ltail"},
    {"max", "min"},
    {"md", "mkdir"},
    {"pid", "tid"},
    {"rinstr", "strstr", "strstrr"},
    {"stripto", "striptor"},
    {"strto", "strtor"},
};

// Its address is all that matters: it has to differ from the handler of set, so that a replacement
// would show in the comparison. No test evaluates it.
int dummy_handler(vexaInterp *, int32_t, char **, void *) { return 0; }

// GoogleTest builds a new fixture object per test, so interp is opened before each body and closed
// after it, even when an assertion ends the body early.
struct RegistrationFixture : ::testing::Test, InterpFixture {
  void SetUp() override { open(); }
  void TearDown() override { close(); }
};

// The set collapses repeated words, so this pins the number of distinct ones. A word entered twice
// would still count once here; it shows up in the listing test, which joins the array as it
// stands.
TEST(BuiltinVocabulary, HasFourHundredThirtyThreeDistinctWords) {
  std::set<std::string> words(std::begin(kBuiltinWords), std::end(kBuiltinWords));
  EXPECT_EQ(words.size(), 433u);
}

// Goes from the table to the list: a command registered without being added to the list fails here
// by name. The opposite direction is the next test.
TEST_F(RegistrationFixture, EveryRegisteredWordIsABuiltinAndFindsItsHandler) {
  std::set<std::string> known(std::begin(kBuiltinWords), std::end(kBuiltinWords));
  // Without this an empty table would skip the loop and pass.
  ASSERT_GT(interp.cmd_count, 0);
  for (int32_t k = 0; k < interp.cmd_count; ++k) {
    const vexaCmd &cmd = interp.cmd_table[k];
    EXPECT_TRUE(known.count(cmd.name)) << cmd.name << " is not a built-in word";
    // Looking the name up again must lead to the same handler as the table entry, which would fail
    // if two entries had one name and different handlers. The handlers are compared, not the
    // entries' addresses.
    vexaCmd *found = vexaGetCommand(&interp, cmd.name);
    // Has to be an ASSERT, because the next line dereferences found.
    ASSERT_NE(found, nullptr) << cmd.name;
    EXPECT_EQ(found->handler, cmd.handler) << cmd.name;
    EXPECT_NE(cmd.handler, nullptr) << cmd.name;
    // Built-ins carry no private data and are not marked as procedures; an entry with either was
    // not registered the way these words are.
    EXPECT_EQ(cmd.privdata, nullptr) << cmd.name;
    EXPECT_EQ(cmd.is_proc, 0) << cmd.name;
  }
}

// Goes from the list to the table. With 433 distinct words all found and exactly 433 entries,
// there is no room for an extra or a doubly registered command.
TEST_F(RegistrationFixture, EveryBuiltinWordIsRegistered) {
  EXPECT_EQ(interp.cmd_count, 433);
  for (const char *word : kBuiltinWords) EXPECT_NE(vexaGetCommand(&interp, word), nullptr) << word;
}

// Turns the table round, from handler to the names registered with it, and compares the groups as
// sets of sets, so neither the table's order nor the order of the groups matters.
TEST_F(RegistrationFixture, WordsShareAHandlerExactlyWhereTheyAreAliases) {
  std::map<vexaCmdFunc, std::set<std::string>> by_handler;
  for (int32_t k = 0; k < interp.cmd_count; ++k) by_handler[interp.cmd_table[k].handler].insert(interp.cmd_table[k].name);
  std::set<std::set<std::string>> shared;
  // Handlers with a single word are left out, since the expected table lists just the groups of
  // two or more.
  for (const auto &[handler, words] : by_handler)
    if (words.size() > 1) shared.insert(words);
  // Equality works both ways: an alias that got a handler of its own and two words that came to
  // share one by mistake both fail.
  EXPECT_EQ(shared, std::set<std::set<std::string>>(kSharedHandlers.begin(), kSharedHandlers.end()));
  // The 28 groups hold 115 words, which leaves 433 - 115 = 318 words with a handler of their own,
  // and 318 + 28 = 346. A new alias leaves this number alone; a new handler raises it by one.
  EXPECT_EQ(by_handler.size(), 346u);
}

// Byte order puts K before ^ and all lower-case words, and the underscore before the letters, so
// get_win_error comes ahead of getcwd, and | and ~ come last. Sorting by locale or without regard
// to case would break the comparison.
TEST_F(RegistrationFixture, ListingsShowEveryBuiltinInByteOrder) {
  std::string expected;
  // The blank goes before each word but the first, so the expected text has none at its end.
  for (const char *word : kBuiltinWords) expected += (expected.empty() ? "" : " ") + std::string(word);
  // Both spellings must give the very same text, not merely the same words.
  for (const char *script : {"info commands", "commands"}) {
    ASSERT_EQ(eval(script), VEXA_OK) << script;
    EXPECT_EQ(result(), expected) << script;
  }
}

TEST_F(RegistrationFixture, SecondRegistrationOfABuiltinKeepsTheFirstHandler) {
  vexaCmdFunc first = vexaGetCommand(&interp, "set")->handler;
  // The refusal is reported by the return code, and the next line shows that the entry was left as
  // it was. Checking the code alone would miss a handler swapped before the duplicate was noticed.
  EXPECT_EQ(vexaRegisterCommand(&interp, "set", dummy_handler, nullptr, 0), VEXA_DEFINED);
  EXPECT_EQ(vexaGetCommand(&interp, "set")->handler, first);
  // The lookup does not fold case, so Set stays unknown although set is registered.
  EXPECT_EQ(vexaGetCommand(&interp, "Set"), nullptr);
}

}  // namespace
