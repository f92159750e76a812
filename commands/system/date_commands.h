// The date and time commands: time, date, date_to_ctime, dateserial,
// is_leapyear, day_of_week, is_dst, is_date and now. They convert between day
// numbers, calendar and time-of-day texts and ctime values, and time scripts.
#pragma once

#include <cstdint>

struct vexaInterp;

int vexaCommandTime(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDate(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDateToCtime(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDateSerial(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsLeapYear(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandDayOfWeek(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsDst(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandIsDate(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
int vexaCommandNow(vexaInterp *interp, int32_t argc, char **argv, void *privdata);
