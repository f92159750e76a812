// Building a full interpreter; its release lives beside the script commands.
#include "interp/lifecycle.h"

#include "interp/host.h"

void vexaCreateInterp(vexaInterp *interp) {
  vexaInterpInit(interp);
  vexaRegisterCoreCommands(interp, 0);
}

void vexaCreateProgramInterp(vexaInterp *interp, int32_t count, char **words) {
  vexaCreateInterp(interp);
  vexaSetStartupVariables(interp, count, words);
}
