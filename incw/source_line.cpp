// Storage for the process-wide place marker set by SOURCE_LINE().
#include "incw/source_line.h"

int32_t _source_line = 0;
