// The sound service: PCM playback on ALSA, loaded at run time, on a background
// worker so callers return at once. No library or no device: nothing plays and
// nothing is printed.
#pragma once

#include <cstddef>
#include <cstdint>

enum sound_sample_format : int32_t {
  SOUND_U8,
  SOUND_S16_LE,
  SOUND_S24_3LE,  // three bytes per sample
  SOUND_S32_LE,
  SOUND_FLOAT_LE,
};

struct sound_pcm {
  sound_sample_format format;
  uint32_t channels;
  uint32_t rate;         // frames per second
  uint32_t frame_bytes;  // bytes of one frame (all channels)
};

// Stops any sound still playing, then plays a private copy of the samples (whole
// frames) on the worker, over and over with loop. False when the library or the
// device cannot be had or refuses the format.
bool sound_play(const sound_pcm *pcm, const void *samples, size_t bytes, bool loop);
// Stops the sound of sound_play, if any, and waits for the worker to end.
void sound_stop();
// True while the worker is playing.
bool sound_playing();
