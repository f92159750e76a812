// Small questions to the system for the system-query commands: the calling
// thread's id and the size of the primary screen.
#pragma once

#include <cstdint>

// The kernel's id of the calling thread.
int32_t query_thread_id();
// Width and height in pixels of the default screen of the X display; false (both
// 0) when there is no display.
bool query_screen_size(int32_t *width, int32_t *height);
