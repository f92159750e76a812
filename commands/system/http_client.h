// The HTTP client command http (one GET or HEAD request, answering the raw
// response) and the URL form coders behind urlencode and urldecode.
#pragma once

#include <cstdint>

struct vexaInterp;

// http url ?port? ?variable? ?-nocomplain? ?-head? ?-1? ?-t seconds? ?-u user? ?-p password?
int vexaCommandHttp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUrlEncode(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandUrlDecode(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// Letters, digits and "$-_.!*'()," stay, a blank becomes "+", every other byte
// "%XX" (upper case). A new dynamic string; null for a null text.
char *url_encode(const char *text);
// "+" becomes a blank and "%XX" its byte (a zero byte ends the text); a "%" among
// the last two characters stays. A new dynamic string; null for a null text.
char *url_decode(const char *text);
