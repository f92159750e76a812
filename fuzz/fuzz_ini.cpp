// Fuzz target: the settings reader (ini_get_string, ini_get_bool) and the
// plug-in's ini command (reading, reading a flag, writing) on an arbitrary file.
// The input holds the section, the key and the value, separated by zero bytes,
// then the file's bytes. Where the file and the words are plain (no zero bytes,
// lines short enough to read whole, words the writer writes as they are), a
// value the writer stored must read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/input_words.h"
#include "incw/ini_reader.h"
#include "plugin/ini_file.h"
#include "tests/plugin_window/fake_host.h"

namespace {

constexpr size_t kMaxInput = 1 << 15;
constexpr size_t kPlainLine = 1000;  // the plug-in reads lines in pieces of 1023

// The file lives in memory where it can (/dev/shm): a disk file rewritten for
// every input waits for the disk on every close.
std::string settings_file() {
  static std::string name;
  if (name.empty()) {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_ini_XXXXXX" : "/tmp/fuzz_ini_XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
      perror("fuzz_ini: mkstemp");
      abort();
    }
    close(fd);
    name = pattern;
    atexit([] { unlink(name.c_str()); });
  }
  return name;
}

void write_file(const std::string &file, const std::string &bytes) {
  FILE *f = fopen(file.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    perror("fuzz_ini: writing the settings file");
    abort();
  }
}

int run_ini(std::vector<std::string> words) {
  static vexaInterp interp{};
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return nemboINI(&interp, static_cast<int32_t>(words.size()), argv.data(), nullptr);
}

bool plain_word(const std::string &word, const char *refused) {
  if (word.empty() || word.size() > 200 || word.front() == ' ' || word.back() == ' ') return false;
  for (char c : word)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\t' || strchr(refused, c)) return false;
  return true;
}

bool plain_file(const std::string &bytes) {
  if (bytes.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end - start > kPlainLine) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxInput) return 0;
  std::vector<std::string> words = fuzz_input_words(data, size, 4);
  words.resize(4);
  const std::string &section = words[0], &key = words[1], &value = words[2], &bytes = words[3];
  std::string file = settings_file();
  write_file(file, bytes);

  std::string output;
  term_capture_begin(&output);
  fake_host::install();
  int32_t flag = 0;
  ini_get_string(file.c_str(), section.c_str(), key.c_str());
  ini_get_bool(file.c_str(), section.c_str(), key.c_str(), &flag);
  run_ini({"ini", "read", file, section, key});
  run_ini({"ini", "read", "bool", file, section, key});
  run_ini({"ini", "write", file, section, key, value});
  std::string written = fake_host::result;
  char *stored = ini_read(file.c_str(), section.c_str(), key.c_str());
  std::string read_back = stored ? stored : "(none)";
  free(stored);
  ini_get_string(file.c_str(), section.c_str(), key.c_str());
  term_capture_end();

  // Removing a key takes its first line only, as the system's profile writer
  // does: a second line of the same key may then be found, so only stores count.
  bool plain = plain_file(bytes) && plain_word(section, "[]") && plain_word(key, "=;[") && plain_word(value, ";");
  if (plain && written == "1" && read_back != value) {
    fprintf(stderr, "fuzz_ini: wrote [%s] %s=%s, read back %s\n", section.c_str(), key.c_str(), value.c_str(),
            read_back.c_str());
    abort();
  }
  return 0;
}
