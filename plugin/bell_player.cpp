// The bell player: splits a bell code into ring counts, reads the WAV file whole
// and rings it group by group from memory through the sound service, pumping the
// window's messages while it waits.
#include "plugin/bell_player.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "incw/dynamic_strings.h"
#include "incw/files.h"
#include "incw/number_text.h"
#include "incw/size_limit.h"
#include "incw/sound.h"
#include "incw/source_line.h"
#include "incw/splitters.h"
#include "plugin/window.h"

bell_timing bell_wait = {400, 300, 3500};
int16_t bell_busy = 0;
int32_t bell_rings = 0;

namespace {

constexpr const char *kCodeSeparators = "- ,./";

// A field's number as the 32-bit atol reads it.
int32_t field_number(const char *field) {
  int64_t value = read_int64(field);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Set for the length of one bell, cleared on every way out.
struct busy_guard {
  busy_guard() { bell_busy = 1; }
  ~busy_guard() { bell_busy = 0; }
};

// The whole file; empty when its size or its bytes cannot be had.
std::vector<unsigned char> read_whole_file(const char *name) {
  std::vector<unsigned char> bytes;
  int64_t size = file_size64(name);
  if (size <= 0 || !vexaBlockFits(size)) return bytes;  // a larger file is not held in memory
  FILE *stream = fopen(name, "rb");
  if (!stream) return bytes;
  bytes.resize(static_cast<size_t>(size));
  if (fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) bytes.clear();
  fclose(stream);
  return bytes;
}

void ring(const std::vector<unsigned char> &image) {
  bell_rings++;
  // Asynchronous, from memory, no default sound when it cannot play.
  play_wav(reinterpret_cast<const char *>(image.data()), 0, 0, image.size());
  pump_wait(bell_wait.after_ring);
}

int32_t play_bell_wav(const int16_t counts[BELL_GROUPS], const char *wav_file, const char *) {
  if (bell_busy) return 0;
  busy_guard busy;
  SOURCE_LINE();
  std::vector<unsigned char> image = read_whole_file(wav_file);
  if (image.empty()) return 0;
  for (int32_t group = 0; group < BELL_GROUPS; group++) {
    if (counts[group] <= 0) continue;
    for (int16_t n = 0; n < counts[group]; n++) ring(image);
    pump_wait(bell_wait.after_group);
  }
  SOURCE_LINE();
  pump_wait(bell_wait.after_bell);
  stop_wav();
  return 1;
}

}  // namespace

int32_t bell_code_groups(const char *code, int16_t counts[BELL_GROUPS]) {
  for (int32_t group = 0; group < BELL_GROUPS; group++) counts[group] = 0;
  char **fields = nullptr;
  int32_t count = split_strtok(code, &fields, kCodeSeparators);
  for (int32_t group = 0; group < count && group < BELL_GROUPS; group++)
    counts[group] = static_cast<int16_t>(field_number(fields[group]));
  free_string_array(&fields, count);
  return count;
}

int32_t play_bell_code(const char *code, const char *wav_file, const char *embedded_sound) {
  if (!code || !*code) return 0;
  int16_t counts[BELL_GROUPS];
  bell_code_groups(code, counts);
  return play_bell_wav(counts, wav_file, embedded_sound);
}
