// System services: the system's version and name, error texts, the 64-bit
// emulation test, the Print Screen key, the message pump, the network-parameter
// records (never filled here) and process memory figures. The version is the
// kernel's, reported as the system itself names it (never as a Windows release).
// Texts named "system strings" are malloc'd char*; the caller frees them.
#pragma once

#include <cstdint>

// The version record: the kernel release's first three numbers and the system's
// own name and release text.
struct os_version_info {
  int32_t major;
  int32_t minor;
  int32_t build;
  char system_name[65];
  char release[65];
};

// Fills the record (zeroed first); true when the system answered.
int16_t rtl_version_info(os_version_info* info);
int32_t os_major_version();  // 0 on failure
int32_t os_minor_version();
int32_t os_build_number();
// Null: the system has no service packs.
const char* os_service_pack();
// "major.minor" in a static buffer; "0.0" when the version cannot be read.
const char* os_version_text();
// os_version_text as a system string; null when empty.
char* os_version_bstr();
// True (-1) when a version was found; the three numbers filled (0 on failure).
int16_t os_version_probe(int32_t* major, int32_t* minor, int32_t* build);
// The system's own name and release ("Linux 6.1.0-18-amd64") in a static buffer;
// "Unknown Version" when the probe fails.
const char* os_version_name();

// The last system error (errno) and setting it.
int32_t last_error_code();
void set_last_error_code(int32_t code);
// The system's text for the code (0: the last error) without trailing CR, LF and
// "." as a new dynamic string; null when the system has none ("Internet extended
// error" for 12003).
char* last_error_text(int32_t code);
// Prints "GetLastError(%i) [%s]\n" to the console; with to_box the text
// "%s: (GetLastError: %u)" goes to standard error under the system text as caption.
void report_last_error(const char* message, int16_t to_box);

// 0: the process never runs under a 32-bit emulation layer here.
int16_t is_wow64();
// No counterpart on this system: does nothing and answers 0 (refused).
int16_t press_print_screen();
// Dispatches the waiting events of the host's own windows; nothing when the host
// has none. A posted quit stays posted and ends the pump.
void pump_messages();

// ---- Network parameters: the queries are not bound in this system ----

struct network_params {
  char* host_name;
  char* domain_name;
  char* primary_dns;
  char* secondary_dns;
  char* dns_text;
  int32_t node_type;
  int32_t routing_enabled;
  int32_t proxy_enabled;
  int32_t dns_enabled;
};

struct adapter_info {
  int32_t adapter_count;
  int32_t index;
  char* name;
  char* description;
  char* mac_address;         // 12 hexadecimal digits
  char* mac_address_dashed;  // "00-11-22-33-44-55"
  int32_t type;
  char* ip_address;
  char* ip_mask;
  char* gateway;
  int32_t dhcp_enabled;
  char* dhcp_server;
  char* primary_wins;
  char* secondary_wins;
  int64_t lease_obtained;
  int64_t lease_expires;
};

// 2 (not available); the record is not touched.
int16_t get_network_params(network_params* params);
void free_network_params(network_params* params);
int16_t get_adapter_info(adapter_info* info, int32_t adapter, int16_t flag);
void free_adapter_info(adapter_info* info);
int32_t adapter_count();

// ---- Process memory ----

// Resident size of the process in bytes; -3 when the process cannot be read.
int64_t get_process_memory(int32_t pid);
// Private memory in kB (pid 0: this process); 0 when the process cannot be read,
// -2 when the system gives no such figure.
int64_t get_private_working_set_kb(int32_t pid);
