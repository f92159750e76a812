// The entry point of driftglow: checks the command line, then prepares and runs
// the embedded screensaver script.
#include "interp/embedded_script.h"
#include "interp/host.h"

int main(int argc, char **argv) {
  bool echo = vexaHostCheckArguments(argc, argv);
  return vexaHostRunScript(embedded_script_text, argc, argv, echo, false);
}
