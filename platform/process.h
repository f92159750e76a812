// Process services of the platform layer: the start-up of a program, the running
// program's path, the environment table, and running a routine on a thread with a
// large stack.
#pragma once

#include <cstddef>

// The first call of each program. A standard stream that is closed gets /dev/null
// opened on it the other way round (write-only for input, read-only for output),
// so that reading or writing it still fails with EBADF while no descriptor the
// program makes later (a pipe, a file, a socket, the display's connection) lands
// on 0, 1 or 2, where a child's redirection or the console would take it for a
// standard stream. SIGPIPE is ignored: writing to a pipe whose reader has gone is
// a failed write with EPIPE, not the end of the process (children start with it
// at its default again).
void platform_start_program();
// Registers fn to run when the process that calls this ends through exit(),
// but not in a child forked from it: a child's exit must not flush or close what
// its parent still owns. False when it could not be registered.
bool platform_at_exit(void (*fn)());
// Full path of the running program (from the kernel), or "" when unknown.
const char *platform_module_path();
// The environment strings "NAME=value", in the order the C library keeps them.
char **platform_environment();
// Runs fn(arg) on a new thread whose stack has the given size and waits for it;
// returns fn's result. When a stack of that size cannot be had, the largest of
// its halves down to 1 MiB that can is taken, and failing those the calling
// thread runs fn.
int platform_run_with_stack(int (*fn)(void *), void *arg, size_t stack_bytes);
// The stack size the running (or last) platform_run_with_stack call obtained;
// 0 before any.
size_t platform_stack_obtained();
