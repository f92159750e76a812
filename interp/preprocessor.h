// The macro preprocessor every script passes before it runs (comments, backslash
// escapes, "#" directives, word macros, the balance checks, the calc and expr
// groups) and the radix rewriter that turns 0x, &h, 0b, &b and 0o literals into
// decimal text.
#pragma once

#include <cstdint>

class KeyValueList;

// The line count at the last "{*}" the preprocessor met; the evaluator's
// "No variable" reports point there.
extern int32_t expand_hint_line;
// HTML framing of the failure report; nothing in this program turns it on.
extern int16_t cgi_mode;

// What one preprocessing run leaves for mppRun to judge.
struct MppCounters {
  int32_t brace_balance;    // "{" minus "}" outside double quotes
  int32_t bracket_balance;  // "[" minus "]"
  int32_t paren_balance;    // "(" minus ")"
  int32_t quote_count;
  int32_t line_count;       // line feeds passed
  int32_t open_brace_line;  // innermost brace still open, else the brace matched last
  int32_t last_close_brace_line;
  int32_t last_open_bracket_line;
  int32_t last_close_bracket_line;
  int32_t directive_line;
  int32_t error_line;
  int16_t error_recorded;  // an error line was recorded (line 0 included)
  int16_t bad_escape;
  int32_t depth;    // conditional depth
  int32_t failure;  // 0, or -12 for "#exit", -13 for a failed precedence pass
};

// Preprocesses the slot's text in place. Returns its new length, 0 for an empty
// result, or a negative failure code after printing the failure report; on a
// failure the slot holds what the run left (see mppPreprocess). conditions 0
// skips the evaluation of "#if" (counted true) and "#exec"; command and the last
// flag are accepted for the callers' sake and not used.
int32_t mppRun(char **slot, const char *command, int16_t conditions, int16_t unused);

// The two passes. Puts the new text in the slot and returns it; returns null and
// leaves the slot as it was when a pass was abandoned. Fills the counters.
char *mppPreprocess(char **slot, int16_t conditions, MppCounters *counters);

// Replaces every word of the slot's text that names a macro by its value (one
// level), then drops one double quote at the start and one at the end of the
// result. Returns the new text (also in the slot); null, slot unchanged, for an
// empty text.
char *mppExpandWords(char **slot, KeyValueList *definitions);

// Rewrites radix literals outside double quotes into decimal text in place.
// 1, or 0 when the slot holds no text.
int vexaConvertRadixLiterals(char **slot);
