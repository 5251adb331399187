// The caller's connection: TCP sends each write at once from a bounded
// buffer, and nothing else is touched. On real sockets of each kind the host
// is handed.
#include "host/connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

int Option(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  return getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

int NoDelay(int fd) { return Option(fd, IPPROTO_TCP, TCP_NODELAY); }

// An accepted TCP connection on the loopback address of `family`, as inetd
// or systemd hands it over; -1 where the family is not available.
int AcceptedConnection(int family, int& client) {
  sockaddr_storage address{};
  socklen_t length;
  if (family == AF_INET) {
    auto* inet = reinterpret_cast<sockaddr_in*>(&address);
    inet->sin_family = AF_INET;
    inet->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof *inet;
  } else {
    auto* inet6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet6->sin6_family = AF_INET6;
    inet6->sin6_addr = in6addr_loopback;
    length = sizeof *inet6;
  }
  const int listener = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  client = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), length), 0) << strerror(errno);
  const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return accepted;
}

TEST(Connection, TcpSendsEachWriteAtOnce) {
  for (const int family : {AF_INET, AF_INET6}) {
    int client = -1;
    const int accepted = AcceptedConnection(family, client);
    if (accepted < 0 && family == AF_INET6) continue;  // a machine without IPv6
    ASSERT_GE(accepted, 0) << family;
    EXPECT_EQ(NoDelay(accepted), 0) << "a fresh connection already has TCP_NODELAY";
    EXPECT_TRUE(PrepareConnection(accepted)) << family;
    EXPECT_NE(NoDelay(accepted), 0) << family;
    EXPECT_EQ(Option(accepted, SOL_SOCKET, SO_SNDBUF), ConnectionSendBuffer) << family;
    close(accepted);
    close(client);
  }
}

TEST(Connection, OthersLeftAlone) {
  int local[2], pipes[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, local), 0);
  const int localBuffer = Option(local[0], SOL_SOCKET, SO_SNDBUF);
  ASSERT_EQ(pipe(pipes), 0);
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  for (const int fd : {local[0], pipes[1], udp, -1}) EXPECT_FALSE(PrepareConnection(fd)) << fd;
  EXPECT_EQ(Option(local[0], SOL_SOCKET, SO_SNDBUF), localBuffer);
  for (const int fd : {local[0], local[1], pipes[0], pipes[1], udp}) close(fd);
}

}  // namespace
