// The string command with its subcommands, and the stand-alone commands for
// case, trimming, filtering, prefixes and suffixes, columns, glob matching,
// character replacement, wide text, MD5 digests, random texts and ranges.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "string": subcommand ...
int vexaCommandString(vexaInterp *interp, int32_t argc, char **argv, void *privdata);

// "tolower", "toupper": text
int vexaCommandToLower(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandToUpper(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "len": text
int vexaCommandLen(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "trim": text ?chars? ?-var?
int vexaCommandTrim(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "trimprefix", "trimsuffix": var text ?-nocase?
int vexaCommandTrimPrefix(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandTrimSuffix(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "filter": text set ?-exclude? ?-var? ?-nocase?
int vexaCommandFilter(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "match": ?-nocase? pattern text
int vexaCommandMatch(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "replacechar": name from to ?-mask?
int vexaCommandReplaceChar(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "slice": text stop ?stop ...?
int vexaCommandSlice(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "md5": text ?-var?
int vexaCommandMd5(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "md5_file": path
int vexaCommandMd5File(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "randomstr": length ?class? ?-var name? ?-nocomplain?
int vexaCommandRandomStr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "range": spec ?spec ...? ?-separator sep?
int vexaCommandRange(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "addslash": text ?-var? ?-unix?
int vexaCommandAddSlash(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "wchar_length", "wchar_to_string": var
int vexaCommandWcharLength(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandWcharToString(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
