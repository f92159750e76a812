// Binary data: Base64 texts, byte strings held in ordinary variables (which may
// hold zero bytes and keep their byte count in the variable's size), and the
// encrypt/decrypt pair that scrambles a text with a key and carries it as Base64.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "base64 text ?-decode? ?-var? ?-wrap n? ?-format n?"
int vexaCommandBase64(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "binary tohex|fromhex|update|set|length|memcpy|readfile|base64 ..."
int vexaCommandBinary(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "encrypt text key ?-var?", "decrypt base64text key ?-var?"
int vexaCommandEncrypt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDecrypt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
