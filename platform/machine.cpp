// Machine-wide figures from /proc, getrlimit, the interface list, gethostname and
// the X display.
#include "platform/machine.h"

#include <X11/Xlib.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/x11_display.h"

namespace {

// The user address space of an x86-64 process (47 bits less the guard page).
constexpr uint64_t kUserAddressSpace = 0x7FFFFFFFF000ull;

// The "Key: value kB" figure of a /proc status-style file, in bytes; false when absent.
bool read_kb_field(const char *file, const char *key, uint64_t *bytes) {
  FILE *f = fopen(file, "r");
  if (!f) return false;
  char line[256];
  size_t key_length = strlen(key);
  bool found = false;
  while (!found && fgets(line, sizeof line, f)) {
    if (strncmp(line, key, key_length) != 0 || line[key_length] != ':') continue;
    uint64_t kb = 0;
    found = sscanf(line + key_length + 1, "%" SCNu64, &kb) == 1;
    if (found) *bytes = kb * 1024;
  }
  fclose(f);
  return found;
}

uint64_t address_space_limit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kUserAddressSpace)
    return limit.rlim_cur;
  return kUserAddressSpace;
}

}  // namespace

bool machine_memory_status(machine_memory *memory) {
  if (!memory) return false;
  memset(memory, 0, sizeof *memory);
  uint64_t total = 0, available = 0, swap_total = 0, swap_free = 0;
  if (!read_kb_field("/proc/meminfo", "MemTotal", &total)) return false;
  if (!read_kb_field("/proc/meminfo", "MemAvailable", &available)) read_kb_field("/proc/meminfo", "MemFree", &available);
  read_kb_field("/proc/meminfo", "SwapTotal", &swap_total);
  read_kb_field("/proc/meminfo", "SwapFree", &swap_free);
  memory->total_physical = total;
  memory->available_physical = available;
  memory->total_paging = total + swap_total;
  memory->available_paging = available + swap_free;
  memory->total_virtual = address_space_limit();
  uint64_t mapped = 0;
  read_kb_field("/proc/self/status", "VmSize", &mapped);
  memory->available_virtual = mapped < memory->total_virtual ? memory->total_virtual - mapped : 0;
  return true;
}

bool machine_network_present() {
  struct ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool present = false;
  for (struct ifaddrs *entry = list; entry && !present; entry = entry->ifa_next)
    present = (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
  freeifaddrs(list);
  return present;
}

void machine_host_name(char *buffer, size_t size) {
  if (!buffer || size == 0) return;
  // Room for any host name the system allows (HOST_NAME_MAX is 64), then cut to fit.
  char name[256] = "";
  if (gethostname(name, sizeof name - 1) != 0) name[0] = 0;
  name[sizeof name - 1] = 0;
  snprintf(buffer, size, "%s", name);
}

int32_t machine_monitor_count() {
  if (!x11_display_named()) return 0;
  Display *display = x11_open_display();
  if (!display) return 0;
  int32_t count = ScreenCount(display);
  x11_close_display(display);
  return count;
}
