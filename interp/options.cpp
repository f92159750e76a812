// The process-wide option switches with their defaults, and the shared script
// path and host text.
#include "interp/options.h"

int16_t opt_autoexec = 1;
int32_t opt_echo = 0;
int16_t opt_verbose = 1;
int16_t opt_escape = 1;
int16_t opt_flow_eval = 1;
int16_t opt_preprocessor = 1;
int32_t opt_stacktrace = 0;
int32_t opt_breakpoint = 0;
int32_t opt_ndebug = 0;
int16_t debug_flag = 0;
char settings_path[261] = "";

char script_path[261] = "";
char shell_host_text[261] = "";

void vexaOptionSwitchesReset() {
  opt_autoexec = 1;
  opt_echo = 0;
  opt_verbose = 1;
  opt_escape = 1;
  opt_flow_eval = 1;
  opt_preprocessor = 1;
  opt_stacktrace = 0;
  opt_breakpoint = 0;
  opt_ndebug = 0;
  debug_flag = 0;
  settings_path[0] = 0;
}
