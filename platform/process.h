// Process services of the platform layer: the running program's path, the
// environment table, and running a routine on a thread with a large stack.
#pragma once

#include <cstddef>

// Full path of the running program (from the kernel), or "" when unknown.
const char *platform_module_path();
// The environment strings "NAME=value", in the order the C library keeps them.
char **platform_environment();
// Runs fn(arg) on a new thread whose stack has the given size and waits for it;
// returns fn's result.
int platform_run_with_stack(int (*fn)(void *), void *arg, size_t stack_bytes);
