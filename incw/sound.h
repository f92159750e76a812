// WAV sound: a bounds-checked RIFF/WAVE reader and asynchronous playback of a WAV
// file or a WAV image in memory through the platform's sound service.
#pragma once

#include <cstddef>
#include <cstdint>

enum wav_status : int32_t {
  WAV_OK = 0,
  WAV_TRUNCATED,     // shorter than a RIFF header
  WAV_NOT_RIFF,      // no "RIFF" tag
  WAV_NOT_WAVE,      // no "WAVE" form type
  WAV_BAD_CHUNK,     // a chunk needed before the samples runs past the end
  WAV_NO_FORMAT,     // no "fmt " chunk
  WAV_BAD_FORMAT,    // inconsistent format fields
  WAV_UNSUPPORTED,   // not PCM or IEEE float, or an unplayable sample size
  WAV_NO_DATA,       // no "data" chunk, or not one whole frame in it
};

struct wav_info {
  uint16_t format_tag;   // 1 PCM, 3 IEEE float (the sub-format of an extensible file)
  uint16_t channels;
  uint32_t sample_rate;
  uint16_t bits_per_sample;
  uint16_t block_align;  // bytes per frame
  size_t data_offset;    // where the samples start in the image
  size_t data_size;      // whole frames only
};

// Reads the header of a WAV image of size bytes. Every chunk size is checked
// against the image; a "data" chunk that claims more than the image holds is cut
// to the whole frames present (recorders that stream leave such sizes).
wav_status wav_parse(const unsigned char* image, size_t size, wav_info* info);

// Plays a WAV file (is_file non-zero: name is a path, "\" read as "/") or a WAV
// image in memory (is_file 0: name points to image_size bytes, copied before the
// call returns) asynchronously, over and over with loop. A new sound stops the old
// one. A null or empty name (or an image of size 0) stops the sound and answers 0.
// An image whose size is not given is refused, as its extent cannot be checked.
// True (-1) when the sound started; 0, with nothing printed, for an unreadable or
// malformed sound or when no sound library or device is there.
int16_t play_wav(const char* name, int16_t loop, int16_t is_file, size_t image_size = 0);
// Stops any sound of play_wav.
void stop_wav();
