// Machine-wide figures for the info command: physical memory, paging space and the
// process's address space, whether a network is present, the host name and the
// monitor count.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte counts. Paging space is memory plus swap, as a commit limit would count
// it; the address space is the process's own (its limit, and what is not mapped).
struct machine_memory {
  uint64_t total_physical;
  uint64_t available_physical;
  uint64_t total_paging;
  uint64_t available_paging;
  uint64_t total_virtual;
  uint64_t available_virtual;
};

// Fills the record (zeroed first); false when the system gave no figures.
bool machine_memory_status(machine_memory *memory);
// True when an interface other than loopback is up.
bool machine_network_present();
// The machine's host name (gethostname) into the buffer, cut to fit and always
// terminated; "" when the system gives none. size counts the terminator.
void machine_host_name(char *buffer, size_t size);
// The number of screens of the X display; 0 when there is no display.
int32_t machine_monitor_count();
