// The caller's connection as the host is handed it.
#pragma once

// The most a TCP connection's send buffer holds (the kernel counts its own
// overhead in it too): a screen is a few kilobytes, and a caller who stops
// reading then ties up this much of the kernel's memory, not megabytes, and
// is found to have stopped soon after.
constexpr int ConnectionSendBuffer = 64 * 1024;

// Makes a TCP connection send each write at once (TCP_NODELAY): the host
// writes a screen in several pieces, and Nagle's algorithm would hold every
// piece after the first until the caller's delayed acknowledgement, some
// 40 ms later. Its send buffer is bounded (ConnectionSendBuffer). Anything
// else (a pipe, a terminal, a local socket) is left as it is. Returns
// whether `fd` is a TCP socket.
bool PrepareConnection(int fd);
