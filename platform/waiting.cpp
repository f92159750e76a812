/*
 * Keeps a single callback, replaced by each set; giving notice without one does nothing.
 */
#include "platform/waiting.h"

namespace {
void (*held_output_sender)() = nullptr;
}  // namespace

void wait_notice_set(void (*send_held_output)()) { held_output_sender = send_held_output; }

void wait_notice_give() {
  if (held_output_sender) held_output_sender();
}
