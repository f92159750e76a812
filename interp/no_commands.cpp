// An empty registration: the core linked without any command area, built only to
// prove that the core needs nothing from the commands.
#include "interp/hooks.h"

const vexaHooks vexa_hooks = {};

void vexaRegisterCoreCommands(vexaInterp *, int16_t) {}
