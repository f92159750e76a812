// The entry point of driftglow: takes out a screensaver manager's words, checks
// the rest of the command line, then prepares and runs the embedded script.
#include "interp/embedded_script.h"
#include "interp/host.h"
#include "interp/saver_manager.h"

int main(int argc, char **argv) {
  saver_target target{};
  if (!vexaHostTakeManagerWords(&argc, argv, &target)) return 1;
  bool echo = vexaHostCheckArguments(argc, argv);
  vexaHostEnterSaverMode(target);
  return vexaHostRunScript(vexaEmbeddedScriptText, argc, argv, echo, false);
}
