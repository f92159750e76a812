// The http command against a hostile server of its own on 127.0.0.1: replies
// that drop the connection, announce impossible sizes, break their framing,
// carry a zero byte or trickle in for ever. Each must end with the command's
// failure report and status 1, within the client's own time-out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/unit/command_fixtures.h"

namespace {

// What the server does once it has sent its reply.
enum class After {
  kClose,     // closes the connection
  kKeepOpen,  // waits for the client to close
  kTrickle,   // sends one more byte every 50 ms until the client goes away
};

// Serves one connection: reads the request up to its blank line, sends the
// reply in one write, then behaves as told. Waits at most a few seconds for
// anything, so a client that misbehaves cannot hold the test.
class HostileServer {
 public:
  HostileServer(std::string reply, After after) : reply_(std::move(reply)), after_(after) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HostileServer() {
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  static bool readable(int fd, int milliseconds) {
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, milliseconds) == 1;
  }
  void serve() {
    if (!readable(listener_, 5000)) return;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && readable(client, 5000)) {
      ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
    send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (after_ == After::kKeepOpen) {
      while (std::chrono::steady_clock::now() < give_up)
        if (readable(client, 100) && recv(client, buffer, sizeof buffer, 0) <= 0) break;
    } else if (after_ == After::kTrickle) {
      while (std::chrono::steady_clock::now() < give_up && send(client, "x", 1, MSG_NOSIGNAL) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(client);
  }
  std::string reply_;
  After after_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

struct HostileCase {
  const char *name;
  std::string reply;
  After after;
};

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

class HttpHostile : public CommandTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HttpHostile, EndsWithTheFailureReportWithinTheTimeout) {
  HostileServer server(GetParam().reply, GetParam().after);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(f.eval("http " + server.url() + " - - -t 1"), 1) << f.result();
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_NE(f.output.find("http: Unknown Error at level 0 in root"), std::string::npos) << f.output;
  EXPECT_LT(took, std::chrono::milliseconds(2500));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpHostile,
    testing::Values(
        HostileCase{"DroppedBeforeAnyReply", "", After::kClose},
        HostileCase{"DroppedInsideTheBody", kOk + "Content-Length: 100\r\n\r\npartial", After::kClose},
        HostileCase{"TwentyDigitContentLength", kOk + "Content-Length: 99999999999999999999\r\n\r\nabc",
                    After::kKeepOpen},
        HostileCase{"ContentLengthPastTheBlockLimit", kOk + "Content-Length: 300000000\r\n\r\nabc", After::kKeepOpen},
        HostileCase{"ChunkSizeOfEightFs", kChunked + "ffffffff\r\nabc", After::kKeepOpen},
        HostileCase{"ChunkSizeOfAHundredDigits", kChunked + std::string(100, '1') + "\r\nabc", After::kKeepOpen},
        HostileCase{"ChunkSizeThatIsNoNumber", kChunked + "zz\r\nabc\r\n0\r\n\r\n", After::kKeepOpen},
        HostileCase{"MissingCrLfAfterChunkData", kChunked + "5\r\nhelloXY0\r\n\r\n", After::kKeepOpen},
        HostileCase{"HeaderLinesEndedByLineFeedsAlone", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello",
                    After::kKeepOpen},
        HostileCase{"NulInTheBody", kOk + "Content-Length: 5\r\n\r\nab" + std::string(1, '\0') + "de",
                    After::kKeepOpen},
        HostileCase{"SlowTrickle", kOk + "Content-Length: 100000\r\n\r\n", After::kTrickle}),
    [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

class HttpChunks : public CommandTest {};

TEST_F(HttpChunks, ChunksCutByABlockOrSharingOneAreJoined) {
  HostileServer server(kChunked + "5\r\nhel", After::kClose);
  // One block cut inside a chunk: what came is answered, as for any closed reply.
  EXPECT_EQ(f.eval("http " + server.url()), 0) << f.output;
  EXPECT_EQ(f.result(), kChunked + "hel");
  HostileServer shared(kChunked + "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n", After::kKeepOpen);
  EXPECT_EQ(f.eval("http " + shared.url() + " - - -t 1"), 0) << f.output;
  EXPECT_EQ(f.result(), kChunked + "hello world");
}

}  // namespace
