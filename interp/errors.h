// Error reporting: the central reporter with its quiet flag and on_error hook,
// numbered error texts, fault reports, and the evaluator's trace hooks.
#pragma once

#include <cstdarg>

#include "incw/source_line.h"
#include "interp/vexa.h"

class Stack;

extern int16_t suppress_next_error;
extern int16_t single_step;
extern int16_t trace_to_log;
extern Stack *_trace_stack;

// Formats and reports an error; 1, or 0 when on_error took it over.
int vexaReportError(vexaInterp *interp, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Reports an error of a command or of the evaluator: the text of format, then
// " at level %i in %s\r\n" with the current frame's level and procedure name.
// Answers what vexaReportError answers.
int vexaReportErrorAt(vexaInterp *interp, const char *format, ...) __attribute__((format(printf, 2, 3)));
int vexaReportErrorAtV(vexaInterp *interp, const char *format, va_list args);
// True when the last vexaReportError printed its text (the evaluator's near-term
// echo follows only a printed report).
bool vexaLastReportPrinted();
// The codes of vexaSetError, stored in ::errorCode with their text in ::errorMsg.
enum : int {
  VEXA_ERR_NONE = 0,                  // "No error"
  VEXA_ERR_SYNTAX = 1,                // "Syntax error"
  VEXA_ERR_EXPECTED_INTEGER = 2,      // "Expected integer"
  VEXA_ERR_STACK_OVERFLOW = 3,        // "Stack overflow"
  VEXA_ERR_VELEMENT = 4,              // "Error calling Velement"
  VEXA_ERR_MEMORY = 5,                // "Memory allocation"
  VEXA_ERR_STRUCT_MEMBER_UNSET = 6,   // "Can't unset a struct member"
  VEXA_ERR_OTHER = 7,                 // "Error", also for any unknown code
};
int vexaSetError(vexaInterp *interp, int code, const char *text);
// Refuses a block over VEXA_MAX_BLOCK (incw/size_limit.h) that a script asked for,
// before anything is allocated: the memory-allocation error of vexaSetError under
// the command word, with its text as the result. Returns VEXA_ERROR.
int vexaRefuseBlock(vexaInterp *interp, const char *word);
// Memory ran out for what the command `word` was making: the same report.
int vexaMemoryError(vexaInterp *interp, const char *word);
// A write of the command `word` failed with the system's error number: the
// reason becomes the result and is reported; returns VEXA_ERROR. The report may
// find no working output itself: the console writer then tells standard error.
int vexaWriteFailed(vexaInterp *interp, const char *word, int error);
int vexaCallOnError(vexaInterp *interp);
void report_exception(const char *place, const char *detail);
int print_visible(char replacement, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Evaluator hooks around a handler call.
void vexaTraceExec(vexaInterp *interp, int32_t argc, char **argv);
void vexaTraceReturn(vexaInterp *interp, int32_t argc, char **argv);
bool vexaIsTraced(vexaInterp *interp, const char *word);
// Pushes the call-stack entry; false when the stack was full (nothing pushed).
bool vexaTracePush(int32_t argc, char **argv);
void vexaTracePop();
// Empties the call-stack entries and the traced-call record (at process exit).
void vexaTraceRelease();
// The single-step prompt; VEXA_OK to run the command, VEXA_STOP to end evaluation.
int vexaSingleStep(vexaInterp *interp, int32_t argc, char **argv);

// Tests only: where the single-step prompt reads its keys (null: the console's
// key reader). A reader answers a key code, 27 for end of input.
typedef int (*vexaKeyReader)();
void vexaSetStepKeyReader(vexaKeyReader reader);
