// Who the process runs as: the user name, account identifiers, elevation and the
// administrators test, and a restart of the own program with rights (pkexec).
// Texts named "system strings" are malloc'd char*; the caller frees them.
#pragma once

#include <cstdint>

// The effective user's name as a system string; null when unknown or 25
// characters or longer.
char* user_name_bstr();
// "S-1-22-1-<uid>" for a known account name as a new dynamic string; null otherwise.
char* account_sid_text(const char* account);
// True (-1) when the process runs with effective uid 0.
int16_t is_elevated();
// True (-1) for uid 0 or a member of the sudo, wheel or admin groups.
int16_t is_admin();

// Builds the restart's argument vector: "pkexec", the program, then args[1] to
// args[count - 1] with empty and null ones dropped, each passed unchanged as its
// own argument (never joined into one text). False, with nothing built, when the
// arguments would be longer than the system's parameter limit (2048 characters,
// counting each one quoted and followed by a blank): they are never cut.
// The vector holds pointers into program and args; it ends with a null.
bool elevate_arguments(const char* program, int32_t count, const char* const* args, const char*** vector,
                       int32_t* vector_count);
// Restarts the own program with rights, passing args[1] onward. 1 when already
// elevated or when the restart was started; 0 when it could not be (no pkexec,
// arguments too long). The window is accepted for the interface and unused.
int16_t elevate_self(intptr_t window, int32_t count, const char* const* args);
