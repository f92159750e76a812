// System services over the platform layer: version from uname, error texts from
// the system's error table, the host's message pump, network stubs and /proc memory.
#include "incw/system_services.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "incw/string_edit.h"
#include "platform/host_windows.h"
#include "platform/sysinfo.h"

namespace {

// Reads up to three dot-separated numbers from the front of a release text
// ("6.1.0-18-amd64" gives 6, 1, 0); false when it does not start with a digit.
bool parse_release(const char* release, int32_t numbers[3]) {
  numbers[0] = numbers[1] = numbers[2] = 0;
  const char* p = release;
  for (int32_t i = 0; i < 3; ++i) {
    // One number is enough for success, and the rest stay 0: "6.x" gives 6, 0, 0 and true.
    if (*p < '0' || *p > '9') return i > 0;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
      // Once the value reaches INT32_MAX, further digits are consumed but not added. The largest
      // value reached is about ten times INT32_MAX, which fits in 64 bits and is capped below.
      if (value < INT32_MAX) value = value * 10 + (*p - '0');
      ++p;
    }
    numbers[i] = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
    if (*p != '.') return true;
    ++p;
  }
  return true;
}

// Null or empty text leaves the slot null, so callers get null and not an empty string.
char* system_string(const char* text) {
  char* copy = nullptr;
  if (text && text[0]) append_dynamic(&copy, text, 0);
  return copy;
}

}  // namespace

int16_t rtl_version_info(os_version_info* info) {
  if (!info) return 0;
  // Zeroing comes before anything can fail, because os_version_probe copies the numbers out even
  // when this returns 0.
  memset(info, 0, sizeof *info);
  sysinfo_uname names{};
  int32_t numbers[3];
  if (!sysinfo_get_uname(&names) || !parse_release(names.release, numbers)) return 0;
  info->major = numbers[0];
  info->minor = numbers[1];
  info->build = numbers[2];
  // At most 64 characters go into the 65-byte field, which leaves the last zeroed byte as
  // terminator.
  strcpy_n(info->system_name, names.system_name, sizeof info->system_name - 1);
  strcpy_n(info->release, names.release, sizeof info->release - 1);
  return -1;
}

int32_t os_major_version() {
  os_version_info info;
  return rtl_version_info(&info) ? info.major : 0;
}

int32_t os_minor_version() {
  os_version_info info;
  return rtl_version_info(&info) ? info.minor : 0;
}

int32_t os_build_number() {
  os_version_info info;
  return rtl_version_info(&info) ? info.build : 0;
}

const char* os_service_pack() { return nullptr; }

const char* os_version_text() {
  // Each call rewrites this buffer, so a caller that keeps the text must copy it. Two numbers of
  // at most 10 digits, the dot and the terminator need 22 bytes.
  static char text[24];
  os_version_info info;
  if (rtl_version_info(&info))
    snprintf(text, sizeof text, "%" PRId32 ".%" PRId32, info.major, info.minor);
  else
    strcpy_n(text, "0.0", 3);
  return text;
}

char* os_version_bstr() { return system_string(os_version_text()); }

int16_t os_version_probe(int32_t* major, int32_t* minor, int32_t* build) {
  os_version_info info;
  int16_t found = rtl_version_info(&info);
  if (major) *major = info.major;
  if (minor) *minor = info.minor;
  if (build) *build = info.build;
  return found;
}

const char* os_version_name() {
  // Each field size already counts a terminator, so two 64-character texts, the blank and one
  // terminator (130 bytes) fit in 131.
  static char name[sizeof(os_version_info::system_name) + sizeof(os_version_info::release) + 1];
  os_version_info info;
  if (!rtl_version_info(&info)) return "Unknown Version";
  snprintf(name, sizeof name, "%s %s", info.system_name, info.release);
  return name;
}

int32_t last_error_code() { return errno; }

void set_last_error_code(int32_t code) { errno = code; }

char* last_error_text(int32_t code) {
  // errno is read before the calls below can change it.
  if (code == 0) code = errno;
  char buffer[256];
  const char* text = sysinfo_error_text(code, buffer, sizeof buffer);
  // The fixed text for 12003 is used only when the system's own table has none.
  if (!text) return code == 12003 ? system_string("Internet extended error") : nullptr;
  char* copy = system_string(text);
  if (copy) rtrim_set(copy, "\r\n.");
  return copy;
}

void report_last_error(const char* message, int16_t to_box) {
  // Taken first, since building the text and printing can change errno before the code is printed.
  int32_t code = errno;
  char* text = last_error_text(code);
  if (to_box) {
    // No message box without a display: the box's caption and text go to standard error.
    fprintf(stderr, "%s\n", text ? text : "");
    // Printed unsigned here and signed on the console: -1 shows as 4294967295 in this line and as
    // -1 in the other.
    fprintf(stderr, "%s: (GetLastError: %" PRIu32 ")\n", message ? message : "", static_cast<uint32_t>(code));
  } else {
    console_printf("GetLastError(%" PRId32 ") [%s]\n", code, text ? text : "");
  }
  free_and_null(&text);
}

int16_t is_wow64() { return 0; }

int16_t press_print_screen() { return 0; }

void pump_messages() { host_pump_events(); }

int16_t get_network_params(network_params*) { return 2; }

// The record's pointers must be valid or null on entry. get_network_params writes nothing, so a
// caller has to zero the record itself before it can be passed here.
void free_network_params(network_params* params) {
  if (!params) return;
  // The list holds the members' addresses, so free_and_null works on the record's own pointers and
  // not on copies of them.
  for (char** text : {&params->host_name, &params->domain_name, &params->primary_dns, &params->secondary_dns,
                      &params->dns_text})
    free_and_null(text);
  params->node_type = params->routing_enabled = params->proxy_enabled = params->dns_enabled = 0;
}

int16_t get_adapter_info(adapter_info*, int32_t, int16_t) { return 2; }

void free_adapter_info(adapter_info* info) {
  if (!info) return;
  info->adapter_count = info->index = info->type = info->dhcp_enabled = 0;
  info->lease_obtained = info->lease_expires = 0;
  // As with the network parameters, these pointers must have been set or zeroed by the caller,
  // because get_adapter_info does not touch the record.
  for (char** text : {&info->name, &info->description, &info->mac_address, &info->mac_address_dashed,
                      &info->ip_address, &info->ip_mask, &info->gateway, &info->dhcp_server, &info->primary_wins,
                      &info->secondary_wins})
    free_and_null(text);
}

int32_t adapter_count() { return 0; }

int64_t get_process_memory(int32_t pid) {
  int64_t bytes = sysinfo_resident_bytes(pid);
  // Every negative answer from the platform layer becomes the one failure code -3.
  return bytes < 0 ? -3 : bytes;
}

int64_t get_private_working_set_kb(int32_t pid) {
  if (pid == 0) pid = static_cast<int32_t>(sysinfo_process_id());
  int64_t kb = sysinfo_private_kb(pid);
  // Only -1 is turned into 0; any other negative figure, such as -2, goes through to the caller.
  return kb == -1 ? 0 : kb;
}
