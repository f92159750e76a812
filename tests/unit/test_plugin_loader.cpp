// The plug-in loader "lib" with the small test plug-ins built beside this program:
// loading, registering, the routines handed over, the questions, unloading with
// the busy test, a fresh start after a reload, and every failure path.
#include <elf.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "commands/system/option_commands.h"
#include "commands/system/plugin_loader.h"
#include "incw/dynamic_strings.h"
#include "interp/arrays.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/library.h"
#include "platform/process.h"
#include "plugin/plugin_protocol.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Tests build the full paths they expect in the error lines from this folder, because a bare
// plug-in name is tried beside the program first.
std::string program_folder() { return std::filesystem::path(platform_module_path()).parent_path().string(); }

// Stands for a command the host already owns. Tests compare its address with handler_of() to see
// whether a load left the host's command in place or displaced it.
int host_command(vexaInterp *interp, int32_t, char **, void *) { return vexaSetResult(interp, "host", 0); }

// The module table and opt_verbose are globals that outlive one test, so TearDown has to empty the
// table and reset the flag, or the next test would start with modules still loaded.
struct LibTest : ::testing::Test {
  InterpFixture host;

  void SetUp() override {
    host.open();
    vexaRegisterCommand(&host.interp, "lib", vexaCommandLib, nullptr, 0);
    opt_verbose = 1;  // reports are printed only while verbose
  }
  void TearDown() override {
    opt_verbose = 0;
    // Each pass unloads the first entry, so the table shrinks until the count is 0. The assertions
    // inside leave the loop when a module stays loaded; without them it would spin forever.
    while (vexaLoadedModuleCount > 0) {
      // A copy is taken because the unload removes the table entry this name is read from, and the
      // name is still needed for the check and its message.
      std::string name = loadedModules[0].name;
      // A busy module refuses to go, so the flag is cleared first. The command may be absent, for
      // instance when only vexa_test_quiet is loaded, hence the lookup before the call.
      if (vexaGetCommand(&host.interp, "ptest_busy")) host.eval("ptest_busy 0");
      ASSERT_EQ(lib({name.c_str(), "-unload", "-nocomplain"}), VEXA_OK);
      // With -nocomplain a busy module also answers VEXA_OK, so the status proves nothing and the
      // table itself is searched.
      ASSERT_EQ(find(name), nullptr) << "could not unload " << name;
    }
    // The interpreter is closed after the unloading, which still has to remove the plug-ins'
    // commands from it.
    host.close();
    vexaOptionsResetForTests();
  }

  // Runs "lib" with the words after the command word; the output so far is dropped.
  int lib(std::initializer_list<const char *> words) {
    host.output.clear();
    std::vector<std::string> text{"lib"};
    for (const char *w : words) text.emplace_back(w);
    std::vector<char *> argv;
    // Pointers are taken only after the last word is added: a growing vector moves its strings,
    // and a short string keeps its characters inside the object. For {"vexa_test", "-list"} the
    // count passed is 3, with "lib" first.
    for (std::string &w : text) argv.push_back(w.data());
    return vexaCommandLib(&host.interp, static_cast<int32_t>(argv.size()), argv.data(), nullptr);
  }
  std::string result() const { return host.result(); }
  // The comparison is exact, case included, unlike the -loaded question. The pointer leads into
  // the module table, so use it at once and do not hold it across an unload.
  const vexaLibModule *find(const std::string &name) const {
    for (int32_t k = 0; k < vexaLoadedModuleCount; ++k)
      if (name == loadedModules[k].name) return &loadedModules[k];
    return nullptr;
  }
  // Null means either that the module is not loaded or that it lacks the export. The search goes
  // through the handle the loader stored, so the address belongs to the copy the loader is using.
  template <typename T>
  T symbol(const char *module, const char *name) {
    const vexaLibModule *m = find(module);
    return m ? reinterpret_cast<T>(library_symbol(m->handle, name)) : nullptr;
  }
  // Answers null for an unknown command, which lets the tests check removal and ownership with the
  // same call.
  vexaCmdFunc handler_of(const char *command) {
    vexaCmd *cmd = vexaGetCommand(&host.interp, command);
    return cmd ? cmd->handler : nullptr;
  }
  // A failing script is recorded but does not stop the test; the result text is returned either
  // way.
  std::string eval_result(const char *script) {
    EXPECT_EQ(host.eval(script), VEXA_OK) << script;
    return host.result();
  }
};

TEST_F(LibTest, LoadRegistersEveryCommandAgainstItsEntryPoint) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK) << host.output;
  // The load answers the number of commands it registered, as text.
  EXPECT_EQ(result(), "2");
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(handler_of("ptest_count"), symbol<vexaCmdFunc>("vexa_test", "ptest_count"));
  EXPECT_EQ(handler_of("ptest_busy"), symbol<vexaCmdFunc>("vexa_test", "ptest_busy"));
  EXPECT_EQ(handler_of("ptest_gone"), nullptr);  // beyond the export count
  EXPECT_EQ(eval_result("ptest_busy"), "1");     // _lib_init ran once
  // The first word fills the place of a library name. -modules answers for the whole table, so "x"
  // need not be loaded.
  EXPECT_EQ(lib({"x", "-modules"}), VEXA_OK);
  EXPECT_EQ(result(), "vexa_test");
}

// The routines are handed over by position, so two swapped ones of the same type would still
// compile. The plug-in gives back the table it stored, and comparing addresses slot by slot
// exposes a swap.
TEST_F(LibTest, HandsOverTheSeventeenRoutinesInProtocolOrder) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  auto routines = symbol<const vexaCommonRoutines *(*)(void)>("vexa_test", "ptest_routines");
  ASSERT_NE(routines, nullptr);
  // This refers to memory inside the plug-in and is valid only while vexa_test stays loaded.
  const vexaCommonRoutines &r = *routines();
  EXPECT_EQ(r.get_var, &vexaGetVar);
  EXPECT_EQ(r.set_var, &set_var);
  EXPECT_EQ(r.append_dynamic, &append_dynamic);
  EXPECT_EQ(r.free_and_null, &free_and_null);
  EXPECT_EQ(r.frame_at_level, &vexaFrameAtLevel);
  EXPECT_EQ(r.find_command_index, &vexaFindCommandIndex);
  EXPECT_EQ(r.get_command, &vexaGetCommand);
  EXPECT_EQ(r.tokenise, &TclTokenised3);
  EXPECT_EQ(r.free_string_array, &free_string_array);
  EXPECT_EQ(r.set_result, &vexaSetResult);
  // The cast gives the library function the slot's own pointer type, so both sides of the
  // comparison agree.
  EXPECT_EQ(r.host_alloc, static_cast<vexaHostAllocRoutine>(&malloc));
  EXPECT_EQ(r.host_free, static_cast<vexaHostFreeRoutine>(&free));
  EXPECT_EQ(r.array_get, &vexaArrayGet);
  EXPECT_EQ(r.array_set, &vexaArraySet);
  EXPECT_EQ(r.append_string_array, &append_string_array);
  EXPECT_EQ(r.unset_var, &vexaUnsetVar);
  EXPECT_EQ(r.set_core, &vexaSetCore);
}

// The word -list still loads the module, but the answer is the registered names in place of their
// number.
TEST_F(LibTest, ListAnswersTheNamesWithoutATrailingBlank) {
  ASSERT_EQ(lib({"vexa_test", "-list"}), VEXA_OK);
  EXPECT_EQ(result(), "ptest_count ptest_busy");
}

TEST_F(LibTest, LoadingTwiceIsReportedUnlessNocomplain) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  // The marker text shows whether a later call touches the interpreter's result.
  vexaSetResult(&host.interp, "before", 0);
  EXPECT_EQ(lib({"vexa_test"}), VEXA_ERROR);
  EXPECT_EQ(host.output, "lib: Library 'vexa_test' already loaded at level 0 in root \r\n");
  vexaSetResult(&host.interp, "before", 0);
  // A repeated load with -nocomplain counts as success, prints nothing even though opt_verbose is
  // set, and leaves the marker in place.
  EXPECT_EQ(lib({"vexa_test", "-nocomplain"}), VEXA_OK);
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(result(), "before");
  // An explicit -verbose brings a message back in spite of -nocomplain, and the wording differs
  // from the error report above.
  EXPECT_EQ(lib({"vexa_test", "-verbose", "-nocomplain"}), VEXA_OK);
  EXPECT_EQ(host.output, "lib: Module vexa_test already loaded\r\n");
}

// The words are kept in a vector because the option may stand before or after the module name, and
// both orders are tried.
struct LoadedCase {
  std::vector<const char *> words;
  const char *answer;
};

// Only letter case is forgiven: a suffix is part of the compared text, so "vexa_test.so" answers 0
// although the module came from that file. Loading differs, since there "vexa_test.dll" is
// accepted for the same module.
TEST_F(LibTest, LoadedComparesModuleNamesIgnoringCaseOnly) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  const LoadedCase cases[] = {
      {{"vexa_test", "-loaded"}, "1"},   {{"VEXA_TEST", "-loaded"}, "1"},
      {{"vexa_test.so", "-loaded"}, "0"}, {{"vexa_test.dll", "-loaded"}, "0"},
      {{"-loaded", "Vexa_Test"}, "1"},   {{"-loaded", "other"}, "0"},
  };
  for (const LoadedCase &c : cases) {
    // The words sit in a vector, which lib() cannot take as an initializer list, so the argument
    // array is built here in the same order: all strings first, then the pointers.
    std::vector<std::string> text{"lib"};
    for (const char *w : c.words) text.emplace_back(w);
    std::vector<char *> argv;
    for (std::string &w : text) argv.push_back(w.data());
    EXPECT_EQ(vexaCommandLib(&host.interp, static_cast<int32_t>(argv.size()), argv.data(), nullptr), VEXA_OK);
    EXPECT_EQ(result(), c.answer) << c.words[0] << " " << c.words[1];
  }
}

TEST_F(LibTest, InfoShowsVersionDateAndTheWholeHandle) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  ASSERT_EQ(lib({"vexa_test", "-info"}), VEXA_OK);
  EXPECT_TRUE(std::regex_match(result(), std::regex("1\\.09 20230512 0x[0-9a-f]+"))) << result();
  // Forty characters are ample: "0x", at most 16 hexadecimal digits for a 64-bit value and the
  // closing zero make 19.
  char expected[40];
  snprintf(expected, sizeof expected, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(find("vexa_test")->handle)));
  // A handle cut to 32 bits would fail here. If it were 0x55d0c0a01230, a cut one would print as
  // 0xc0a01230, which does not contain the expected text.
  EXPECT_NE(result().find(expected), std::string::npos);
}

// The first call finds no module, so it loads one and answers the command count like a plain load.
// Only the second call, with the module present, answers the description.
TEST_F(LibTest, DescriptionLoadsAModuleThatIsNotLoadedYet) {
  ASSERT_EQ(lib({"vexa_test", "-description"}), VEXA_OK);
  EXPECT_EQ(result(), "2");
  ASSERT_NE(find("vexa_test"), nullptr);
  ASSERT_EQ(lib({"vexa_test", "-description"}), VEXA_OK);
  EXPECT_EQ(result(), "Loader test plug-in");
}

TEST_F(LibTest, CommandsAnswersTheExportedNames) {
  // Unlike -description, this question does not load the module; it fails until a load has been
  // done.
  EXPECT_EQ(lib({"vexa_test", "-commands"}), VEXA_ERROR);
  EXPECT_EQ(host.output, "lib: Module 'vexa_test' is not loaded at level 0 in root \r\n");
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  ASSERT_EQ(lib({"vexa_test", "-commands"}), VEXA_OK);
  EXPECT_EQ(result(), "ptest_count ptest_busy");
}

TEST_F(LibTest, BusyModuleStaysLoadedUntilItIsFree) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  // The plug-in keeps the busy flag itself and the loader asks before unloading, so the test sets
  // it through the plug-in's own command.
  host.eval("ptest_busy 1");
  EXPECT_EQ(lib({"vexa_test", "-unload"}), VEXA_ERROR);
  // An unload answers how many commands it removed; a refused one removed none.
  EXPECT_EQ(result(), "0");
  EXPECT_EQ(host.output, "lib: Module vexa_test is busy. Can't be unloaded at level 0 in root \r\n");
  // The option changes the status and silences the report, but it does not force the unload: the
  // module and its commands are still there afterwards.
  EXPECT_EQ(lib({"vexa_test", "-unload", "-nocomplain"}), VEXA_OK);
  EXPECT_EQ(result(), "0");
  EXPECT_EQ(host.output, "");
  EXPECT_NE(find("vexa_test"), nullptr);
  EXPECT_NE(handler_of("ptest_count"), nullptr);

  host.eval("ptest_busy 0");
  ASSERT_EQ(lib({"vexa_test", "-unload", "-verbose"}), VEXA_OK);
  EXPECT_EQ(result(), "2");  // commands removed
  EXPECT_EQ(host.output, "lib: Unloaded 'vexa_test.so'\r\n");
  EXPECT_EQ(find("vexa_test"), nullptr);
  EXPECT_EQ(handler_of("ptest_count"), nullptr);
  EXPECT_EQ(handler_of("ptest_busy"), nullptr);
  // The entry is gone after the successful unload, so a second one is an error and not a quiet
  // success.
  EXPECT_EQ(lib({"vexa_test", "-unload"}), VEXA_ERROR);
  EXPECT_EQ(host.output, "lib: Module 'vexa_test' is not loaded at level 0 in root \r\n");
}

// The counter has reached 2 before the unload. Had the library stayed mapped, the next ptest_count
// would answer 3, so the 1 proves that its static data was really discarded.
TEST_F(LibTest, LoadingAgainAfterUnloadStartsFresh) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  EXPECT_EQ(eval_result("ptest_count"), "1");
  EXPECT_EQ(eval_result("ptest_count"), "2");
  ASSERT_EQ(lib({"vexa_test", "-unload"}), VEXA_OK);
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  EXPECT_EQ(eval_result("ptest_count"), "1");  // inline-function state went with the library
  EXPECT_EQ(eval_result("ptest_busy"), "1");   // _lib_init ran once for this load
}

TEST_F(LibTest, ReplaceCallsInitAgainAndDisplacesCommandsOfTheSameName) {
  // The host's command is registered before the load, so the plug-in finds one of its two names
  // taken. That alone does not fail the load: it answers 1 and the host's handler stays.
  vexaRegisterCommand(&host.interp, "ptest_count", host_command, nullptr, 0);
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  EXPECT_EQ(host.output, "lib: Command 'ptest_count' already defined at level 0 in root \r\n");
  EXPECT_EQ(result(), "1");
  EXPECT_EQ(handler_of("ptest_count"), host_command);
  // Kept to show later that -replace works on the library already open and does not open a second
  // one.
  void *handle = find("vexa_test")->handle;

  // With -replace a loaded module is registered again and both names now go to the plug-in,
  // including the one the host held.
  ASSERT_EQ(lib({"vexa_test", "-replace", "-list"}), VEXA_OK);
  EXPECT_EQ(result(), "ptest_count ptest_busy");
  EXPECT_EQ(handler_of("ptest_count"), symbol<vexaCmdFunc>("vexa_test", "ptest_count"));
  EXPECT_EQ(find("vexa_test")->handle, handle);
  EXPECT_EQ(vexaLoadedModuleCount, 1);
  // The answer is the number of init calls: one from the load and one from -replace, on the same
  // static data.
  EXPECT_EQ(eval_result("ptest_busy"), "2");
}

// The plug-in accepts 16 routines where the loader hands over 17, so the load is undone. Undoing
// must remove what this library registered, yet spare ptest_busy, which was the host's before.
TEST_F(LibTest, RefusedHandOverLeavesNoCommandAndNoModule) {
  vexaRegisterCommand(&host.interp, "ptest_busy", host_command, nullptr, 0);
  EXPECT_EQ(lib({"vexa_test_refuses"}), VEXA_ERROR);
  EXPECT_NE(host.output.find("lib: Error exporting common functions for 'vexa_test_refuses'. Check library version "
                             "(16 export(s)) \r\n"),
            std::string::npos)
      << host.output;
  EXPECT_EQ(handler_of("ptest_count"), nullptr);
  EXPECT_EQ(handler_of("ptest_busy"), host_command);  // not the library's, so it stays
  EXPECT_EQ(find("vexa_test_refuses"), nullptr);
  EXPECT_EQ(lib({"x", "-modules"}), VEXA_OK);
  EXPECT_EQ(result(), "");
  // Here -nocomplain only hides the failure from the caller; the library is still refused.
  EXPECT_EQ(lib({"vexa_test_refuses", "-nocomplain"}), VEXA_OK);
  EXPECT_EQ(find("vexa_test_refuses"), nullptr);
}

TEST_F(LibTest, MissingLibraryIsReportedAndChangesNothing) {
  vexaSetResult(&host.interp, "before", 0);
  // A failed load tells its story twice: standard error carries the full path and the cause, while
  // the host's output carries the short report. The two are captured and checked apart.
  testing::internal::CaptureStderr();
  EXPECT_EQ(lib({"vexa_nowhere"}), VEXA_ERROR);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lib: cannot load " + program_folder() +
                "/vexa_nowhere.so: cannot open shared object file: No such file or directory\n");
  EXPECT_EQ(host.output, "lib: Failed to link to library vexa_nowhere.so at level 0 in root \r\n");
  EXPECT_EQ(result(), "before");
  EXPECT_EQ(lib({"vexa_nowhere", "-nocomplain"}), VEXA_OK);
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(vexaLoadedModuleCount, 0);
  // At 300 characters the name exceeds the limit of 260 given in the message. A shortened name
  // could match some other library, so the refusal has to come before any opening.
  std::string long_name(300, 'x');
  testing::internal::CaptureStderr();
  EXPECT_EQ(lib({long_name.c_str()}), VEXA_ERROR);  // refused, never cut short
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lib: cannot load " + long_name + ".so: the name is longer than 260 characters\n");
  EXPECT_NE(host.output.find("lib: Failed to link to library xxx"), std::string::npos);
}

// A loadable library that is no plug-in (a system library under a plug-in's
// name) would leave a script without the commands it counts on: it is refused.
TEST_F(LibTest, LibraryWithoutThePluginExportsIsRefused) {
  vexaSetResult(&host.interp, "before", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(lib({"vexa_test_bare"}), VEXA_ERROR);
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(host.output, "lib: Failed to link to library vexa_test_bare.so at level 0 in root \r\n");
  EXPECT_EQ(told, "lib: cannot load " + program_folder() +
                      "/vexa_test_bare.so: not a plug-in: it does not export _get_export_count\n");
  EXPECT_EQ(result(), "before");
  EXPECT_EQ(find("vexa_test_bare"), nullptr);
  // A description request loads a missing module first, so it must meet the same refusal and leave
  // no entry behind.
  EXPECT_EQ(lib({"vexa_test_bare", "-description"}), VEXA_ERROR);
  EXPECT_EQ(find("vexa_test_bare"), nullptr);

  testing::internal::CaptureStderr();
  EXPECT_EQ(lib({"vexa_test_bare", "-nocomplain"}), VEXA_OK);
  // The option silences the detailed line on standard error as well as the report in the host's
  // output.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(vexaLoadedModuleCount, 0);
}

// ---------------------------------------------------------------- damaged files

std::vector<char> file_bytes(const std::string &path) {
  // An unreadable file gives an empty vector, which the caller must rule out before passing it to
  // the damage functions.
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points the library's string and symbol tables far outside its mapping: the
// dynamic loader follows them without a check and crashes.
void break_dynamic_tables(std::vector<char> &bytes) {
  Elf64_Ehdr header;
  // Copied out because the byte buffer promises no alignment for an ELF structure. The bytes must
  // hold at least one whole header.
  memcpy(&header, bytes.data(), sizeof header);
  for (int k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr segment;
    // Program headers form an array at e_phoff, 56 bytes apiece in a 64-bit file. With e_phoff 64,
    // the entry for k = 2 starts at byte 176.
    memcpy(&segment, bytes.data() + header.e_phoff + k * sizeof segment, sizeof segment);
    if (segment.p_type != PT_DYNAMIC) continue;
    // The walk uses p_offset, the place in the file, and not the memory address, since the bytes
    // are those of the file. The bound admits an entry only when all 16 of its bytes lie in the
    // segment.
    for (size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      memcpy(&entry, bytes.data() + at, sizeof entry);
      // Other entries, the headers and the file size stay as they were, so the file still looks
      // whole and the fault shows up when the dynamic loader uses the tables.
      if (entry.d_tag != DT_STRTAB && entry.d_tag != DT_SYMTAB) continue;
      entry.d_un.d_ptr = 0x7fff00000000;
      memcpy(bytes.data() + at, &entry, sizeof entry);
    }
  }
}

// Cuts the file inside its last loadable segment (the debugging sections after
// it would leave a loadable library).
void cut_inside_the_code(std::vector<char> &bytes) {
  Elf64_Ehdr header;
  memcpy(&header, bytes.data(), sizeof header);
  size_t end = 0;
  for (int k = 0; k < header.e_phnum; ++k) {
    Elf64_Phdr segment;
    memcpy(&segment, bytes.data() + header.e_phoff + k * sizeof segment, sizeof segment);
    // Finds the highest file offset used by a loadable segment. Segments ending at 0x1200 and
    // 0x3010 give 0x3010, and the resize below then leaves 0x3000 bytes.
    if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > end) end = segment.p_offset + segment.p_filesz;
  }
  // At least one loadable segment is required: with end still 0 the subtraction would wrap to a
  // huge size.
  bytes.resize(end - 16);
}

struct DamageCase {
  const char *name;
  void (*damage)(std::vector<char> &);
  const char *report;  // the console report, after "lib: "
  const char *reason;  // the end of the standard-error line
};

// The first three files pass as libraries for this machine and are reported as damaged; the last
// two are not, and merely fail to link. Forty bytes are fewer than the 64 of an ELF header, byte
// 18 belongs to the header's machine field, and ten letters lack the ELF mark altogether.
const DamageCase damage_cases[] = {
    {"truncated", cut_inside_the_code, "Library %s is damaged",
     "a loadable segment lies outside the file (is it truncated?)"},
    {"header_only", [](std::vector<char> &b) { b.resize(40); }, "Library %s is damaged",
     "truncated: the file ends inside its ELF header"},
    {"loader_crash", break_dynamic_tables, "Library %s is damaged", "the dynamic loader "},
    {"other_machine", [](std::vector<char> &b) { b[18] = 40; }, "Failed to link to library %s",
     "an ELF file for another kind of machine"},
    {"text", [](std::vector<char> &b) { b.assign(10, 'x'); }, "Failed to link to library %s",
     "not an ELF shared library"},
};

// A broken plug-in file must never bring the host down: each is refused with a
// report, and the standard-error line names the file and what is wrong with it.
TEST_F(LibTest, DamagedLibraryIsRefusedAndTheHostGoesOn) {
  // The process number keeps test programs running side by side out of each other's folder.
  auto folder = std::filesystem::temp_directory_path() / ("vexa_damaged_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::vector<char> good = file_bytes(program_folder() + "/vexa_test.so");
  // Guards the damage functions, which read headers from the bytes without checking the size.
  ASSERT_GT(good.size(), 4096u);
  for (const DamageCase &c : damage_cases) {
    std::vector<char> bytes = good;
    c.damage(bytes);
    std::string path = (folder / (std::string(c.name) + ".so")).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(lib({path.c_str()}), VEXA_ERROR) << c.name;
    std::string told = testing::internal::GetCapturedStderr();
    char report[512];
    snprintf(report, sizeof report, c.report, path.c_str());
    EXPECT_EQ(host.output, "lib: " + std::string(report) + " at level 0 in root \r\n") << c.name;
    // Searching backwards from position 0 tests for a prefix. The text after the reason may vary,
    // as it does after "the dynamic loader ".
    EXPECT_EQ(told.rfind("lib: cannot load " + path + ": " + c.reason, 0), 0u) << c.name << ": " << told;
    EXPECT_EQ(find(c.name), nullptr);
  }
  // A sound library loads as before, and so does a fresh copy of it.
  std::string copy = (folder / "sound.so").string();
  // An untouched copy in the same folder rules out the location or the copying as the cause of the
  // refusals above.
  std::ofstream(copy, std::ios::binary).write(good.data(), static_cast<std::streamsize>(good.size()));
  EXPECT_EQ(lib({copy.c_str(), "-list"}), VEXA_OK) << host.output;
  EXPECT_EQ(result(), "ptest_count ptest_busy");
  // The copy is still loaded at this point. Linux keeps the mapped file alive after its name is
  // removed, and TearDown unloads it.
  std::filesystem::remove_all(folder);
}

// Something that is no file under a plug-in's name, beside the program or named
// by its path: the report names what it is, and a named pipe never holds the
// loader. A bare name is not looked for elsewhere once it is found beside the program.
TEST_F(LibTest, AFolderOrAPipeUnderAPluginsNameIsRefusedWithWhatItIs) {
  struct SpecialCase {
    const char *kind;
    // Answers whether the object was created, so a folder that cannot be written stops the test
    // before the loader is blamed.
    bool (*make)(const std::string &path);
    const char *reason;
  };
  const SpecialCase cases[] = {
      {"folder", [](const std::string &path) { return std::filesystem::create_directory(path); },
       "cannot read file data: Is a directory"},
      {"pipe", [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; },
       "not a library file: it is a named pipe"},
  };
  for (const SpecialCase &c : cases) {
    std::string stem = std::string("vexa_") + c.kind + "_" + std::to_string(getpid());
    std::string path = program_folder() + "/" + stem + ".so";
    ASSERT_TRUE(c.make(path)) << path;
    // Both spellings lead to the same object, so standard error names the full path each time. The
    // host's report repeats the caller's spelling: the stem gains ".so", the path stays as given.
    for (const std::string &name : {stem, path}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(lib({name.c_str()}), VEXA_ERROR) << name;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "lib: cannot load " + path + ": " + c.reason + "\n");
      EXPECT_EQ(host.output, "lib: Failed to link to library " + (name == stem ? stem + ".so" : path) +
                                 " at level 0 in root \r\n");
      EXPECT_EQ(vexaLoadedModuleCount, 0);
    }
    std::filesystem::remove(path);
  }
}

// The export count covers three names but one has no function behind it. The load still succeeds
// and the answer counts the two that registered.
TEST_F(LibTest, MissingEntryPointIsReportedAndTheOthersRegister) {
  ASSERT_EQ(lib({"vexa_test_partial", "-verbose"}), VEXA_OK);
  EXPECT_EQ(host.output,
            "lib: Loaded command 'ptest_count'\r\n"
            "lib: Loaded command 'ptest_busy'\r\n"
            "lib: No exported DLL function 'ptest_gone' in library vexa_test_partial.so at level 0 in root \r\n"
            "lib: Loaded vexa_test_partial.so - 2 command(s)'\r\n");
  EXPECT_EQ(result(), "2");
}

TEST_F(LibTest, BareNameIsNotLookedForInTheCurrentFolder) {
  auto folder = std::filesystem::temp_directory_path() / ("vexa_lib_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The copy gets a name of its own, so loading "vexa_cwd" by its bare name could not succeed
  // through the original beside the program.
  std::filesystem::copy_file(program_folder() + "/vexa_test.so", folder / "vexa_cwd.so",
                             std::filesystem::copy_options::overwrite_existing);
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  EXPECT_EQ(lib({"vexa_cwd"}), VEXA_ERROR);
  EXPECT_EQ(lib({"./vexa_cwd", "-list"}), VEXA_OK) << host.output;
  EXPECT_EQ(result(), "ptest_count ptest_busy");
  EXPECT_NE(find("vexa_cwd"), nullptr);
  // The current folder belongs to the whole process; it is put back before the temporary folder is
  // deleted and before other tests run.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}

TEST_F(LibTest, NameWithAFolderIsUnescapedAndDllBecomesSo) {
  // The literal holds two backslashes, which unescape to one, and the load succeeds with that one
  // as folder separator.
  std::string doubled = program_folder() + "\\\\vexa_test";  // written as a script writes a path
  ASSERT_EQ(lib({doubled.c_str()}), VEXA_OK) << host.output;
  EXPECT_NE(find("vexa_test"), nullptr);
  // Each spelling names the same module, so it must be unloaded in between or the next load would
  // fail as a repeat.
  ASSERT_EQ(lib({"vexa_test", "-unload"}), VEXA_OK);

  std::string single = program_folder() + "/\\vexa_test";  // a lone backslash vanishes
  ASSERT_EQ(lib({single.c_str()}), VEXA_OK) << host.output;
  ASSERT_EQ(lib({"vexa_test", "-unload"}), VEXA_OK);

  ASSERT_EQ(lib({"vexa_test.dll"}), VEXA_OK) << host.output;
  EXPECT_NE(find("vexa_test"), nullptr);
}

TEST_F(LibTest, HostPumpServesEveryModuleThatHasAPump) {
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  ASSERT_EQ(lib({"vexa_test_quiet"}), VEXA_OK);  // its command names are taken: it registers none
  // Two modules are loaded, yet each call answers 1, and the plug-in's own counter stands at 2
  // after two calls: vexa_test is pumped once per call, and vexa_test_quiet adds nothing.
  EXPECT_EQ(vexaPumpPluginMessages(), 1);
  EXPECT_EQ(vexaPumpPluginMessages(), 1);
  auto pumps = symbol<int32_t (*)(void)>("vexa_test", "ptest_pump_calls");
  ASSERT_NE(pumps, nullptr);
  EXPECT_EQ(pumps(), 2);
}

// The real plug-in through the loader. The host commands it checks for are
// stood in for by doubles where this build lacks them.
TEST_F(LibTest, VexaWinLoadsAndStartsFreshAfterAnUnload) {
  if (!std::filesystem::exists(program_folder() + "/vexa_win.so")) GTEST_SKIP() << "vexa_win.so is not built";
  for (const char *name : {"eval", "vars", "subst", "set", "expr", "run"})
    if (!vexaGetCommand(&host.interp, name)) vexaRegisterCommand(&host.interp, name, host_command, nullptr, 0);
  ASSERT_EQ(lib({"vexa_win", "-list"}), VEXA_OK) << host.output;
  EXPECT_EQ(result(), "win get_csidl ini bellcode rgb");
  ASSERT_EQ(lib({"vexa_win", "-info"}), VEXA_OK);
  // The plug-in's version export is the integer 109, which -info shows as 1.09.
  EXPECT_TRUE(std::regex_match(result(), std::regex("1\\.09 20230512 0x[0-9a-f]+"))) << result();
  ASSERT_EQ(lib({"vexa_win", "-description"}), VEXA_OK);
  EXPECT_EQ(result(), "Console Window Graphics Plugin");
  EXPECT_EQ(eval_result("win instances"), "1");
  // The counter includes the current call and lives in the library, so it climbs while the module
  // is loaded and is back at 1 after the reload below.
  EXPECT_EQ(eval_result("win instances"), "2");
  ASSERT_EQ(lib({"vexa_win", "-unload"}), VEXA_OK) << host.output;
  EXPECT_EQ(result(), "5");
  EXPECT_EQ(vexaGetCommand(&host.interp, "win"), nullptr);
  ASSERT_EQ(lib({"vexa_win"}), VEXA_OK) << host.output;
  EXPECT_EQ(eval_result("win instances"), "1");
}

TEST_F(LibTest, TooFewWordsIsAWrongArgumentCount) {
  // An empty list still passes the command word itself, so the handler sees a count of 1.
  EXPECT_NE(lib({}), VEXA_OK);
  EXPECT_NE(host.output.find("Wrong number of args"), std::string::npos);
}

// Loading vexa_test_quiet first makes load order differ from alphabetical order, so a sorted
// answer would fail.
TEST_F(LibTest, ModulesListsInLoadOrder) {
  ASSERT_EQ(lib({"vexa_test_quiet"}), VEXA_OK);
  ASSERT_EQ(lib({"vexa_test"}), VEXA_OK);
  ASSERT_EQ(lib({"anything", "-modules"}), VEXA_OK);
  EXPECT_EQ(result(), "vexa_test_quiet vexa_test");
}

TEST(PlatformLibrary, BareNameFallsBackToTheSystemSearch) {
  // The maths library does not come from the program's folder, so opening it by bare name shows
  // that the search goes on to the system's places.
  library_handle math = library_open("libm.so.6");
  ASSERT_NE(math, nullptr) << library_last_error();
  EXPECT_NE(library_symbol(math, "cos"), nullptr);
  EXPECT_EQ(library_symbol(math, "no_such_export"), nullptr);
  EXPECT_TRUE(library_close(math));
  EXPECT_EQ(library_open("libvexa_nowhere.so"), nullptr);
  EXPECT_STRNE(library_last_error(), "");
  EXPECT_FALSE(library_keep_resident("libvexa_nowhere.so"));  // never loaded: nothing to keep
}

}  // namespace
