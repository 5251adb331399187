// The caller's connection as the host is handed it.
#pragma once

// Makes a TCP connection send each write at once (TCP_NODELAY): the host
// writes a screen in several pieces, and Nagle's algorithm would hold every
// piece after the first until the caller's delayed acknowledgement, some
// 40 ms later. Anything else (a pipe, a terminal, a local socket) is left
// as it is. Returns whether `fd` is a TCP socket.
bool PrepareConnection(int fd);
