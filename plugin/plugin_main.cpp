// vexa_win's side of the plug-in protocol: its name lists and texts, the hand-over
// of the host's common routines, the busy answer that guards unloading, the
// host-link check vexa_init and the plug-in's own fault report.
#include "plugin/plugin_main.h"

#include <cstdio>
#include <initializer_list>

#include "incw/console.h"
#include "platform/library.h"
#include "plugin/x11_window.h"

vexaCommonRoutines host_routines{};

namespace {

const char *const kCommandList[] = {"win", "get_csidl", "ini", "bellcode", "rgb", nullptr};
const char *const kFunctionList[] = {"nemboCommandWin", "nemboGetCSIDL", "nemboINI", "nemboCommandBellcode",
                                     "nemboCommandRGB"};
// Entries of both lists the loader registers.
constexpr int32_t kExportCount = 5;
static_assert(kExportCount <= static_cast<int32_t>(sizeof kFunctionList / sizeof kFunctionList[0]));

constexpr int32_t kVersion = 109;
constexpr const char *kDate = "20230512";
constexpr const char *kComment = "Console Window Graphics Plugin";

// The host commands a linked host has, in the order they are checked.
const char *const kHostCommands[] = {"eval", "vars", "subst", "set", "expr", "run"};
constexpr int kHostCommandCount = sizeof kHostCommands / sizeof kHostCommands[0];

// Set by the first successful check and kept while the library stays loaded.
int16_t linked = 0;
// The records found by the check; kept, not used otherwise.
vexaCmd *host_commands[kHostCommandCount];

template <typename T>
int32_t store_routine(T &slot, T routine) {
  slot = routine;
  return routine != nullptr ? 1 : 0;
}

// The drawing libraries keep start-up data for the life of the process (pixman
// never releases what its constructor allocated), so once this library has
// brought them in they stay, and unloading the plug-in leaves nothing behind.
__attribute__((constructor)) void keep_drawing_libraries_resident() {
  for (const char *name : {"libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6"})
    library_keep_resident(name);
}

}  // namespace

// ---------------------------------------------------------------- host routines

vexaCmd *host_get_command(vexaInterp *interp, const char *name) {
  return host_routines.get_command ? host_routines.get_command(interp, name) : nullptr;
}

int host_set_result(vexaInterp *interp, const char *text, int32_t len) {
  if (host_routines.set_result) host_routines.set_result(interp, text, len);
  return 0;
}

// ---------------------------------------------------------------- host-link check

int report_exception(const char *place, const char *detail) {
  console_set_attr(CONSOLE_RED);
  console_printf("\r\nException in [%s] at line %li", place ? place : "", static_cast<long>(_source_line));
  if (detail && *detail) console_printf(" (%s)", detail);
  console_reset_attr();
  console_printf("\n");
  return 1;
}

int vexa_init(vexaInterp *interp) {
  if (linked) return 0;
  try {
    SOURCE_LINE();
    for (int i = 0; i < kHostCommandCount; i++) {
      host_commands[i] = host_get_command(interp, kHostCommands[i]);
      if (host_commands[i] == nullptr) {
        char place[64];
        snprintf(place, sizeof place, "vexa_init: %s not linked\n", kHostCommands[i]);
        return report_exception(place, nullptr);
      }
    }
    linked = 1;
    return 0;
  } catch (...) {
    return report_exception("vexa_init: Exception", nullptr);
  }
}

void vexa_init_reset() {
  linked = 0;
  for (vexaCmd *&record : host_commands) record = nullptr;
}

// ---------------------------------------------------------------- exports

VEXA_EXPORT int32_t _get_dll_version(void) { return kVersion; }

VEXA_EXPORT const char *_get_dll_date(void) { return kDate; }

VEXA_EXPORT const char *_get_dll_comment(void) { return kComment; }

VEXA_EXPORT const char *const *_get_command_list(void) { return kCommandList; }

VEXA_EXPORT const char *const *_get_function_list(void) { return kFunctionList; }

VEXA_EXPORT int32_t _get_export_count(void) { return kExportCount; }

VEXA_EXPORT int32_t _export_common_routines(vexaGetVarRoutine get_var, vexaSetVarRoutine set_var,
                                            vexaAppendDynamicRoutine append_dynamic,
                                            vexaFreeAndNullRoutine free_and_null,
                                            vexaFrameAtLevelRoutine frame_at_level,
                                            vexaFindCommandIndexRoutine find_command_index,
                                            vexaGetCommandRoutine get_command, vexaTokeniseRoutine tokenise,
                                            vexaFreeStringArrayRoutine free_string_array,
                                            vexaSetResultRoutine set_result, vexaHostAllocRoutine host_alloc,
                                            vexaHostFreeRoutine host_free, vexaArrayGetRoutine array_get,
                                            vexaArraySetRoutine array_set,
                                            vexaAppendStringArrayRoutine append_string_array,
                                            vexaUnsetVarRoutine unset_var, vexaSetCoreRoutine set_core) {
  vexaCommonRoutines &r = host_routines;
  return store_routine(r.get_var, get_var) + store_routine(r.set_var, set_var) +
         store_routine(r.append_dynamic, append_dynamic) + store_routine(r.free_and_null, free_and_null) +
         store_routine(r.frame_at_level, frame_at_level) + store_routine(r.find_command_index, find_command_index) +
         store_routine(r.get_command, get_command) + store_routine(r.tokenise, tokenise) +
         store_routine(r.free_string_array, free_string_array) + store_routine(r.set_result, set_result) +
         store_routine(r.host_alloc, host_alloc) + store_routine(r.host_free, host_free) +
         store_routine(r.array_get, array_get) + store_routine(r.array_set, array_set) +
         store_routine(r.append_string_array, append_string_array) + store_routine(r.unset_var, unset_var) +
         store_routine(r.set_core, set_core);
}

VEXA_EXPORT int32_t _lib_cleanup(int32_t) { return window_busy() != 0 ? 255 : 0; }

VEXA_EXPORT int32_t _flush_output(void) {
  x11_host_sends_held();
  x11_send_held();
  return 0;
}

VEXA_EXPORT int32_t _pump_messages(void) {
  try {
    pump_messages();
  } catch (...) {
    report_exception("_pump_messages", nullptr);
  }
  return 0;
}
