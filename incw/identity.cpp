// Identity over the platform layer: names and ids from the account databases,
// rights from the effective uid and the groups, restart through pkexec.
#include "incw/identity.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "incw/console.h"
#include "incw/dynamic_strings.h"
#include "platform/identity.h"
#include "platform/process.h"

namespace {

// Names of this many characters or more are refused, as the system's buffer did.
constexpr size_t kUserNameLimit = 25;
// The joined parameter text the system allowed for a restart.
constexpr size_t kElevateParameterLimit = 2048;

}  // namespace

char* user_name_bstr() {
  char name[kUserNameLimit];
  if (!identity_user_name(name, sizeof name)) return nullptr;
  char* copy = nullptr;
  append_dynamic(&copy, name, 0);
  return copy;
}

char* account_sid_text(const char* account) {
  uint32_t uid = 0;
  if (!identity_uid_of(account, &uid)) return nullptr;
  char text[32];
  snprintf(text, sizeof text, "S-1-22-1-%" PRIu32, uid);
  char* copy = nullptr;
  append_dynamic(&copy, text, 0);
  return copy;
}

int16_t is_elevated() { return identity_effective_uid() == 0 ? -1 : 0; }

int16_t is_admin() { return identity_effective_uid() == 0 || identity_in_admin_group() ? -1 : 0; }

bool elevate_arguments(const char* program, int32_t count, const char* const* args, const char*** vector,
                       int32_t* vector_count) {
  *vector = nullptr;
  *vector_count = 0;
  int32_t given = args && count > 1 ? count - 1 : 0;
  size_t joined = 0;
  for (int32_t i = 1; i <= given; ++i)
    if (args[i] && args[i][0]) joined += strlen(args[i]) + 3;  // quotes and the blank
  if (joined > kElevateParameterLimit) return false;
  auto* built = static_cast<const char**>(calloc(static_cast<size_t>(given) + 3, sizeof(char*)));
  if (!built) return false;
  int32_t n = 0;
  built[n++] = "pkexec";
  built[n++] = program;
  for (int32_t i = 1; i <= given; ++i)
    if (args[i] && args[i][0]) built[n++] = args[i];
  built[n] = nullptr;
  *vector = built;
  *vector_count = n;
  return true;
}

int16_t elevate_self(intptr_t, int32_t count, const char* const* args) {
  console_reset_attr();
  if (is_elevated()) return 1;
  const char* program = platform_module_path();
  if (!program[0]) return 0;
  const char** vector = nullptr;
  int32_t vector_count = 0;
  if (!elevate_arguments(program, count, args, &vector, &vector_count)) return 0;
  bool started = identity_spawn_detached(vector);
  free(vector);
  return started ? 1 : 0;
}
