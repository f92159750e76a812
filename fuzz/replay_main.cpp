// Runs a fuzz target over saved inputs without libFuzzer, so the corpus and the
// regression files run as ordinary tests. Arguments: files or folders of inputs.
// A failing input aborts the process; its name is printed before it runs.
// Under the address sanitizer each input runs twice, and the second run must
// free as many blocks as it allocates: an input that leaves blocks behind (a
// cache or pool the target does not release between inputs) carries state into
// the next input and makes libFuzzer scan the whole heap for leaks after it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// The sanitizer's allocation hooks; absent without it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));

namespace {

long blocks_allocated = 0;
long blocks_freed = 0;
void count_allocation(const volatile void *, size_t) { ++blocks_allocated; }
void count_release(const volatile void *) { ++blocks_freed; }

// Runs the input again after a first run and returns how many more blocks that
// run allocated than it freed.
long blocks_left_by_second_run(const std::vector<char> &bytes) {
  const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
  LLVMFuzzerTestOneInput(data, bytes.size());
  blocks_allocated = blocks_freed = 0;
  LLVMFuzzerTestOneInput(data, bytes.size());
  return blocks_allocated - blocks_freed;
}

}  // namespace

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int k = 1; k < argc; ++k) {
    fs::path given(argv[k]);
    if (fs::is_directory(given)) {
      for (const auto &entry : fs::directory_iterator(given))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else if (fs::is_regular_file(given)) {
      inputs.push_back(given);
    } else {
      fprintf(stderr, "replay: no such input: %s\n", argv[k]);
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  bool counting = __sanitizer_install_malloc_and_free_hooks &&
                  __sanitizer_install_malloc_and_free_hooks(count_allocation, count_release);
  size_t leaving = 0;
  for (const fs::path &path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fprintf(stderr, "replay: %s\n", path.c_str());
    if (!counting) {
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
      continue;
    }
    long left = blocks_left_by_second_run(bytes);
    if (left > 0) {
      fprintf(stderr, "replay: %s left %ld blocks behind on its second run\n", path.c_str(), left);
      ++leaving;
    }
  }
  printf("replayed %zu inputs\n", inputs.size());
  if (leaving) printf("%zu inputs left blocks behind\n", leaving);
  return inputs.empty() || leaving ? 1 : 0;
}
