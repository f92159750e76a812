// TCP client sockets: name resolution and a connect that waits a limited time
// per address, blocking sends and receives, and a wait for data to read.
#pragma once

#include <cstddef>
#include <cstdint>

enum net_connect_status : int32_t {
  NET_CONNECTED = 0,
  NET_RESOLVE_FAILED = 1,   // *detail: the resolver's error code
  NET_SOCKET_FAILED = 2,    // *detail: the system's error code
  NET_NONBLOCK_FAILED = 3,  // a socket could not be made non-blocking
  NET_NO_CONNECTION = 4,    // no address accepted the connection in time
};

// Resolves host and port (any address family, TCP) and tries each address in
// turn, waiting at most timeout_seconds for each. On NET_CONNECTED *fd is a
// connected blocking socket.
net_connect_status net_connect(const char *host, const char *port, int32_t timeout_seconds, int *fd,
                               int32_t *detail);
// Sends every byte; 0, or the system's error code.
int32_t net_send_all(int fd, const char *data, size_t length);
enum net_wait_status : int32_t {
  NET_DATA = 0,       // at least one byte waits
  NET_CLOSED = 1,     // the peer closed the connection or it failed
  NET_TIMED_OUT = 2,  // nothing came within the time given
};

// Waits at most milliseconds until data can be read.
net_wait_status net_wait_data(int fd, int32_t milliseconds);
// Receives at most size bytes: the count, 0 at the end, -1 on failure.
long net_receive(int fd, char *buffer, size_t size);
void net_close(int fd);
