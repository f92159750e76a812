// The place marker that routines set before risky work, so that a fault report
// can say where it happened. The numbers are source lines of this build.
#pragma once

#include <cstdint>

extern int32_t _source_line;

#define SOURCE_LINE() (_source_line = static_cast<int32_t>(__LINE__))
