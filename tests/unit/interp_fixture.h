// A fully registered interpreter for routine tests, released completely after
// each test so the leak checker sees only real leaks.
#pragma once

#include <cstdlib>
#include <string>

#include "interp/lifecycle.h"
#include "interp/variables.h"
#include "interp/vexa.h"
#include "platform/console.h"

inline void release_test_interp(vexaInterp *interp) {
  vexaCheckConsistency(interp);
  bool was_global = _pglobal_interp == interp;
  vexaFreeInterp(interp);
  if (was_global) _pglobal_interp = nullptr;
}

// Prepares an interpreter with every built-in and captures console output.
struct InterpFixture {
  vexaInterp interp{};
  std::string output;
  void open() {
    vexaCreateInterp(&interp);
    term_capture_begin(&output);
  }
  void close() {
    term_capture_end();
    release_test_interp(&interp);
  }
  int eval(const std::string &script) { return vexaEval(&interp, script.c_str(), 0, 0, nullptr); }
  std::string result() const { return vexaResultText(&interp); }
};
