// TCP client sockets through getaddrinfo, a non-blocking connect with poll,
// and blocking send and recv (never raising SIGPIPE).
#include "platform/sockets.h"
#include "platform/waiting.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Reads the flags first and changes only O_NONBLOCK, so the descriptor's other status flags
// survive.
bool set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags == -1) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits for a connect under way; true once it succeeded.
bool finish_connect(int fd, int32_t timeout_seconds) {
  wait_notice_give();
  pollfd watch{fd, POLLOUT, 0};
  int waited;
  do waited = poll(&watch, 1, timeout_seconds * 1000);
  while (waited == -1 && errno == EINTR);
  if (waited <= 0 || !(watch.revents & POLLOUT)) return false;
  // A refused connect also ends the poll, so writability alone proves nothing; SO_ERROR holds the
  // real outcome, 0 for success.
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace

// *fd is written only on NET_CONNECTED, and the caller then owns the descriptor. *detail is a
// getaddrinfo code after NET_RESOLVE_FAILED, an errno after NET_SOCKET_FAILED, and otherwise
// untouched.
net_connect_status net_connect(const char *host, const char *port, int32_t timeout_seconds, int *fd,
                               int32_t *detail) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo *addresses = nullptr;
  int resolved = getaddrinfo(host, port, &hints, &addresses);
  if (resolved != 0) {
    *detail = resolved;
    return NET_RESOLVE_FAILED;
  }
  // At the cap the product is 2,000,000,000, below the int limit of 2,147,483,647.
  if (timeout_seconds > 2000000) timeout_seconds = 2000000;  // poll counts milliseconds in an int
  net_connect_status status = NET_NO_CONNECTION;
  // Takes the addresses in the resolver's order. A failed connect moves on to the next one, each
  // with the full timeout: three silent addresses at 10 seconds can take 30.
  for (addrinfo *a = addresses; a; a = a->ai_next) {
    int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (s == -1) {
      *detail = errno;
      status = NET_SOCKET_FAILED;
      break;
    }
    if (!set_blocking(s, false)) {
      close(s);
      status = NET_NONBLOCK_FAILED;
      break;
    }
    bool connected = connect(s, a->ai_addr, a->ai_addrlen) == 0 ||
                     (errno == EINPROGRESS && finish_connect(s, timeout_seconds));
    if (connected && set_blocking(s, true)) {
      *fd = s;
      status = NET_CONNECTED;
      break;
    }
    close(s);
  }
  freeaddrinfo(addresses);
  return status;
}

// Returns 0 or the errno of the failed send. A send may take only part: if 4 of 10 bytes go, the
// next round starts at data + 4 with 6 left.
int32_t net_send_all(int fd, const char *data, size_t length) {
  while (length > 0) {
    ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
    if (sent == -1) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return 0;
}

net_wait_status net_wait_data(int fd, int32_t milliseconds) {
  if (milliseconds > 0) wait_notice_give();
  pollfd watch{fd, POLLIN, 0};
  int waited;
  // A negative time becomes 0, since poll would take it as a wait without end.
  do waited = poll(&watch, 1, milliseconds < 0 ? 0 : milliseconds);
  while (waited == -1 && errno == EINTR);
  if (waited == 0) return NET_TIMED_OUT;
  if (waited < 0) return NET_CLOSED;
  char byte;
  for (;;) {
    // End of stream also counts as readable. Peeking tells it from data and leaves the byte for
    // net_receive.
    ssize_t got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got >= 0 || errno != EINTR) return got > 0 ? NET_DATA : NET_CLOSED;
  }
}

// May return fewer bytes than size; 0 is the end of the stream, -1 a failure with errno set.
long net_receive(int fd, char *buffer, size_t size) {
  wait_notice_give();
  for (;;) {
    ssize_t got = recv(fd, buffer, size, 0);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

void net_close(int fd) {
  if (fd >= 0) close(fd);
}
