// vexa_win.so as a host sees it, loaded with dlopen under a fake host: exactly the
// protocol's exports, its lists and texts, the hand-over answer, the host-link
// check, which common routines it calls, and a fresh start after a reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/library.h"
#include "platform/process.h"
#include "plugin/plugin_protocol.h"

namespace {

// A full path keeps the test independent of the current folder and of the system's library search.
std::string plugin_path() {
  return (std::filesystem::path(platform_module_path()).parent_path() / "vexa_win.so").string();
}

// The fake host: routine 7 knows every command but the missing ones, routine 10
// records the result, and every other routine records that it was called.
struct FakeHost {
  // The routines are plain function pointers with no room for an object, so what they record is
  // static. All tests share it, and reset() must run before each one.
  static inline std::set<std::string> missing;
  static inline std::vector<std::string> lookups;
  static inline std::string result;
  static inline std::set<int> forbidden;  // numbers of the other routines called
  // One empty record serves for every known command, because the link check is satisfied by a
  // pointer that is not null.
  static inline vexaCmd record{};

  static vexaCmd *get_command(vexaInterp *, const char *name) {
    // Noted before the answer is chosen, so a failed lookup also appears in the list.
    lookups.emplace_back(name);
    return missing.count(name) ? nullptr : &record;
  }
  static int set_result(vexaInterp *, const char *text, int32_t len) {
    // A length below 1 means the text runs to its closing zero: "1" with 0 gives "1", while
    // "abcdef" with 3 gives "abc". With a positive length the text must not be null.
    result = len < 1 ? std::string(text ? text : "") : std::string(text, static_cast<size_t>(len));
    return 0;
  }
  // The number and the signature together make a separate function for each routine, so a call can
  // be traced to its slot. The signature must match the protocol's, or hand_over() does not
  // compile.
  template <int N, typename R, typename... A>
  static R trap(A...) {
    forbidden.insert(N);
    if constexpr (!std::is_void_v<R>) return R{};
  }
  static void reset() {
    missing.clear();
    lookups.clear();
    // A marker that no plug-in answer here uses, so "result not set" can be told from "set to
    // empty".
    result = "<unset>";
    forbidden.clear();
  }
};

using H = FakeHost;

// Holds the library handle without a destructor, so close() must be called. Pointers obtained
// through get() are dead after that and have to be fetched again.
struct Plugin {
  void *handle = nullptr;
  template <typename T>
  T get(const char *name) const {
    return reinterpret_cast<T>(library_symbol(handle, name));
  }
  bool open() {
    handle = library_open(plugin_path().c_str());
    return handle != nullptr;
  }
  void close() {
    // TearDown also runs when SetUp skipped or failed to open the library, so a null handle has to
    // be accepted.
    if (handle) library_close(handle);
    handle = nullptr;
  }
  // Hands over the fake host's routines, one of them left null on request.
  int32_t hand_over(bool leave_one_null = false) {
    // Position decides the meaning: the trap numbers follow the argument order, with the two
    // working routines in places 7 and 10. The null, when asked for, goes into place 12.
    auto routines = get<vexaExportRoutinesExport>(VEXA_EXPORT_ROUTINES);
    return routines(H::trap<1, vexaVar *, vexaInterp *, const char *, int32_t>,
                    H::trap<2, int, vexaInterp *, const char *, const char *, void *>,
                    H::trap<3, char *, char **, const char *, int32_t>, H::trap<4, char *, char **>,
                    H::trap<5, vexaCallFrame *, vexaInterp *, int32_t>,
                    H::trap<6, int32_t, vexaCmd *, int32_t, const char *>, H::get_command,
                    H::trap<8, int32_t, const char *, char ***, int16_t, void *>,
                    H::trap<9, int32_t, char ***, int32_t>, H::set_result, H::trap<11, void *, size_t>,
                    leave_one_null ? nullptr : H::trap<12, void, void *>,
                    H::trap<13, int, vexaInterp *, const char *, const char *, char **, int16_t>,
                    H::trap<14, int, vexaInterp *, const char *, const char *, const char *, int16_t, int16_t, int16_t>,
                    H::trap<15, int32_t, char ***, int32_t, const char *const *, int32_t, int32_t>,
                    H::trap<16, int, vexaInterp *, const char *>,
                    H::trap<17, int, vexaInterp *, const char *, const char *, int16_t>);
  }
  // Runs "win words..." and answers its status, with what it printed.
  int win(std::vector<std::string> words, std::string *printed = nullptr) {
    // Inserted before any pointer is taken, since the insertion moves the strings.
    words.insert(words.begin(), "win");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    // Looked up on each call, because a reload may place the function at another address.
    auto handler = get<vexaCmdFunc>("nemboCommandWin");
    // A new zeroed interpreter for each call is enough: the fake routines ignore it, and the
    // counters under test live in the library.
    vexaInterp interp{};
    testing::internal::CaptureStdout();
    int status = handler(&interp, static_cast<int32_t>(argv.size()), argv.data(), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return status;
  }
};

struct PluginProtocolTest : ::testing::Test {
  Plugin plugin;
  void SetUp() override {
    if (!std::filesystem::exists(plugin_path())) GTEST_SKIP() << "vexa_win.so is not built";
    H::reset();
    ASSERT_TRUE(plugin.open()) << library_last_error();
  }
  void TearDown() override {
    // Closing comes before the check so that a routine called while the library shuts down is
    // caught too. The message is evaluated only on failure, when the set has a first element.
    plugin.close();
    EXPECT_TRUE(H::forbidden.empty()) << "the plug-in called routine " << *H::forbidden.begin();
  }
};

// Two lists are compared: nothing outside the allowed names may be exported, and the protocol's
// functions plus the win command must be. The other four commands may be absent.
TEST_F(PluginProtocolTest, ExportsExactlyTheProtocolNames) {
  const std::set<std::string> allowed = {
      "_get_dll_version", "_get_dll_date",   "_get_dll_comment", "_get_command_list", "_get_function_list",
      "_get_export_count", "_export_common_routines", "_lib_cleanup", "_pump_messages", "_flush_output",
      "nemboCommandWin", "nemboGetCSIDL", "nemboINI", "nemboCommandBellcode", "nemboCommandRGB"};
  std::string command = "nm -D --defined-only " + plugin_path();
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  std::set<std::string> exported;
  while (fgets(line, sizeof line, pipe)) {
    char type = 0;
    char name[400];
    // A line such as "0000000000001139 T name" has its address skipped and its type and name kept.
    // The width 399 leaves one byte for the closing zero; lines of another shape are passed over.
    if (sscanf(line, "%*s %c %399s", &type, name) == 2) {
      exported.insert(name);
      EXPECT_NE(type, 'u') << name << " is unique: it would survive dlclose";
    }
  }
  ASSERT_EQ(pclose(pipe), 0);
  for (const std::string &name : exported) EXPECT_TRUE(allowed.count(name)) << "exports " << name;
  for (const char *name : {"_get_dll_version", "_get_dll_date", "_get_dll_comment", "_get_command_list",
                           "_get_function_list", "_get_export_count", "_export_common_routines", "_lib_cleanup",
                           "_pump_messages", "_flush_output", "nemboCommandWin"})
    EXPECT_TRUE(exported.count(name)) << "lacks " << name;
  for (const char *internal : {"append_dynamic", "_source_line", "makestr", "vexaWinState", "console_printf"})
    EXPECT_EQ(plugin.get<void *>(internal), nullptr) << internal;
  EXPECT_EQ(plugin.get<void *>("_lib_init"), nullptr);
}

// A host that exported its routines would capture the plug-in's own copies.
TEST(PluginHostTest, HostProgramExportsNoneOfItsRoutines) {
  std::string command = std::string("nm -D --defined-only ") + platform_module_path();
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[1024];
  int exported = 0;
  while (fgets(line, sizeof line, pipe)) {
    std::string text = line;
    // The text is searched anywhere in the line, so C++ names, which carry the plain name inside
    // their encoded form, are found as well.
    for (const char *ours : {"vexa", "append_dynamic", "report_exception", "_source_line", "console_"})
      EXPECT_EQ(text.find(ours), std::string::npos) << text;
    ++exported;
  }
  pclose(pipe);
  EXPECT_GT(exported, 0);  // nm ran
}

TEST_F(PluginProtocolTest, ListsVersionAndTextsAreTheProtocols) {
  auto commands = plugin.get<vexaNameListExport>(VEXA_EXPORT_COMMAND_LIST)();
  auto functions = plugin.get<vexaNameListExport>(VEXA_EXPORT_FUNCTION_LIST)();
  const char *expected_commands[] = {"win", "get_csidl", "ini", "bellcode", "rgb"};
  const char *expected_functions[] = {"nemboCommandWin", "nemboGetCSIDL", "nemboINI", "nemboCommandBellcode",
                                      "nemboCommandRGB"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_STREQ(commands[k], expected_commands[k]);
    EXPECT_STREQ(functions[k], expected_functions[k]);
  }
  // The list ends with a null pointer, and equal positions in both lists pair a command with its
  // function.
  EXPECT_EQ(commands[5], nullptr);
  // The count may be smaller than the list. Only names below it have to be exported, so the loop
  // checks just those.
  int32_t count = plugin.get<vexaCountExport>(VEXA_EXPORT_COUNT)();
  ASSERT_GE(count, 1);
  ASSERT_LE(count, 5);
  for (int k = 0; k < count; ++k) EXPECT_NE(plugin.get<void *>(functions[k]), nullptr) << functions[k];
  EXPECT_EQ(plugin.get<vexaVersionExport>(VEXA_EXPORT_VERSION)(), 109);
  EXPECT_STREQ(plugin.get<vexaTextExport>(VEXA_EXPORT_DATE)(), "20230512");
  EXPECT_STREQ(plugin.get<vexaTextExport>(VEXA_EXPORT_COMMENT)(), "Console Window Graphics Plugin");
  // Nothing has been handed over in this test, so cleanup must manage without the host's routines.
  EXPECT_EQ(plugin.get<vexaCleanupExport>(VEXA_EXPORT_CLEANUP)(0), 0);  // no window
}

// The answer counts the routines that are not null. The second hand-over gives 17 and not 33, so
// each one is counted afresh.
TEST_F(PluginProtocolTest, HandOverAnswersHowManyRoutinesWereGiven) {
  EXPECT_EQ(plugin.hand_over(true), 16);
  EXPECT_EQ(plugin.hand_over(), 17);
}

TEST_F(PluginProtocolTest, WithoutRoutinesEveryWinCallReportsTheHostUnlinked) {
  std::string printed;
  EXPECT_EQ(plugin.win({"instances"}, &printed), 1);
  EXPECT_NE(printed.find("Exception in [vexa_init: eval not linked\n]"), std::string::npos) << printed;
  // Without routines the plug-in has no way to set a result, so it prints the report itself and
  // the marker remains.
  EXPECT_EQ(H::result, "<unset>");
}

TEST_F(PluginProtocolTest, HostLinkCheckReportsTheFirstMissingCommand) {
  ASSERT_EQ(plugin.hand_over(), 17);
  const std::vector<std::string> order = {"eval", "vars", "subst", "set", "expr", "run"};
  for (size_t k = 0; k < order.size(); ++k) {
    // For "subst" the lookups are eval, vars, subst, and the check stops there. In the last round
    // both names are "run" and the set holds one. A failed check is not remembered as passed, so
    // each round starts again at eval.
    H::missing = {order[k], "run"};  // a later missing one is never named
    H::lookups.clear();
    std::string printed;
    EXPECT_EQ(plugin.win({"instances"}, &printed), 1) << order[k];
    // The line number is matched as any digits, so edits to the plug-in's source do not break the
    // test.
    std::regex report("\r\nException in \\[vexa_init: " + order[k] + " not linked\n\\] at line [0-9]+\n");
    EXPECT_TRUE(std::regex_match(printed, report)) << printed;
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + k + 1), H::lookups);
    EXPECT_EQ(H::result, "<unset>");  // the result stays as it was
  }
}

TEST_F(PluginProtocolTest, LinkedHostIsCheckedOnceAndAReloadStartsFresh) {
  ASSERT_EQ(plugin.hand_over(), 17);
  EXPECT_EQ(plugin.win({"instances"}), 0);
  EXPECT_EQ(H::result, "1");
  EXPECT_EQ(H::lookups.size(), 6u);
  H::missing = {"run"};  // checked once: a linked plug-in does not look again
  EXPECT_EQ(plugin.win({"instances"}), 0);
  EXPECT_EQ(H::result, "2");
  EXPECT_EQ(H::lookups.size(), 6u);

  plugin.close();
  ASSERT_TRUE(plugin.open());
  // The reload discarded the stored routines together with the linked flag, so the hand-over has
  // to be repeated before win can look up a command.
  ASSERT_EQ(plugin.hand_over(), 17);
  std::string printed;
  EXPECT_EQ(plugin.win({"instances"}, &printed), 1);  // the linked flag went with the library
  EXPECT_NE(printed.find("vexa_init: run not linked"), std::string::npos) << printed;
  H::missing.clear();
  EXPECT_EQ(plugin.win({"instances"}), 0);
  // The refused call above was counted as the first since the reload, which makes this one the
  // second.
  EXPECT_EQ(H::result, "2");  // calls counted from the fresh load
}

}  // namespace
