// The identity service: who the process runs as, its rights, account ids, and a
// restart of a program with rights through pkexec.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t identity_effective_uid();
// The effective user's login name into the buffer; false when the user has no
// name or it does not fit (size counts the terminator).
bool identity_user_name(char *buffer, size_t size);
// The uid of a named account; false when there is no such account.
bool identity_uid_of(const char *name, uint32_t *uid);
// True when the process belongs to one of the groups sudo, wheel or admin.
bool identity_in_admin_group();
// Starts argv[0] (searched on PATH) with the null-terminated argument vector as a
// detached process and does not wait for it; true when it was started.
bool identity_spawn_detached(const char *const *argv);
