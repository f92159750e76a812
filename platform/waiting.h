// What must happen before the process blocks. Output that another part of the
// program holds back to send in one piece (a display connection's drawing) has to
// leave before a sleep or a wait for input, a child or a peer, or it would show
// only when the wait is over. Every routine of this layer that can block gives
// the notice first; a wait that cannot block (a zero time-out) needs none.
#pragma once

// The routine that sends held-back output; null for none. One at a time.
void wait_notice_set(void (*send_held_output)());
// Runs that routine, if any: called just before blocking.
void wait_notice_give();
