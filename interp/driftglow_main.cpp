// The entry point of driftglow: answers its Linux information words, takes out a
// screensaver manager's words, checks the rest of the command line, then prepares
// and runs the embedded script.
#include "commands/system/plugin_loader.h"
#include "interp/embedded_script.h"
#include "interp/host.h"
#include "interp/saver_manager.h"
#include "platform/process.h"

int main(int argc, char **argv) {
  platform_start_program();
  vexaHostAnswerInfoWords(argc, argv, VEXA_PROJECT_VERSION);
  saver_target target{};
  if (!vexaHostTakeManagerWords(&argc, argv, &target)) return 1;
  bool echo = vexaHostCheckArguments(argc, argv);
  vexaHostEnterSaverMode(target);
  int code = vexaHostRunScript(vexaEmbeddedScriptText, argc, argv, echo, false);
  return vexaHostSaverExitCode(code, vexaPluginLoadFailures() > 0);
}
