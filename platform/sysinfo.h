// System information: the kernel's name and release, error texts, and the memory
// figures of a process from /proc.
#pragma once

#include <cstddef>
#include <cstdint>

struct sysinfo_uname {
  char system_name[65];  // "Linux"
  char release[65];      // "6.1.0-18-amd64"
  char machine[65];      // "x86_64"
};

// Fills the record from uname(2); false when that fails.
bool sysinfo_get_uname(sysinfo_uname *info);

// The system's text for an errno value, or null when the system knows no such code.
const char *sysinfo_error_text(int code, char *buffer, size_t size);

// This process's id.
int32_t sysinfo_process_id();

// Resident set size of the process in bytes (VmRSS); -1 when it cannot be read.
int64_t sysinfo_resident_bytes(int32_t pid);
// Private memory of the process in kB (Private_Clean + Private_Dirty of
// smaps_rollup); -1 when the process cannot be read, -2 when the system has no
// such figure.
int64_t sysinfo_private_kb(int32_t pid);
