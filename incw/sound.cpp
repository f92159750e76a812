// The RIFF/WAVE reader (no header length is trusted: every chunk is checked
// against the image) and play_wav/stop_wav over the platform's sound service.
#include "incw/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "incw/size_limit.h"
#include "platform/sound.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t read_u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t read_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

wav_status read_format(const unsigned char* chunk, uint32_t size, wav_info* info) {
  if (size < 16) return WAV_BAD_FORMAT;
  info->format_tag = read_u16(chunk);
  info->channels = read_u16(chunk + 2);
  info->sample_rate = read_u32(chunk + 4);
  info->block_align = read_u16(chunk + 12);
  info->bits_per_sample = read_u16(chunk + 14);
  if (info->format_tag == kFormatExtensible) {
    // The extension: size, valid bits, channel mask, then the sub-format GUID,
    // whose first two bytes are the real format tag.
    if (size < 40 || read_u16(chunk + 16) < 22) return WAV_BAD_FORMAT;
    info->format_tag = read_u16(chunk + 24);
  }
  if (info->channels == 0 || info->channels > 32 || info->sample_rate == 0 || info->sample_rate > 768000)
    return WAV_BAD_FORMAT;
  uint16_t bits = info->bits_per_sample;
  if (info->format_tag == kFormatPcm) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return WAV_UNSUPPORTED;
  } else if (info->format_tag == kFormatFloat) {
    if (bits != 32) return WAV_UNSUPPORTED;
  } else {
    return WAV_UNSUPPORTED;
  }
  if (info->block_align != info->channels * (bits / 8)) return WAV_BAD_FORMAT;
  return WAV_OK;
}

sound_sample_format sample_format(const wav_info& info) {
  if (info.format_tag == kFormatFloat) return SOUND_FLOAT_LE;
  switch (info.bits_per_sample) {
    case 8: return SOUND_U8;
    case 16: return SOUND_S16_LE;
    case 24: return SOUND_S24_3LE;
    default: return SOUND_S32_LE;
  }
}

// The whole file, or an empty vector when it cannot be read or is too large.
std::vector<unsigned char> read_file(const char* name) {
  std::vector<unsigned char> bytes;
  std::vector<char> path(name, name + strlen(name) + 1);
  for (char& c : path)
    if (c == '\\') c = '/';
  FILE* file = fopen(path.data(), "rb");
  if (!file) return bytes;
  long size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (size > 0 && vexaBlockFits(size) && fseek(file, 0, SEEK_SET) == 0) {  // larger files are not read
    bytes.resize(static_cast<size_t>(size));
    if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  }
  fclose(file);
  return bytes;
}

int16_t play_image(const unsigned char* image, size_t size, int16_t loop) {
  wav_info info;
  if (wav_parse(image, size, &info) != WAV_OK) {
    sound_stop();  // a new sound replaces the old one even when it cannot play
    return 0;
  }
  sound_pcm pcm{sample_format(info), info.channels, info.sample_rate, info.block_align};
  return sound_play(&pcm, image + info.data_offset, info.data_size, loop != 0) ? -1 : 0;
}

}  // namespace

wav_status wav_parse(const unsigned char* image, size_t size, wav_info* info) {
  *info = wav_info{};
  if (!image || size < 12) return WAV_TRUNCATED;
  if (memcmp(image, "RIFF", 4) != 0) return WAV_NOT_RIFF;
  if (memcmp(image + 8, "WAVE", 4) != 0) return WAV_NOT_WAVE;
  bool have_format = false, have_data = false;
  size_t data_offset = 0, data_size = 0;
  size_t at = 12;
  while (size - at >= 8) {
    const unsigned char* header = image + at;
    size_t chunk_size = read_u32(header + 4);
    size_t body = at + 8;
    size_t room = size - body;
    if (memcmp(header, "data", 4) == 0) {
      if (!have_data) {
        data_offset = body;
        data_size = chunk_size < room ? chunk_size : room;
        have_data = true;
      }
      if (chunk_size > room) break;  // the samples run to the end of the image
    } else if (chunk_size > room) {
      return WAV_BAD_CHUNK;
    } else if (memcmp(header, "fmt ", 4) == 0 && !have_format) {
      wav_status status = read_format(image + body, static_cast<uint32_t>(chunk_size), info);
      if (status != WAV_OK) return status;
      have_format = true;
    }
    if (have_format && have_data) break;  // what follows (tags, junk) is not needed
    size_t advance = chunk_size + (chunk_size & 1);  // chunks are padded to even sizes
    if (advance >= room) break;
    at = body + advance;
  }
  if (!have_format) return WAV_NO_FORMAT;
  if (!have_data) return WAV_NO_DATA;
  info->data_offset = data_offset;
  info->data_size = data_size - data_size % info->block_align;
  return info->data_size == 0 ? WAV_NO_DATA : WAV_OK;
}

int16_t play_wav(const char* name, int16_t loop, int16_t is_file, size_t image_size) {
  if (!name || (is_file && !name[0]) || (!is_file && image_size == 0)) {
    sound_stop();
    return 0;
  }
  if (!is_file) return play_image(reinterpret_cast<const unsigned char*>(name), image_size, loop);
  std::vector<unsigned char> bytes = read_file(name);
  return play_image(bytes.data(), bytes.size(), loop);
}

void stop_wav() { play_wav(nullptr, 0, 1); }
