// A host for the plug-in's end-to-end tests: the interpreter with every built-in,
// the loader "lib", and stand-ins for the host commands a plug-in checks for that
// this build does not have yet. Usage: win_test_host SCRIPT_FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/system/plugin_loader.h"
#include "interp/lifecycle.h"
#include "interp/vexa.h"

namespace {

// Stands in for a host command that a plug-in only looks up: answers "" and 0.
int stand_in(vexaInterp *interp, int32_t, char **, void *) {
  vexaSetResult(interp, "", 0);
  return VEXA_OK;
}

void register_if_missing(vexaInterp *interp, const char *name, vexaCmdFunc handler) {
  if (!vexaGetCommand(interp, name)) vexaRegisterCommand(interp, name, handler, nullptr, 0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: win_test_host SCRIPT_FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "win_test_host: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();

  static vexaInterp interp{};
  vexaCreateInterp(&interp);
  register_if_missing(&interp, "lib", vexaCommandLib);
  for (const char *name : {"eval", "vars", "subst", "set", "expr", "run"}) register_if_missing(&interp, name, stand_in);

  int status = vexaEval(&interp, script.c_str(), 0, 0, nullptr);
  // The last result, for the tests that look at what the script computed.
  printf("\nwin_test_host: result %s\n", vexaResultText(&interp));
  fflush(stdout);
  if (status != VEXA_OK) fprintf(stderr, "win_test_host: status %d: %s\n", status, vexaResultText(&interp));
  return 0;
}
