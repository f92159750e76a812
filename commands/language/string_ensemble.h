// The string command with its subcommands, and the stand-alone commands for
// case, trimming, filtering, prefixes and suffixes, columns, glob matching,
// character replacement, wide text, MD5 digests, random texts and ranges.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "md5_file": path
int vexaCommandMd5File(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaStringEnsembleCommands;
