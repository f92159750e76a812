// The date and time commands: time, date, date_to_ctime, dateserial,
// is_leapyear, day_of_week, is_dst, is_date and now. They convert between day
// numbers, calendar and time-of-day texts and ctime values, and time scripts.
#pragma once

#include <cstdint>

struct vexaInterp;
struct vexaBuiltinTable;

// The built-in command words of this area, for the registration table.
extern const vexaBuiltinTable vexaDateCommands;
