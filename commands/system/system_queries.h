// Commands that ask the system one thing each: pid and tid, screen, diskfree,
// disktype, diskstat, getsid, mem_used, setenv and getenv, get_win_error and
// win_error.
#pragma once

#include <cstdint>

struct vexaInterp;

// pid and tid share one handler: the word "pid" answers the process id.
int vexaCommandPid(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandScreen(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDiskFree(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDiskType(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDiskStat(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandGetSid(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandMemUsed(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandSetEnv(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandGetEnv(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandGetWinError(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandWinError(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
