// Process services on POSIX: /proc/self/exe, environ and pthreads.
#include "platform/process.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>

extern char **environ;

const char *platform_module_path() {
  static char path[PATH_MAX + 1];
  static bool known = false;
  if (!known) {
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    path[n > 0 ? n : 0] = 0;
    known = true;
  }
  return path;
}

char **platform_environment() { return environ; }

namespace {
struct ThreadCall {
  int (*fn)(void *);
  void *arg;
  int result;
};

void *thread_main(void *p) {
  auto *call = static_cast<ThreadCall *>(p);
  call->result = call->fn(call->arg);
  return nullptr;
}
}  // namespace

int platform_run_with_stack(int (*fn)(void *), void *arg, size_t stack_bytes) {
  ThreadCall call{fn, arg, 0};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (pthread_create(&thread, &attr, thread_main, &call) != 0) {
    pthread_attr_destroy(&attr);
    return fn(arg);  // no thread to be had: run on this one
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return call.result;
}
