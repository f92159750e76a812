// Number conversions: radix and byte texts, bit reversal, digit groups, IPv4
// and date numbers, random numbers, real-number cuts and fractions, type casts,
// Fibonacci numbers, booleans, character codes, packed digits and enum.
#pragma once

#include <cstdint>

#include "interp/vexa.h"

// "comma": number ?separator? ?-round n?
int vexaCommandComma(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "ip_to_long": dotted-address
int vexaCommandIpToLong(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "long_to_ip": number
int vexaCommandLongToIp(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "iso_to_double": date-text
int vexaCommandIsoToDouble(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inttooct": value
int vexaCommandIntToOct(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inttobin": value ?-full? ?-noprefix?
int vexaCommandIntToBin(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "bintoint": binary-text
int vexaCommandBinToInt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "octtoint": octal-text
int vexaCommandOctToInt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "tohex": text ?length?
int vexaCommandToHex(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "fromhex": hex-text
int vexaCommandFromHex(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "inttohex": value ?-noprefix? ?-full?
int vexaCommandIntToHex(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "convbase": text base
int vexaCommandConvBase(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "baseconv": number base ?-ucase?
int vexaCommandBaseConv(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "hextoint": hex-text
int vexaCommandHexToInt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "bit": invert value ?-8? ?-16? ?-32? ?-64?
int vexaCommandBit(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "srand": ?seed?
int vexaCommandSrand(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "rndseq": low high
int vexaCommandRndSeq(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "rnd": low high
int vexaCommandRnd(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "rnd64": low high
int vexaCommandRnd64(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "fmod": x y
int vexaCommandFMod(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "asc": text
int vexaCommandAsc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "double_to_ctime": day-number
int vexaCommandDoubleToCtime(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "ctime_to_double": seconds
int vexaCommandCtimeToDouble(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "enum": name ?= value? name ... ?-nocomplain?
int vexaCommandEnum(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "char", "uchar", "short", "ushort", "long", "ulong", "int", "wide", "signed",
// "unsigned", "uint", "float", "double": value
int vexaCommandCType(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "fib": n
int vexaCommandFib(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "bool", "sbool", "true", "false": ?value?
int vexaCommandBool(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "fpart": x ?places?
int vexaCommandFPart(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "fraction", "integral": x
int vexaCommandFraction(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "mkn", "cvn": text
int vexaCommandCvnMkn(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "round": x ?places?
int vexaCommandRound(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "vfract": x ?places? ?-float?
int vexaCommandVFract(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "chr": code ?offset?
int vexaCommandChr(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "trunc": number places
int vexaCommandTrunc(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
