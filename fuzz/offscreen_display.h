// The fuzz targets' side of the off-screen stand-in for the plug-in's X layer.
#pragma once

#include "plugin/x11_window.h"

// Forgets the window, its surface, the cursor count and waiting messages, and
// starts the input's clock budget.
void offscreen_reset();
// Queues a message for the window (or for no window while none was made).
void offscreen_queue_message(const win_msg &message);
