// The bell player behind "bellcode": a bell code names up to four groups of rings
// of a WAV file; the player rings them from memory with pauses, dispatching the
// window's messages all the while.
#pragma once

#include <cstdint>

enum : int32_t { BELL_GROUPS = 4 };

// The pauses of the player, in milliseconds.
struct bell_timing {
  int32_t after_ring;   // after each ring
  int32_t after_group;  // after each group that rang
  int32_t after_bell;   // after the last group, before the sound is stopped
};

// 400, 300 and 3500 ms. Tests may shorten them.
extern bell_timing bell_wait;
// Set while a bell is playing: a second bell started meanwhile (from a window
// message) plays nothing.
extern int16_t bell_busy;
// Rings sounded (or tried without a sound device) since the library was loaded.
extern int32_t bell_rings;

// The ring counts of the code's first four fields (separated by runs of "-", " ",
// ",", "." and "/"); missing groups count 0. Answers how many fields it had.
int32_t bell_code_groups(const char *code, int16_t counts[BELL_GROUPS]);

// Rings the code with the WAV file; returns when the bell is over. 1 when the bell
// ran, 0 when it did nothing (empty code, busy, a file that cannot be read). The
// embedded sound is handed along and not used.
int32_t play_bell_code(const char *code, const char *wav_file, const char *embedded_sound);

// The Base64 text of the WAV image the plug-in carries (a tenth of a second).
extern const char *const bell_embedded_sound;
