// PCM playback through ALSA bound with dlopen("libasound.so.2") and a silent
// error handler. The device is opened on the caller's thread (so a missing device
// answers false at once); a worker thread writes the frames in short periods and
// checks for a stop request between them.
#include "platform/sound.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The types are taken from the ALSA header with decltype, so a pointer cannot drift from the
// function it stands for, while nothing here needs the library at link time.
struct AlsaApi {
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_nonblock) nonblock = nullptr;
  decltype(&snd_pcm_set_params) set_params = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drain) drain = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_lib_error_set_handler) set_error_handler = nullptr;
};

// ALSA reports through this handler; this system prints nothing about sound.
void silent_alsa_error(const char *, int, const char *, int, const char *, ...) {}

// False for a missing symbol lets the && chain in alsa() stop at the first one that is absent.
template <typename T>
bool bind(void *library, const char *name, T *slot) {
  *slot = reinterpret_cast<T>(dlsym(library, name));
  return *slot != nullptr;
}

// Loads the library once, on first use, for all threads. The outcome is kept either way: after a
// failed load later calls answer null without another try. The library is not closed after a
// successful load, because the returned table points into it.
const AlsaApi *alsa() {
  static AlsaApi api;
  static bool ready = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void *library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    ready = bind(library, "snd_pcm_open", &api.open) && bind(library, "snd_pcm_nonblock", &api.nonblock) &&
            bind(library, "snd_pcm_set_params", &api.set_params) &&
            bind(library, "snd_pcm_writei", &api.writei) && bind(library, "snd_pcm_recover", &api.recover) &&
            bind(library, "snd_pcm_drain", &api.drain) && bind(library, "snd_pcm_drop", &api.drop) &&
            bind(library, "snd_pcm_close", &api.close) &&
            bind(library, "snd_lib_error_set_handler", &api.set_error_handler);
    if (ready) api.set_error_handler(silent_alsa_error);
  });
  return ready ? &api : nullptr;
}

snd_pcm_format_t alsa_format(sound_sample_format format) {
  switch (format) {
    case SOUND_U8: return SND_PCM_FORMAT_U8;
    case SOUND_S16_LE: return SND_PCM_FORMAT_S16_LE;
    case SOUND_S24_3LE: return SND_PCM_FORMAT_S24_3LE;
    case SOUND_S32_LE: return SND_PCM_FORMAT_S32_LE;
    case SOUND_FLOAT_LE: return SND_PCM_FORMAT_FLOAT_LE;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

// The one playback of the process. A worker that ended by itself stays joinable until the next
// halt() collects it.
struct Player {
  std::mutex mutex;  // guards starting and stopping
  std::thread worker;
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> playing{false};

  // Destroying a std::thread that is still joinable would terminate the process, so the worker is
  // joined first.
  ~Player() { halt(); }

  // Returns once the worker has left play_frames and closed its device. sound_play and sound_stop
  // call it with the mutex held. The flag is cleared only after the join; cleared earlier, the
  // worker could miss the request, and left set, it would stop the next sound at once.
  void halt() {
    stop_requested = true;
    if (worker.joinable()) worker.join();
    stop_requested = false;
  }
};

Player &player() {
  static Player the_player;
  return the_player;
}

// Runs on the worker and owns the device and its copy of the samples; it closes the device on
// every path.
void play_frames(const AlsaApi *api, snd_pcm_t *pcm, std::vector<unsigned char> samples, sound_pcm format,
                 bool loop) {
  Player &p = player();
  // At 44100 frames per second a period is 2205 frames. The lower bound of 1 matters for rates
  // under 20, where a period of 0 would never advance the loop.
  const snd_pcm_uframes_t period = format.rate / 20 > 0 ? format.rate / 20 : 1;  // 50 ms
  // Whole frames only: 10 bytes at 4 bytes a frame make 2 frames, and the last 2 bytes are not
  // played.
  const size_t total = samples.size() / format.frame_bytes;
  bool failed = false;
  do {
    size_t done = 0;
    while (done < total && !p.stop_requested && !failed) {
      snd_pcm_uframes_t count = total - done < period ? total - done : period;
      snd_pcm_sframes_t written = api->writei(pcm, samples.data() + done * format.frame_bytes, count);
      // A successful recover answers 0, so nothing is added to done and the same period is written
      // again, for example after an underrun.
      if (written < 0) written = api->recover(pcm, static_cast<int>(written), 1);
      if (written < 0) failed = true;
      else done += static_cast<size_t>(written);
    }
  } while (loop && !p.stop_requested && !failed && total > 0);
  // drop throws away what is still queued, for a quick stop; drain lets the queued frames play out
  // first.
  if (p.stop_requested || failed) api->drop(pcm);
  else api->drain(pcm);
  api->close(pcm);
  p.playing = false;
}

}  // namespace

bool sound_play(const sound_pcm *pcm, const void *samples, size_t bytes, bool loop) {
  Player &p = player();
  std::lock_guard<std::mutex> hold(p.mutex);
  // Comes before the argument checks, so a call that then answers false has still ended the
  // earlier sound. It also has to precede the assignment to p.worker, which must not be joinable
  // then.
  p.halt();
  const AlsaApi *api = alsa();
  if (!api || !pcm || !samples || pcm->frame_bytes == 0 || bytes < pcm->frame_bytes) return false;
  snd_pcm_format_t format = alsa_format(pcm->format);
  if (format == SND_PCM_FORMAT_UNKNOWN) return false;
  snd_pcm_t *device = nullptr;
  // Opened without blocking, so a busy device refuses at once instead of waiting.
  if (api->open(&device, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  // Back to blocking mode, so that writei waits for room in the buffer. The last two arguments
  // allow ALSA to resample and ask for a latency of 200000 microseconds, 0.2 s.
  if (api->nonblock(device, 0) < 0 ||
      api->set_params(device, format, SND_PCM_ACCESS_RW_INTERLEAVED, pcm->channels, pcm->rate, 1, 200000) < 0) {
    api->close(device);
    return false;
  }
  // Both the copy and the thread start can throw. No worker runs in that case, so the device is
  // still this function's to close.
  try {
    std::vector<unsigned char> copy(static_cast<const unsigned char *>(samples),
                                    static_cast<const unsigned char *>(samples) + bytes);
    // Set before the thread starts: a very short sound could otherwise end first, and its false
    // would be overwritten with true for good.
    p.playing = true;
    p.worker = std::thread(play_frames, api, device, std::move(copy), *pcm, loop);
  } catch (const std::exception &) {
    p.playing = false;
    api->close(device);
    return false;
  }
  return true;
}

void sound_stop() {
  Player &p = player();
  std::lock_guard<std::mutex> hold(p.mutex);
  p.halt();
}

// Reads the atomic without the mutex, so it does not wait while another thread is stopping a
// sound.
bool sound_playing() { return player().playing; }
