// The screensaver script that driftglow carries and runs.
#pragma once

extern const char *const vexaEmbeddedScriptText;
