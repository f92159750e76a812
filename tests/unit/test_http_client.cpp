// The http command against a tiny server of its own on 127.0.0.1: the request it
// writes, the ends of the response (length, chunks, closing), the result variable
// and the failure reports; a hostile server's replies; and the URL coders.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "commands/system/http_client.h"
#include "tests/unit/command_fixtures.h"

namespace {

// A socket listening on 127.0.0.1 at a free port, which goes to *port.
int listen_on_loopback(int *port) {
  // The port is left 0 in the zeroed address, which makes bind choose a free one. The caller owns
  // the returned descriptor and has to close it.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
  // Once this returns, a client can connect even if the serving thread has not reached accept yet;
  // the kernel queues the connection.
  listen(listener, 1);
  socklen_t size = sizeof address;
  // Overwrites address with the one really bound, the only way to learn the chosen port.
  getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
  *port = ntohs(address.sin_port);
  return listener;
}

// Serves one connection: reads the request up to its blank line, sends each
// piece as its own write (a pause between them), then closes, or with
// keep_open waits for the client to close first.
class TinyServer {
 public:
  // The listener and the port must be set before the thread starts, because serve() uses the
  // listener at once and callers ask for the port straight away. The thread keeps this pointer, so
  // the object must stay where it is.
  TinyServer(std::vector<std::string> pieces, bool keep_open) : pieces_(std::move(pieces)), keep_open_(keep_open) {
    listener_ = listen_on_loopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  // request() may have joined already, and joining twice would throw. The listener is closed only
  // after the join, since serve() may still be using it. A test has to connect once, or the join
  // waits in accept without end.
  ~TinyServer() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  std::string url(const std::string &path = "/") const { return "127.0.0.1:" + std::to_string(port_) + path; }
  // The request as received; waits for the server to finish.
  std::string request() {
    // The join also makes request_ readable without a lock, as the thread that wrote it has ended.
    // With keep_open that happens only after the client has closed, so call this once the http
    // command has returned.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void serve() {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    char buffer[4096];
    // TCP may hand over the request in several parts, so reading goes on until the blank line has
    // arrived.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request_.append(buffer, static_cast<size_t>(got));
    }
    for (const std::string &piece : pieces_) {
      // The client may have closed already; MSG_NOSIGNAL turns that into a failed send instead of
      // a SIGPIPE that would kill the test program.
      send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
      // The pause lets the client read one piece before the next is sent, so that the pieces tend
      // to arrive as separate blocks.
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
    // Holding the connection open proves that the client found the end of the response by itself:
    // had it waited for the server to close, both sides would be waiting for each other.
    if (keep_open_)
      while (recv(client, buffer, sizeof buffer, 0) > 0) {
      }
    close(client);
  }
  std::vector<std::string> pieces_;
  bool keep_open_;
  int listener_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// The complete header line with its line end, because requests are compared byte for byte.
const char *const kAgent =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) Gecko/20090605 SeaMonkey/2.0.12\r\n";

class HttpClient : public CommandTest {
 protected:
  // The words are read as a script line, so quotes and braces group as in a script. Their order is
  // URL, port, variable, options, where "-" holds the place of a port or variable not given. The
  // return value is the status of the command.
  int http(const std::string &words) { return f.eval("http " + words); }
};

TEST_F(HttpClient, BareHostIsRequestedWithRootPathAndStopsAtContentLength) {
  std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  TinyServer server({reply}, true);
  ASSERT_EQ(http(server.url("")), 0) << f.output;
  // The result is the whole response, status line and headers included, not the body alone.
  EXPECT_EQ(f.result(), reply);
  // The Host line carries no port, although the URL named one.
  EXPECT_EQ(server.request(), std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n") + kAgent + "\r\n");
}

TEST_F(HttpClient, PortWordAndSchemeWithPathAndAZeroLengthAnswerHeadersAlone) {
  std::string reply = "HTTP/1.1 204 No Content\r\ncontent-length: 0\r\n\r\n";
  TinyServer server({reply}, true);
  // The scheme in capitals is accepted, and the port comes as a separate word instead of inside
  // the URL.
  ASSERT_EQ(http("HTTP://127.0.0.1/a/b?x=1 " + std::to_string(server.port())), 0) << f.output;
  EXPECT_EQ(f.result(), reply);
  // The first 25 characters are the request line, its line end and the start of the Host line.
  EXPECT_EQ(server.request().substr(0, 25), "GET /a/b?x=1 HTTP/1.1\r\nHo");
}

TEST_F(HttpClient, Http10AnswersEveryBlockOnceUntilTheServerCloses) {
  // Without a length or chunks only the close marks the end, so this server must not keep the
  // connection open. The pause between the pieces shows that a second block is appended to the
  // first.
  TinyServer server({"HTTP/1.0 200 OK\r\n\r\nfirst ", "second"}, false);
  ASSERT_EQ(http(server.url("/p") + " - - -1"), 0) << f.output;
  EXPECT_EQ(f.result(), "HTTP/1.0 200 OK\r\n\r\nfirst second");
  // With -1 the request is the request line alone, with neither Host nor User-Agent.
  EXPECT_EQ(server.request(), "GET /p HTTP/1.0\r\n\r\n");
}

TEST_F(HttpClient, HeadWaitsForTheCloseWhenALengthIsAnnounced) {
  std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n";
  // The 1234 announced bytes do not come, as a HEAD reply has no body. The server closes, and the
  // client answers the headers with status 0 rather than reporting a short body.
  TinyServer server({reply}, false);
  ASSERT_EQ(http(server.url("/") + " - - -head"), 0) << f.output;
  EXPECT_EQ(f.result(), reply);
  EXPECT_EQ(server.request().substr(0, 15), "HEAD / HTTP/1.1");
}

TEST_F(HttpClient, ChunkedBodiesAreJoinedWithoutTheirSizes) {
  std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n";
  // The chunks carry 5 and 6 bytes, and ";x=y" is an extension to be skipped. The connection stays
  // open, so the client must stop at the chunk of size 0.
  TinyServer server({header + "5\r\nhello\r\n", "6;x=y\r\n world\r\n", "0\r\n\r\n"}, true);
  ASSERT_EQ(http(server.url()), 0) << f.output;
  // The header is answered as received, Transfer-Encoding included, though the body is no longer
  // chunked.
  EXPECT_EQ(f.result(), header + "hello world");
}

TEST_F(HttpClient, AChunkSizeLargerThanItsDataTakesOnlyTheData) {
  std::string header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // ffff announces 65535 bytes, but five arrive before the close. The client must copy those five
  // and read no further.
  TinyServer server({header + "ffff\r\nshort"}, false);
  ASSERT_EQ(http(server.url()), 0) << f.output;
  EXPECT_EQ(f.result(), header + "short");
}

struct AuthCase {
  const char *options;
  const char *line;  // expected Authorization line, "" for none
};

class HttpAuth : public HttpClient, public testing::WithParamInterface<AuthCase> {};

TEST_P(HttpAuth, UserAndPasswordTravelAsBasicCredentials) {
  TinyServer server({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, true);
  ASSERT_EQ(http(server.url() + " - - " + GetParam().options), 0) << f.output;
  std::string request = server.request();
  // The Authorization line belongs between the agent line and the blank line; an empty one leaves
  // the request as it is without credentials.
  std::string expected = std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n") + kAgent + GetParam().line + "\r\n";
  EXPECT_EQ(request, expected);
}

// A user without a password is still sent. An empty user, written {} in the script, or a password
// without a user sends no Authorization line.
INSTANTIATE_TEST_SUITE_P(Credentials, HttpAuth,
                         testing::Values(AuthCase{"-u user -p pw", "Authorization: Basic dXNlcjpwdw==\r\n"},
                                         AuthCase{"-u user", "Authorization: Basic dXNlcg==\r\n"},
                                         AuthCase{"-u {}", ""}, AuthCase{"-p pw", ""}));

TEST_F(HttpClient, AVariableReceivesTheResponseAndTheResultIsEmpty) {
  std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  TinyServer server({reply}, true);
  ASSERT_EQ(http(server.url() + " - page"), 0) << f.output;
  EXPECT_EQ(f.result(), "");
  // With a name alone, set answers the value of the variable, which is how the test reads the
  // stored response.
  ASSERT_EQ(f.eval("set page"), 0);
  EXPECT_EQ(f.result(), reply);
}

TEST_F(HttpClient, LineBreaksInsideThePathAreSentPercentCoded) {
  TinyServer server({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, true);
  // The quotes keep the URL one word in spite of its line breaks and its blank.
  ASSERT_EQ(f.eval("http \"" + server.url("/a\r\nX-Injected: 1\r\n") + "\""), 0) << f.output;
  std::string request = server.request();
  // The 36 characters are the complete request line. Both bytes of the inner line break are coded,
  // so "X-Injected" stays inside the path and does not become a header; the line break at the end
  // of the URL is dropped, and the blank is sent as it is.
  EXPECT_EQ(request.substr(0, 36), "GET /a%0D%0AX-Injected: 1 HTTP/1.1\r\n");
}

TEST_F(HttpClient, AnEmptyResponseIsAnUnknownError) {
  // With no pieces the server closes right after reading the request.
  TinyServer server({}, false);
  EXPECT_EQ(http(server.url()), 1);
  EXPECT_NE(f.output.find("http: Unknown Error at level 0 in root"), std::string::npos) << f.output;
}

TEST_F(HttpClient, FailuresAreReportedUnlessNocomplain) {
  EXPECT_EQ(http("https://example.com"), 1);
  EXPECT_NE(f.output.find("http: https is not supported at level 0 in root"), std::string::npos) << f.output;
  EXPECT_EQ(http("FTP://example.com"), 1);
  // The scheme is reported in small letters although it was typed in capitals.
  EXPECT_NE(f.output.find("http: ftp is not supported"), std::string::npos);
  int closed_port;
  {
    // The inner scope borrows a port from a server and closes the listener on leaving, so that
    // nothing listens there when the client tries it.
    TinyServer server({}, false);  // a port that was free a moment ago
    closed_port = server.port();
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(closed_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This connection only releases the server from accept; without it the destructor would wait
    // for its thread for ever. Closing the socket then ends the server's read.
    connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
    close(s);
  }
  EXPECT_EQ(http("127.0.0.1 " + std::to_string(closed_port)), 1);
  EXPECT_NE(f.output.find("http: Unable to connect to server '127.0.0.1' at level 0 in root"), std::string::npos)
      << f.output;
  // Names under .invalid are reserved and do not resolve, so this fails at the name lookup, with a
  // message different from that of a refused connection.
  EXPECT_EQ(http("no-such-host.invalid"), 1);
  EXPECT_NE(f.output.find("http: Connect failed with socket error"), std::string::npos);
  // The reports so far are cleared, so the final check covers the two nocomplain runs alone. That
  // option silences the report but leaves the status 1.
  f.output.clear();
  EXPECT_EQ(http("https://example.com - - -nocomplain"), 1);
  EXPECT_EQ(http("127.0.0.1 " + std::to_string(closed_port) + " - -nocomplain"), 1);
  EXPECT_EQ(f.output, "");
}

// ---- Hostile replies: drops, impossible sizes, broken framing, a zero byte, a
// trickle. Each must end with the failure report and status 1 within the
// client's own time-out.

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
    listener_ = listen_on_loopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  // Nothing else joins this thread, so no joinable test is needed. The waits in serve() are
  // bounded, so the join returns even when no client came.
  ~HostileServer() {
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  // True also when the other side has closed: poll then reports the descriptor, and the recv that
  // follows returns 0.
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
    // Five seconds is twice the 2500 ms the test allows, so a client that ends only because the
    // server gave up fails the time check.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (after_ == After::kKeepOpen) {
      // Waiting in slices of 100 ms lets the loop look at the deadline even when the client sends
      // nothing.
      while (std::chrono::steady_clock::now() < give_up)
        if (readable(client, 100) && recv(client, buffer, sizeof buffer, 0) <= 0) break;
    } else if (after_ == After::kTrickle) {
      // A time-out that restarts with each byte would not expire at this pace. Five seconds bring
      // about 100 bytes, far from the 100000 announced in the trickle case, so the client needs a
      // limit on the whole exchange.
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
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char *name;
  // A std::string, not a C string, because one reply contains a zero byte.
  std::string reply;
  After after;
};

// Ends after the status line, so that a case can add its own headers. It must stay above kChunked,
// which is built from it at start-up in the order of definition.
const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

class HttpHostile : public HttpClient, public testing::WithParamInterface<HostileCase> {};

TEST_P(HttpHostile, EndsWithTheFailureReportWithinTheTimeout) {
  HostileServer server(GetParam().reply, GetParam().after);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(f.eval("http " + server.url() + " - - -t 1"), 1) << f.result();
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_NE(f.output.find("http: Unknown Error at level 0 in root"), std::string::npos) << f.output;
  EXPECT_LT(took, std::chrono::milliseconds(2500));
}

// Each reply breaks one thing. Twenty nines exceed the largest 64-bit number, and ffffffff is
// 4294967295, or -1 when taken as a signed 32-bit value. In the framing case "XY" stands where the
// line end after "hello" belongs. The body with the zero byte has exactly the announced five
// bytes, so its length cannot be the reason for the failure.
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

TEST_F(HttpClient, ChunksCutByABlockOrSharingOneAreJoined) {
  // Three of the five announced bytes arrive before the close. Unlike a body shorter than its
  // Content-Length, this counts as success.
  HostileServer server(kChunked + "5\r\nhel", After::kClose);
  // One block cut inside a chunk: what came is answered, as for any closed reply.
  EXPECT_EQ(f.eval("http " + server.url()), 0) << f.output;
  EXPECT_EQ(f.result(), kChunked + "hel");
  // Both chunks and the closing one arrive in a single block, so the client must go on parsing
  // what it has already read instead of waiting for more.
  HostileServer shared(kChunked + "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\n", After::kKeepOpen);
  EXPECT_EQ(f.eval("http " + shared.url() + " - - -t 1"), 0) << f.output;
  EXPECT_EQ(f.result(), kChunked + "hello world");
}

struct CoderCase {
  const char *plain;
  const char *coded;
};

class UrlCoders : public testing::TestWithParam<CoderCase> {};

TEST_P(UrlCoders, EncodeAndDecodeAreInverse) {
  // Both coders return memory that the caller releases with free().
  char *coded = url_encode(GetParam().plain);
  EXPECT_STREQ(coded, GetParam().coded);
  // Decodes the encoder's own output, so each case checks the way there and back.
  char *plain = url_decode(coded);
  EXPECT_STREQ(plain, GetParam().plain);
  free(coded);
  free(plain);
}

// A blank becomes "+" and other coded bytes become % with two capital hex digits, with a leading
// zero where needed, as in %01. The two bytes of the UTF-8 letter are coded one by one.
INSTANTIATE_TEST_SUITE_P(Texts, UrlCoders,
                         testing::Values(CoderCase{" ", "+"}, CoderCase{"~", "%7E"}, CoderCase{"", ""},
                                         CoderCase{"a-z_A.Z!0*'(),$", "a-z_A.Z!0*'(),$"},
                                         CoderCase{"a b&c=d/e", "a+b%26c%3Dd%2Fe"},
                                         CoderCase{"\xC3\xA9\x01", "%C3%A9%01"}));

TEST(UrlDecode, PercentFormsAtTheEdges) {
  // "%41" is 0x41, the letter A, while a % with fewer than two characters after it stays as it is.
  // In "%4z" the 4 counts and the z is swallowed, giving the byte 4. "%00" yields a zero byte,
  // which ends the C string, so the comparison sees nothing of "tail".
  struct {
    const char *coded, *plain;
  } cases[] = {{"%41%", "A%"}, {"ab%4", "ab%4"}, {"%4z!", "\x04!"}, {"x%z4y", "x"}, {"%00tail", ""}, {"a+b", "a b"}};
  for (const auto &c : cases) {
    char *plain = url_decode(c.coded);
    EXPECT_STREQ(plain, c.plain) << c.coded;
    free(plain);
  }
  EXPECT_EQ(url_decode(nullptr), nullptr);
}

}  // namespace
