// The plug-in loader "lib": loads a plug-in library, registers the commands it
// exports, hands it the host's common routines, answers questions about loaded
// plug-ins and unloads them. The steps run in a fixed order; the first that
// applies ends the call.
#include "commands/system/plugin_loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "interp/arrays.h"
#include "interp/errors.h"
#include "interp/options.h"
#include "interp/set_core.h"
#include "interp/subst.h"
#include "interp/variables.h"
#include "platform/library.h"
#include "platform/waiting.h"
#include "plugin/plugin_protocol.h"

vexaLibModule *loadedModules = nullptr;
int32_t vexaLoadedModuleCount = 0;
char lib_directory[261] = "";

namespace {

// Longest library file name that is loaded; a longer one is refused rather than cut.
constexpr size_t kMaxFileName = 260;
constexpr int32_t kHandedOver = VEXA_COMMON_ROUTINE_COUNT;
constexpr int32_t kBusy = 255;

int32_t load_failures = 0;

struct LibOptions {
  bool list = false, complain = true, verbose = false, unload = false, replace = false, info = false,
       modules = false, commands = false, description = false, loaded = false;
};

LibOptions read_options(int32_t argc, char **argv) {
  LibOptions o;
  for (int32_t k = 1; k < argc; ++k) {
    const char *w = argv[k];
    if (strcmp(w, "-list") == 0) o.list = true;
    else if (strcmp(w, "-nocomplain") == 0) o.complain = false;
    else if (strcmp(w, "-verbose") == 0) o.verbose = true;
    else if (strcmp(w, "-unload") == 0) o.unload = true;
    else if (strcmp(w, "-replace") == 0) o.replace = true;
    else if (strcmp(w, "-info") == 0) o.info = true;
    else if (strcmp(w, "-modules") == 0) o.modules = true;
    else if (strcmp(w, "-commands") == 0) o.commands = true;
    else if (strcmp(w, "-description") == 0) o.description = true;
    else if (strcmp(w, "-loaded") == 0) o.loaded = true;
  }
  return o;
}

// One call of "lib": what every step needs.
struct LibCall {
  vexaInterp *interp;
  const char *word;    // the command word as typed
  LibOptions opt;
  std::string file;    // the library file name
  std::string module;  // its stem
};

// Reports a failure with its location and answers the status: nothing and 0 with
// "-nocomplain".
__attribute__((format(printf, 2, 3))) int fail(const LibCall &call, const char *format, ...) {
  if (!call.opt.complain) return VEXA_OK;
  va_list args;
  va_start(args, format);
  int status = vexaReportErrorAtV(call.interp, format, args);
  va_end(args);
  return status;
}

unsigned long handle_number(void *handle) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)); }

// The platform's handle test kept from the original loader: small values are error codes.
bool bad_handle(void *handle) { return reinterpret_cast<uintptr_t>(handle) <= 32; }

const char *text_or_empty(const char *text) { return text ? text : ""; }

// ---------------------------------------------------------------- the module list

int32_t find_module(const char *name) {
  for (int32_t k = 0; k < vexaLoadedModuleCount; ++k)
    if (str_icmp(loadedModules[k].name, name) == 0) return k;
  return -1;
}

// Appends a record; -1 when memory runs out (nothing changed).
int32_t add_module(const char *name, void *handle) {
  char *copy = strdup(name);
  auto *grown = static_cast<vexaLibModule *>(realloc(loadedModules, sizeof(vexaLibModule) * (vexaLoadedModuleCount + 1)));
  if (!copy || !grown) {
    free(copy);
    if (grown) loadedModules = grown;
    return -1;
  }
  loadedModules = grown;
  loadedModules[vexaLoadedModuleCount] = vexaLibModule{copy, handle, nullptr, nullptr};
  return vexaLoadedModuleCount++;
}

// Sends what every loaded plug-in holds back: the host blocks next.
void send_plugin_output() {
  for (int32_t k = 0; k < vexaLoadedModuleCount; ++k)
    if (loadedModules[k].flush) loadedModules[k].flush();
}

// A plug-in with a _flush_output export may hold its drawing back until the host
// blocks, once the host has called it: from then on every wait of this process
// sends the held output first. One drawing request per send would otherwise cost
// a write and a wake-up of the display server.
void take_output_duty(vexaLibModule &module, vexaCountExport flush) {
  module.flush = flush;
  if (!flush) return;
  flush();
  wait_notice_set(send_plugin_output);
}

void remove_module(int32_t index) {
  free(loadedModules[index].name);
  memmove(loadedModules + index, loadedModules + index + 1, sizeof(vexaLibModule) * (vexaLoadedModuleCount - index - 1));
  if (--vexaLoadedModuleCount == 0) {
    free(loadedModules);
    loadedModules = nullptr;
  }
}

// ---------------------------------------------------------------- file and module names

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last path component of a name.
const char *last_component(const char *path) {
  const char *start = path;
  for (const char *p = path; *p; ++p)
    if (is_separator(*p)) start = p + 1;
  return start;
}

// The file stem: the last component without its extension.
std::string path_stem_of(const std::string &path) {
  std::string name = last_component(path.c_str());
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A name with a folder is unescaped (a path is written with doubled backslashes)
// and its backslashes become "/"; a bare one gets lib_directory in front. A name
// without an extension gets the platform's ".so".
void resolve_names(LibCall &call, const char *name) {
  if (strpbrk(name, "/\\") == nullptr) {
    call.file = lib_directory;
    if (!call.file.empty() && !is_separator(call.file.back())) call.file += '/';
    call.file += name;
  } else {
    char *copy = strdup(name);
    if (!copy) throw std::bad_alloc();
    vexaUnescape(copy);
    call.file = copy;
    free(copy);
    for (char &c : call.file)
      if (c == '\\') c = '/';
  }
  if (strchr(last_component(call.file.c_str()), '.') == nullptr) call.file += ".so";
  call.module = path_stem_of(call.file);
}

bool ends_with_dll(const std::string &file) {
  return file.size() >= 4 && str_icmp(file.c_str() + file.size() - 4, ".dll") == 0;
}

// Loads the file; a name written for the original platform's ".dll" also finds
// the ".so" of the same stem. Over-long names are refused, never cut.
void *open_library(const LibCall &call) {
  if (call.file.size() > kMaxFileName) return nullptr;
  void *handle = library_open(call.file.c_str());
  if (!handle && ends_with_dll(call.file) && library_last_fault() != LIBRARY_FAULT_DAMAGED) {
    std::string so = call.file.substr(0, call.file.size() - 4) + ".so";
    handle = library_open(so.c_str());
  }
  if (!handle && call.opt.verbose && *library_last_error()) console_printf("%s\r\n", library_last_error());
  return handle;
}

// The loader's reason without the file name it starts with.
const char *reason_without_name(const char *reason, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    size_t n = strlen(name);
    if (n && strncmp(reason, name, n) == 0 && reason[n] == ':' && reason[n + 1] == ' ') return reason + n + 2;
  }
  return reason;
}

// After a printed failure report: the file's full path and the loader's reason,
// which the report's own text does not carry.
void explain_on_stderr(const LibCall &call, int status, const char *path, const char *reason) {
  if (status == VEXA_OK || !vexaLastReportPrinted()) return;
  const char *file = call.file.c_str();
  console_warn("%s: cannot load %s: %s", call.word, path,
               reason_without_name(reason, {path, file, last_component(file)}));
}

int report_failed_link(const LibCall &call) {
  return fail(call, "%s: Failed to link to library %s", call.word, call.file.c_str());
}

// A library that could not be loaded: damaged, or refused by the loader.
int refuse_library(const LibCall &call) {
  ++load_failures;
  if (call.file.size() > kMaxFileName) {
    int status = report_failed_link(call);
    explain_on_stderr(call, status, call.file.c_str(), "the name is longer than 260 characters");
    return status;
  }
  std::string path = library_last_path();
  std::string reason = *library_last_error() ? library_last_error() : "the loader gave no reason";
  int status = library_last_fault() == LIBRARY_FAULT_DAMAGED
                   ? fail(call, "%s: Library %s is damaged", call.word, call.file.c_str())
                   : report_failed_link(call);
  explain_on_stderr(call, status, path.c_str(), reason.c_str());
  return status;
}

// The exports without which a library has no commands to offer; null when all are there.
const char *missing_plugin_export(void *handle) {
  for (const char *name : {VEXA_EXPORT_COUNT, VEXA_EXPORT_FUNCTION_LIST, VEXA_EXPORT_COMMAND_LIST})
    if (!library_symbol(handle, name)) return name;
  return nullptr;
}

// A library that loaded but is no plug-in (a system library under a plug-in's
// name): released and refused like one that cannot be loaded.
int refuse_non_plugin(const LibCall &call, void *handle, const char *missing) {
  ++load_failures;
  std::string path = *library_path_of(handle) ? library_path_of(handle) : library_last_path();
  library_close(handle);
  int status = report_failed_link(call);
  explain_on_stderr(call, status, path.c_str(), (std::string("not a plug-in: it does not export ") + missing).c_str());
  return status;
}

// ---------------------------------------------------------------- exports

struct Exports {
  vexaNameListExport functions = nullptr;
  vexaNameListExport commands = nullptr;
  vexaCountExport count = nullptr;
  vexaVersionExport version = nullptr;
  vexaTextExport date = nullptr;
  vexaExportRoutinesExport routines = nullptr;
};

template <typename T>
T export_of(void *handle, const char *name) {
  return reinterpret_cast<T>(library_symbol(handle, name));
}

Exports look_up_exports(void *handle) {
  Exports e;
  e.functions = export_of<vexaNameListExport>(handle, VEXA_EXPORT_FUNCTION_LIST);
  e.commands = export_of<vexaNameListExport>(handle, VEXA_EXPORT_COMMAND_LIST);
  e.count = export_of<vexaCountExport>(handle, VEXA_EXPORT_COUNT);
  e.version = export_of<vexaVersionExport>(handle, VEXA_EXPORT_VERSION);
  e.date = export_of<vexaTextExport>(handle, VEXA_EXPORT_DATE);
  e.routines = export_of<vexaExportRoutinesExport>(handle, VEXA_EXPORT_ROUTINES);
  return e;
}

// Joins the first n names of a list (ended early by a null entry) with blanks.
std::string join_names(const char *const *names, int32_t n) {
  std::string text;
  for (int32_t k = 0; k < n && names[k]; ++k) {
    if (k) text += ' ';
    text += names[k];
  }
  return text;
}

// Removes every command served by the entry point; true when one was removed.
bool unregister_entry(vexaInterp *interp, vexaCmdFunc entry) {
  bool present = vexaFindCommandByHandler(interp, entry) != nullptr;
  vexaUnregisterByHandler(interp, entry);
  return present;
}

// ---------------------------------------------------------------- the steps

// "-commands": the names the library exports.
int answer_commands(LibCall &call, void *handle) {
  auto commands = export_of<vexaNameListExport>(handle, VEXA_EXPORT_COMMAND_LIST);
  auto count = export_of<vexaCountExport>(handle, VEXA_EXPORT_COUNT);
  const char *const *names = commands && count ? commands() : nullptr;
  if (!names) return fail(call, "%s: Failed to link to exports in '%s'", call.word, call.module.c_str());
  std::string text = join_names(names, count());
  vexaSetResult(call.interp, text.c_str(), 0);
  return VEXA_OK;
}

// "-info": version, date and handle.
int answer_info(LibCall &call, void *handle) {
  auto version = export_of<vexaVersionExport>(handle, VEXA_EXPORT_VERSION);
  auto date = export_of<vexaTextExport>(handle, VEXA_EXPORT_DATE);
  if (!version || !date) return call.opt.complain ? VEXA_ERROR : VEXA_OK;
  char text[300];
  snprintf(text, sizeof text, "%.2f %s 0x%lx", version() * 0.01, text_or_empty(date()), handle_number(handle));
  vexaSetResult(call.interp, text, 0);
  return VEXA_OK;
}

// Registers (or, unloading, removes) the library's commands; answers how many, and
// with "-list" collects their names.
int32_t register_commands(LibCall &call, void *handle, const Exports &e, std::string &listed) {
  if (!e.count || !e.functions || !e.commands) return 0;
  const char *const *commands = e.commands();
  const char *const *functions = commands ? e.functions() : nullptr;
  if (!commands || !functions) {
    fail(call, "%s: No exported functions found", call.word);
    return 0;
  }
  int32_t done = 0;
  int32_t n = e.count();
  for (int32_t i = 0; i < n; ++i) {
    const char *function = text_or_empty(functions[i]);
    auto entry = export_of<vexaCmdFunc>(handle, function);
    if (!entry) {
      fail(call, "%s: No exported DLL function '%s' in library %s", call.word, function, call.file.c_str());
      continue;
    }
    if (call.opt.unload) {
      if (unregister_entry(call.interp, entry)) ++done;
      continue;
    }
    if (!commands[i]) break;  // the command list ended before the count
    const char *name = commands[i];
    if (call.opt.replace && vexaGetCommand(call.interp, name)) vexaUnregisterCommand(call.interp, name);
    int status = vexaRegisterCommand(call.interp, name, entry, nullptr, 0);
    if (status == VEXA_DEFINED) {
      fail(call, "lib: Command '%s' already defined", name);
    } else if (status != VEXA_OK) {
      fail(call, "%s: Failed to register command '%s' -> '%s'", call.word, name, function);
    } else {
      if (call.opt.verbose || debug_flag) console_printf("%s: Loaded command '%s'\r\n", call.word, name);
      if (call.opt.list) listed.append(name).append(" ");
      ++done;
    }
  }
  return done;
}

// After a refused hand-over: removes the commands this load registered. A command
// of the same name that the library did not register (a built-in it could not
// displace) stays.
void unregister_loaded(vexaInterp *interp, void *handle, const Exports &e) {
  int32_t n = e.count ? e.count() : 0;
  const char *const *commands = e.commands ? e.commands() : nullptr;
  const char *const *functions = e.functions ? e.functions() : nullptr;
  if (!commands || !functions) return;
  for (int32_t i = 0; i < n && commands[i]; ++i) {
    auto entry = export_of<vexaCmdFunc>(handle, text_or_empty(functions[i]));
    if (!entry) continue;
    vexaCmd *cmd = vexaGetCommand(interp, commands[i]);
    if (cmd && cmd->handler == entry) vexaUnregisterCommand(interp, commands[i]);
  }
}

int32_t hand_over_routines(const Exports &e) {
  return e.routines(vexaGetVar, set_var, append_dynamic, free_and_null, vexaFrameAtLevel, vexaFindCommandIndex,
                    vexaGetCommand, TclTokenised3, free_string_array, vexaSetResult, malloc, free, vexaArrayGet,
                    vexaArraySet, append_string_array, vexaUnsetVar, vexaSetCore);
}

// Steps 5 onwards: everything after the names are known.
int load_or_query(LibCall &call) {
  const LibOptions &opt = call.opt;
  const char *module = call.module.c_str();
  int32_t index = find_module(module);
  void *handle = index >= 0 ? loadedModules[index].handle : nullptr;
  if (index >= 0 && opt.verbose && !opt.unload) console_printf("lib: Module %s already loaded\r\n", module);

  if (opt.unload) {
    if (index < 0) return fail(call, "%s: Module '%s' is not loaded", call.word, module);
    auto cleanup = export_of<vexaCleanupExport>(handle, VEXA_EXPORT_CLEANUP);
    if (cleanup && cleanup(0) == kBusy) {
      vexaSetResult(call.interp, "0", 0);
      return fail(call, "%s: Module %s is busy. Can't be unloaded", call.word, module);
    }
  }
  if (opt.commands || opt.info) {
    if (index < 0) return fail(call, "%s: Module '%s' is not loaded", call.word, module);
    return opt.commands ? answer_commands(call, handle) : answer_info(call, handle);
  }
  if (!opt.unload && !opt.replace && index >= 0) {
    if (!opt.description) return fail(call, "%s: Library '%s' already loaded", call.word, module);
    auto comment = export_of<vexaTextExport>(handle, VEXA_EXPORT_COMMENT);
    vexaSetResult(call.interp, comment ? text_or_empty(comment()) : "", 0);
    return VEXA_OK;
  }

  if (index < 0) {
    handle = open_library(call);
    if (!handle) return refuse_library(call);
    if (const char *missing = missing_plugin_export(handle)) return refuse_non_plugin(call, handle, missing);
    index = add_module(module, handle);
    if (index < 0) {
      library_close(handle);
      throw std::bad_alloc();
    }
  }
  if (bad_handle(handle)) {
    if (opt.unload) return fail(call, "%s: Can't find or unload library '%s'", call.word, call.file.c_str());
    return fail(call, "%s: Can't load library '%s' (Bad handle 0x%lx)", call.word, call.file.c_str(),
                handle_number(handle));
  }

  Exports e = look_up_exports(handle);
  if (!opt.unload) {
    if (auto init = export_of<vexaCountExport>(handle, VEXA_EXPORT_INIT)) init();
    loadedModules[index].pump = export_of<vexaCountExport>(handle, VEXA_EXPORT_PUMP);
    take_output_duty(loadedModules[index], export_of<vexaCountExport>(handle, VEXA_EXPORT_FLUSH));
  }
  std::string listed;
  int32_t count = register_commands(call, handle, e, listed);

  if (opt.unload) {
    library_close(handle);
    remove_module(index);
  }
  if (opt.list && !opt.unload) {
    if (!listed.empty()) listed.pop_back();
    vexaSetResult(call.interp, listed.c_str(), 0);
  } else {
    if (opt.verbose || debug_flag) {
      if (opt.unload)
        console_printf("%s: Unloaded '%s'\r\n", call.word, call.file.c_str());
      else
        console_printf("%s: Loaded %s - %li command(s)'\r\n", call.word, call.file.c_str(), static_cast<long>(count));
    }
    char number[16];
    snprintf(number, sizeof number, "%li", static_cast<long>(count));
    vexaSetResult(call.interp, number, 0);
  }
  if (opt.unload) return VEXA_OK;

  if (!e.routines) return VEXA_OK;
  if (bad_handle(handle)) return fail(call, "lib: Bad DLL handle 0x%lx. Check library version", handle_number(handle));
  int32_t answer = hand_over_routines(e);
  if (answer == kHandedOver) return VEXA_OK;
  ++load_failures;
  unregister_loaded(call.interp, handle, e);
  library_close(handle);
  remove_module(index);
  // This report names no location.
  if (!call.opt.complain) return VEXA_OK;
  return vexaReportError(call.interp,
                         "lib: Error exporting common functions for '%s'. Check library version (%li export(s))\r\n",
                         module, static_cast<long>(answer));
}

}  // namespace

int vexaCommandLib(vexaInterp *interp, int32_t argc, char **argv, void *) {
  if (argc < 2) return vexaWrongArgs(interp, argc, argv);
  LibCall call{interp, argv[0], read_options(argc, argv), {}, {}};
  if (call.opt.loaded && argc >= 3) {
    const char *name = strcmp(argv[1], "-loaded") == 0 ? argv[2] : argv[1];
    vexaSetResult(interp, find_module(name) >= 0 ? "1" : "0", 0);
    return VEXA_OK;
  }
  if (call.opt.modules) {
    std::string names;
    for (int32_t k = 0; k < vexaLoadedModuleCount; ++k) {
      if (k) names += ' ';
      names += loadedModules[k].name;
    }
    vexaSetResult(interp, names.c_str(), 0);
    return VEXA_OK;
  }
  char place[160];
  snprintf(place, sizeof place, "%s: Unhandled exception", argv[0]);
  try {
    resolve_names(call, argv[1]);
    return load_or_query(call);
  } catch (const VexaFault &) {
    report_exception(place, nullptr);
    throw;
  } catch (const std::bad_alloc &) {
    report_exception(place, nullptr);
    throw;
  } catch (...) {
    report_exception(place, nullptr);
    throw VexaFault{"Unhandled exception"};
  }
}

void vexaReleasePluginList() {
  for (int32_t k = 0; k < vexaLoadedModuleCount; ++k) free(loadedModules[k].name);
  free(loadedModules);
  loadedModules = nullptr;
  vexaLoadedModuleCount = 0;
}

int32_t vexaPluginLoadFailures() { return load_failures; }

int32_t vexaPumpPluginMessages() {
  int32_t served = 0;
  for (int32_t k = 0; k < vexaLoadedModuleCount; ++k) {
    if (!loadedModules[k].pump) continue;
    loadedModules[k].pump();
    ++served;
  }
  return served;
}

// ---- The built-in words ----

namespace {

const vexaBuiltin builtins[] = {
    {"lib", vexaCommandLib},
};

}  // namespace

const vexaBuiltinTable vexaPluginLoaderCommands = vexaTableOf(builtins);
