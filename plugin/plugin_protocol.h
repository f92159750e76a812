// The plug-in protocol, shared by the host's loader and every plug-in library: the
// handler type, the seventeen common routines in the order they are handed over,
// and the exports a plug-in provides under plain C names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/vexa.h"

// Marks one of a library's protocol exports. A plug-in is built with hidden
// visibility and a version script, so only these names leave the library.
#define VEXA_EXPORT extern "C" __attribute__((visibility("default")))

// A plug-in command handler has the host's handler signature; it answers only 0
// or 1 and passes every result text through the host's vexaSetResult.
typedef vexaCmdFunc vexaPluginHandler;

// ---- The common routines, numbered in hand-over order ----
typedef vexaVar *(*vexaGetVarRoutine)(vexaInterp *interp, const char *name, int32_t level);          // 1
typedef int (*vexaSetVarRoutine)(vexaInterp *interp, const char *name, const char *value, void *unused);  // 2
typedef char *(*vexaAppendDynamicRoutine)(char **slot, const char *text, int32_t n);                 // 3
typedef char *(*vexaFreeAndNullRoutine)(char **slot);                                                // 4
typedef vexaCallFrame *(*vexaFrameAtLevelRoutine)(vexaInterp *interp, int32_t level);                // 5
typedef int32_t (*vexaFindCommandIndexRoutine)(vexaCmd *table, int32_t count, const char *name);     // 6
typedef vexaCmd *(*vexaGetCommandRoutine)(vexaInterp *interp, const char *name);                     // 7
typedef int32_t (*vexaTokeniseRoutine)(const char *list, char ***slot, int16_t count_only, void *unused);  // 8
typedef int32_t (*vexaFreeStringArrayRoutine)(char ***slot, int32_t count);                          // 9
typedef int (*vexaSetResultRoutine)(vexaInterp *interp, const char *text, int32_t len);              // 10
typedef void *(*vexaHostAllocRoutine)(size_t size);                                                  // 11
typedef void (*vexaHostFreeRoutine)(void *block);                                                    // 12
typedef int (*vexaArrayGetRoutine)(vexaInterp *interp, const char *name, const char *subscript, char **value,
                                   int16_t ignore_case);                                             // 13
typedef int (*vexaArraySetRoutine)(vexaInterp *interp, const char *name, const char *subscript, const char *value,
                                   int16_t unused, int16_t is_protected, int16_t ignore_case);       // 14
typedef int32_t (*vexaAppendStringArrayRoutine)(char ***slot, int32_t count, const char *const *items, int32_t n,
                                                int32_t maximum);                                    // 15
typedef int (*vexaUnsetVarRoutine)(vexaInterp *interp, const char *name);                            // 16
typedef int (*vexaSetCoreRoutine)(vexaInterp *interp, const char *name, const char *value, int16_t flag);  // 17

enum : int32_t { VEXA_COMMON_ROUTINE_COUNT = 17 };

// The seventeen routines as one record, fields in hand-over order.
struct vexaCommonRoutines {
  vexaGetVarRoutine get_var;                          // vexaGetVar
  vexaSetVarRoutine set_var;                          // set_var
  vexaAppendDynamicRoutine append_dynamic;            // append_dynamic
  vexaFreeAndNullRoutine free_and_null;               // free_and_null
  vexaFrameAtLevelRoutine frame_at_level;             // vexaFrameAtLevel
  vexaFindCommandIndexRoutine find_command_index;     // vexaFindCommandIndex
  vexaGetCommandRoutine get_command;                  // vexaGetCommand
  vexaTokeniseRoutine tokenise;                       // TclTokenised3
  vexaFreeStringArrayRoutine free_string_array;       // free_string_array
  vexaSetResultRoutine set_result;                    // vexaSetResult
  vexaHostAllocRoutine host_alloc;                    // the host's malloc
  vexaHostFreeRoutine host_free;                      // the host's free
  vexaArrayGetRoutine array_get;                      // vexaArrayGet
  vexaArraySetRoutine array_set;                      // vexaArraySet
  vexaAppendStringArrayRoutine append_string_array;   // append_string_array
  vexaUnsetVarRoutine unset_var;                      // vexaUnsetVar
  vexaSetCoreRoutine set_core;                        // vexaSetCore
};

// ---- Export types ----
typedef int32_t (*vexaVersionExport)(void);                 // _get_dll_version
typedef const char *(*vexaTextExport)(void);                // _get_dll_date, _get_dll_comment
typedef const char *const *(*vexaNameListExport)(void);     // _get_command_list, _get_function_list
typedef int32_t (*vexaCountExport)(void);                   // _get_export_count, _lib_init, _pump_messages, _flush_output
typedef int32_t (*vexaCleanupExport)(int32_t unused);       // _lib_cleanup
typedef int32_t (*vexaExportRoutinesExport)(vexaGetVarRoutine, vexaSetVarRoutine, vexaAppendDynamicRoutine,
                                            vexaFreeAndNullRoutine, vexaFrameAtLevelRoutine,
                                            vexaFindCommandIndexRoutine, vexaGetCommandRoutine, vexaTokeniseRoutine,
                                            vexaFreeStringArrayRoutine, vexaSetResultRoutine, vexaHostAllocRoutine,
                                            vexaHostFreeRoutine, vexaArrayGetRoutine, vexaArraySetRoutine,
                                            vexaAppendStringArrayRoutine, vexaUnsetVarRoutine, vexaSetCoreRoutine);

// ---- Export names, as the loader looks them up ----
#define VEXA_EXPORT_FUNCTION_LIST "_get_function_list"
#define VEXA_EXPORT_COMMAND_LIST "_get_command_list"
#define VEXA_EXPORT_COUNT "_get_export_count"
#define VEXA_EXPORT_VERSION "_get_dll_version"
#define VEXA_EXPORT_DATE "_get_dll_date"
#define VEXA_EXPORT_COMMENT "_get_dll_comment"
#define VEXA_EXPORT_ROUTINES "_export_common_routines"
#define VEXA_EXPORT_CLEANUP "_lib_cleanup"
#define VEXA_EXPORT_INIT "_lib_init"
#define VEXA_EXPORT_PUMP "_pump_messages"
#define VEXA_EXPORT_FLUSH "_flush_output"

// ---- The exports a plug-in defines ----
// Every export is safe to call before _export_common_routines.
extern "C" {
// The version times 100 (109 shows as 1.09).
__attribute__((visibility("default"))) int32_t _get_dll_version(void);
// Static texts of the library: its date and its one-line description.
__attribute__((visibility("default"))) const char *_get_dll_date(void);
__attribute__((visibility("default"))) const char *_get_dll_comment(void);
// The command names, ended by a null pointer; the entry-point names, index-parallel
// to it and without a terminator; and how many entries of both the loader reads.
__attribute__((visibility("default"))) const char *const *_get_command_list(void);
__attribute__((visibility("default"))) const char *const *_get_function_list(void);
__attribute__((visibility("default"))) int32_t _get_export_count(void);
// Stores the seventeen routines (null ones too); answers how many were not null.
__attribute__((visibility("default"))) int32_t _export_common_routines(
    vexaGetVarRoutine, vexaSetVarRoutine, vexaAppendDynamicRoutine, vexaFreeAndNullRoutine, vexaFrameAtLevelRoutine,
    vexaFindCommandIndexRoutine, vexaGetCommandRoutine, vexaTokeniseRoutine, vexaFreeStringArrayRoutine,
    vexaSetResultRoutine, vexaHostAllocRoutine, vexaHostFreeRoutine, vexaArrayGetRoutine, vexaArraySetRoutine,
    vexaAppendStringArrayRoutine, vexaUnsetVarRoutine, vexaSetCoreRoutine);
// 255 while the plug-in is busy and must not be unloaded, else 0.
__attribute__((visibility("default"))) int32_t _lib_cleanup(int32_t unused);
// Optional: called after loading and on "-replace" (its answer is ignored).
__attribute__((visibility("default"))) int32_t _lib_init(void);
// Optional: dispatches the waiting events of the library's own windows; the host
// calls it from its message pumps. Answers 0.
__attribute__((visibility("default"))) int32_t _pump_messages(void);
// Optional: sends the drawing the library holds back to the display. A host that
// calls it once after loading promises to call it again before every wait (a
// sleep, a wait for input, a child or a peer); until that first call the library
// sends each drawing at once. Answers 0.
__attribute__((visibility("default"))) int32_t _flush_output(void);

// The command handlers of vexa_win.
__attribute__((visibility("default"))) int nemboCommandWin(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
__attribute__((visibility("default"))) int nemboGetCSIDL(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
__attribute__((visibility("default"))) int nemboINI(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
__attribute__((visibility("default"))) int nemboCommandBellcode(vexaInterp *interp, int32_t argc, char **argv,
                                                                void *privdata);
__attribute__((visibility("default"))) int nemboCommandRGB(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
}
