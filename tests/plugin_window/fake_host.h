// A fake host for in-process plug-in tests: it hands the plug-in the seventeen
// common routines, answers routine 7 for the host commands (any of them can be
// made missing), records routine 10, and counts calls of every other routine,
// which the plug-in must never make.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/console.h"
#include "plugin/plugin_main.h"
#include "plugin/window.h"

struct fake_host {
  static inline std::set<std::string> missing;  // host commands routine 7 does not find
  static inline std::string result;
  static inline int32_t result_sets = 0;
  static inline int32_t forbidden_calls = 0;
  static inline vexaCmd command{};

  static vexaCmd *get_command(vexaInterp *, const char *name) { return missing.count(name) ? nullptr : &command; }
  static int set_result(vexaInterp *, const char *text, int32_t len) {
    result = len < 1 ? std::string(text ? text : "") : std::string(text, static_cast<size_t>(len));
    result_sets++;
    return 0;
  }
  // Every other slot: recorded as a fault of the plug-in.
  template <typename R, typename... A>
  static R trap(A...) {
    forbidden_calls++;
    if constexpr (!std::is_void_v<R>) return R{};
  }

  // Hands over all routines; answers what the plug-in answered.
  static int32_t install() {
    missing.clear();
    result = "<unset>";
    result_sets = 0;
    forbidden_calls = 0;
    return _export_common_routines(
        trap<vexaVar *, vexaInterp *, const char *, int32_t>, trap<int, vexaInterp *, const char *, const char *, void *>,
        trap<char *, char **, const char *, int32_t>, trap<char *, char **>, trap<vexaCallFrame *, vexaInterp *, int32_t>,
        trap<int32_t, vexaCmd *, int32_t, const char *>, get_command,
        trap<int32_t, const char *, char ***, int16_t, void *>, trap<int32_t, char ***, int32_t>, set_result,
        trap<void *, size_t>, trap<void, void *>,
        trap<int, vexaInterp *, const char *, const char *, char **, int16_t>,
        trap<int, vexaInterp *, const char *, const char *, const char *, int16_t, int16_t, int16_t>,
        trap<int32_t, char ***, int32_t, const char *const *, int32_t, int32_t>, trap<int, vexaInterp *, const char *>,
        trap<int, vexaInterp *, const char *, const char *, int16_t>);
  }
};

// Runs one win command through the exported handler, capturing the console.
struct win_call {
  int status;
  std::string output;
};

inline win_call run_win(const std::vector<std::string> &words) {
  static vexaInterp interp{};
  std::vector<std::string> copies(words);
  std::vector<char *> argv;
  for (std::string &word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  win_call call{};
  term_capture_begin(&call.output);
  call.status = nemboCommandWin(&interp, static_cast<int32_t>(words.size()), argv.data(), nullptr);
  term_capture_end();
  return call;
}

// Forgets every trace of earlier tests: window state, display, host-link check.
inline void reset_plugin() {
  x11_shutdown();
  win_state_reset();
  vexa_init_reset();
  fake_host::install();
}
