// Variable commands beyond set/unset/upvar: global and static links, constants,
// let, append and setat, swap, clear, the lookups item, chain and type, subst,
// defined, varname, and the listings walk and vars.
#pragma once

#include "interp/vexa.h"

// "global": name ?name ...? ?-value value?
int vexaCommandGlobal(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "static": var ?value? ?-unset? ?-nocomplain?
int vexaCommandStatic(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "const": name value ?-nocomplain?
int vexaCommandConst(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "let": name ?name ...? op ?word ...? with op one of = := ++ -- += -=
int vexaCommandLet(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "append": var-or-element value ?value ...? ?-return?
int vexaCommandAppend(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "setat": var-or-element text start length
int vexaCommandSetAt(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "swap": name1 name2
int vexaCommandSwap(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "clear": ?-list?; also called with no words at all, which is a plain clear.
int nemboCommandClear(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "item": name ?default? ?-literal?
int vexaCommandItem(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "chain": name ?default? ?-depth n?
int vexaCommandChain(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "subst": ?-nobackslashes? ?-nocommands? ?-novariables? text
int vexaCommandSubst(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "defined": name ?-proc? ?-command? ?-funct?
int vexaCommandDefined(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "type": name ?-var?
int vexaCommandType(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "varname": name
int vexaCommandVarName(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "walk": ?count? ?-level n?
int vexaCommandWalk(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
// "vars": ?pattern? ?-wide? ?-const? ?-auto? ?-all? ?-level n? ?-list? ?-quiet?
// The single-step prompt calls it with the single word "vars".
int vexaCommandVars(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
