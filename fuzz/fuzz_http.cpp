// Fuzz target: the HTTP client's reply reader fed arbitrary bytes through a
// socket pair. The first byte's lowest bit asks for HTTP/1.0, the next for a
// HEAD request; the rest is the reply, cut into the blocks the reader receives one by one wherever the pair of
// bytes FE FF stands (a packet socket keeps the cuts). A writer thread sends the
// blocks and closes its end, so the reader always meets the end of the reply.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/system/http_client.h"

namespace {

constexpr size_t kMaxInput = 1 << 17;
constexpr size_t kMaxBlock = 32767;  // what the reader takes in one receive
constexpr int32_t kTimeoutSeconds = 30;  // never reached: the writer always closes its end

std::vector<std::string> blocks_of(const uint8_t *data, size_t size) {
  std::vector<std::string> blocks(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0xFE && k + 1 < size && data[k + 1] == 0xFF) {
      blocks.emplace_back();
      ++k;
    } else if (blocks.back().size() == kMaxBlock) {
      blocks.emplace_back(1, static_cast<char>(data[k]));
    } else {
      blocks.back() += static_cast<char>(data[k]);
    }
  }
  return blocks;
}

void send_blocks(int fd, const std::vector<std::string> &blocks) {
  for (const std::string &block : blocks) {
    if (block.empty()) continue;  // an empty packet would read as the end
    if (send(fd, block.data(), block.size(), MSG_NOSIGNAL) < 0) break;  // the reader stopped early
  }
  close(fd);
}

// One writer thread for the whole run: a thread made for each input would make
// the C library's own blocks (a new thread's stack and storage) vary from one
// run of an input to the next.
class Writer {
 public:
  Writer() : thread_([this] { serve(); }) {}
  ~Writer() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Sends the blocks on fd in the writer thread, then closes fd.
  void start(int fd, const std::vector<std::string> &blocks) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      fd_ = fd;
      blocks_ = &blocks;
    }
    wake_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return blocks_ == nullptr; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return blocks_ != nullptr || stopping_; });
      if (!blocks_) return;
      hold.unlock();
      send_blocks(fd_, *blocks_);
      hold.lock();
      blocks_ = nullptr;
      wake_.notify_all();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  int fd_ = -1;
  const std::vector<std::string> *blocks_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

Writer &writer() {
  static Writer one;
  return one;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  bool http10 = data[0] & 1, head = data[0] & 2;
  std::vector<std::string> blocks = blocks_of(data + 1, size - 1);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
    perror("fuzz_http: socketpair");
    abort();
  }
  writer().start(ends[1], blocks);
  vexaHttpReply reply = vexaHttpReceiveResponse(ends[0], http10, head, kTimeoutSeconds);
  close(ends[0]);
  writer().wait();
  // The reader only ever keeps bytes it was sent.
  if (reply.text.size() > size) {
    fprintf(stderr, "fuzz_http: a reply of %zu bytes from %zu bytes sent\n", reply.text.size(), size);
    abort();
  }
  return 0;
}
