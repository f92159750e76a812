// Fuzz target: the plug-in's win command, its drawing routines and its window's
// message logic, on the off-screen stand-in for the X layer. The input is lines:
// a line of words separated by tabs is one win command (the word "win" is put in
// front); a line that begins with "!" queues a message for the window from its
// next bytes (kind, key, x and y as two bytes each, buttons). Every input starts
// from a fresh plug-in state, and the plug-in must call no host routine beyond
// the two it is allowed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/offscreen_display.h"
#include "tests/plugin_window/fake_host.h"

namespace {

constexpr size_t kMaxInput = 8192;
constexpr size_t kMaxCommands = 64;

std::vector<std::string> split(const std::string &text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

win_msg message_from(const std::string &line) {
  auto byte = [&line](size_t k) { return k < line.size() ? static_cast<uint8_t>(line[k]) : uint8_t{0}; };
  win_msg message{};
  message.kind = static_cast<win_msg_kind>(byte(1) % (WIN_MSG_MOUSEMOVE + 1));
  message.vk = byte(2);
  message.x = static_cast<int16_t>(byte(3) | byte(4) << 8);
  message.y = static_cast<int16_t>(byte(5) | byte(6) << 8);
  message.left = byte(7) & 1;
  message.right = byte(7) & 2;
  return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxInput) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);

  reset_plugin();
  offscreen_reset();
  std::vector<std::string> lines = split(text, '\n');
  if (lines.size() > kMaxCommands) lines.resize(kMaxCommands);
  for (const std::string &line : lines) {
    if (!line.empty() && line[0] == '!') {
      offscreen_queue_message(message_from(line));
      continue;
    }
    std::vector<std::string> words = split(line, '\t');
    words.insert(words.begin(), "win");
    run_win(words);
  }
  if (fake_host::forbidden_calls != 0) {
    fprintf(stderr, "fuzz_win: the plug-in called %d host routines it must not call\n", fake_host::forbidden_calls);
    abort();
  }
  return 0;
}
