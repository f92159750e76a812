// A small plug-in for the loader's tests, built in several variants from this one
// source: a complete one, one that refuses the hand-over of the common routines,
// one whose function list names an entry point it lacks, one without a message
// pump, and a library with no protocol exports at all. Its state lets tests see a
// fresh load.
#include <cstdio>

#include "plugin/plugin_protocol.h"

#if !defined(TEST_PLUGIN_BARE)

namespace {

vexaCommonRoutines routines{};
int32_t busy = 0;
int32_t init_calls = 0;
int32_t pump_calls = 0;

// State in an inline function: it must go away with the library like any other.
inline int32_t &command_calls() {
  static int32_t calls = 0;
  return calls;
}

int answer(vexaInterp *interp, long value) {
  char text[32];
  snprintf(text, sizeof text, "%li", value);
  if (routines.set_result) routines.set_result(interp, text, 0);
  return 0;
}

#if defined(TEST_PLUGIN_MISSING_ENTRY)
constexpr int32_t kExports = 3;
#else
constexpr int32_t kExports = 2;
#endif
const char *const kCommands[] = {"ptest_count", "ptest_busy", "ptest_gone", nullptr};
const char *const kFunctions[] = {"ptest_count", "ptest_busy", "ptest_gone"};

}  // namespace

extern "C" {

// "ptest_count": how often a command of this library ran since it was loaded.
VEXA_EXPORT int ptest_count(vexaInterp *interp, int32_t, char **, void *) { return answer(interp, ++command_calls()); }

// "ptest_busy 0|1": sets what _lib_cleanup answers; answers the _lib_init calls.
VEXA_EXPORT int ptest_busy(vexaInterp *interp, int32_t argc, char **argv, void *) {
  ++command_calls();
  if (argc > 1) busy = argv[1][0] == '1';
  return answer(interp, init_calls);
}

// Tests only: the routines as handed over, and how often the host pumped.
VEXA_EXPORT const vexaCommonRoutines *ptest_routines(void) { return &routines; }
VEXA_EXPORT int32_t ptest_pump_calls(void) { return pump_calls; }

VEXA_EXPORT int32_t _get_dll_version(void) { return 109; }
VEXA_EXPORT const char *_get_dll_date(void) { return "20230512"; }
VEXA_EXPORT const char *_get_dll_comment(void) { return "Loader test plug-in"; }
VEXA_EXPORT const char *const *_get_command_list(void) { return kCommands; }
VEXA_EXPORT const char *const *_get_function_list(void) { return kFunctions; }
VEXA_EXPORT int32_t _get_export_count(void) { return kExports; }
VEXA_EXPORT int32_t _lib_cleanup(int32_t) { return busy ? 255 : 0; }
VEXA_EXPORT int32_t _lib_init(void) { return ++init_calls; }
#if !defined(TEST_PLUGIN_NO_PUMP)
VEXA_EXPORT int32_t _pump_messages(void) { return ++pump_calls; }
#endif

VEXA_EXPORT int32_t _export_common_routines(vexaGetVarRoutine a1, vexaSetVarRoutine a2, vexaAppendDynamicRoutine a3,
                                            vexaFreeAndNullRoutine a4, vexaFrameAtLevelRoutine a5,
                                            vexaFindCommandIndexRoutine a6, vexaGetCommandRoutine a7,
                                            vexaTokeniseRoutine a8, vexaFreeStringArrayRoutine a9,
                                            vexaSetResultRoutine a10, vexaHostAllocRoutine a11,
                                            vexaHostFreeRoutine a12, vexaArrayGetRoutine a13,
                                            vexaArraySetRoutine a14, vexaAppendStringArrayRoutine a15,
                                            vexaUnsetVarRoutine a16, vexaSetCoreRoutine a17) {
  routines = vexaCommonRoutines{a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17};
#if defined(TEST_PLUGIN_REFUSES)
  return 16;  // as a plug-in that found one routine missing
#else
  return 17;
#endif
}

}  // extern "C"

#else  // TEST_PLUGIN_BARE: a library, but no plug-in

VEXA_EXPORT int ptest_nothing(void) { return 0; }

#endif
