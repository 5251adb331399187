// The caller's backlog from its acknowledged bytes and advertised window.
#include "host/caller_backlog.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>

CallerLine ReadCallerLine(int fd) {
  CallerLine line;
  struct stat status {};
  if (fstat(fd, &status) != 0) return line;
  int queued = 0;
  if (S_ISSOCK(status.st_mode)) {
    struct tcp_info info {};
    socklen_t length = sizeof info;
    line.tcp = getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
               length >= offsetof(struct tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd;
    if (line.tcp) {
      line.acked = info.tcpi_bytes_acked;
      line.window = info.tcpi_snd_wnd;
    }
    // TCP: what is not sent yet (bytes in flight are the network's); a local
    // socket: what its reader has not taken.
    if (ioctl(fd, line.tcp ? SIOCOUTQNSD : SIOCOUTQ, &queued) != 0) queued = 0;
  } else if (S_ISFIFO(status.st_mode)) {
    if (ioctl(fd, FIONREAD, &queued) != 0) queued = 0;
  } else if (ioctl(fd, TIOCOUTQ, &queued) != 0) {
    queued = 0;
  }
  line.unsent = queued > 0 ? static_cast<size_t>(queued) : 0;
  return line;
}

void ObserveCaller(CallerBacklog& backlog, long nowMs, uint64_t acked, uint32_t window,
                   size_t unsent) {
  backlog.largestWindow = std::max(backlog.largestWindow, window);
  // When the window was advertised, the buffer held the window's shortfall.
  const uint64_t held = backlog.largestWindow - window;
  const uint64_t read = acked > held ? acked - held : 0;
  const bool heldBack = backlog.heldBack;
  backlog.heldBack = unsent > 0;
  backlog.held = held;
  if (backlog.readAtMs < 0) {
    backlog.readBytes = read;
    backlog.readAtMs = nowMs;
    return;
  }
  if (read <= backlog.readBytes || nowMs <= backlog.readAtMs) return;
  // A step: the caller read this much since the last one. Only a step that
  // opened a window too small for what waited tells the line's rate (a
  // caller that keeps up reads as fast as output comes); the rate follows
  // the latest such steps.
  if (heldBack) {
    const double rate = static_cast<double>(read - backlog.readBytes) /
                        static_cast<double>(nowMs - backlog.readAtMs);
    backlog.bytesPerMs = backlog.bytesPerMs == 0 ? rate : (backlog.bytesPerMs + rate) / 2;
  }
  backlog.readBytes = read;
  backlog.readAtMs = nowMs;
}

size_t CallerUnread(const CallerBacklog& backlog, long nowMs, uint64_t acked) {
  if (backlog.readAtMs < 0 || acked <= backlog.readBytes ||
      backlog.largestWindow > SmallWindowLimit)
    return 0;
  const double since = static_cast<double>(std::max(0L, nowMs - backlog.readAtMs));
  const double rate = backlog.bytesPerMs == 0 ? UnknownLineBytesPerMs
                                              : std::max(backlog.bytesPerMs, SlowestLineBytesPerMs);
  const double unread = static_cast<double>(acked - backlog.readBytes) - rate * since;
  const uint64_t half = backlog.largestWindow / 2;
  const size_t surely = backlog.held > half ? static_cast<size_t>(backlog.held - half) : 0;
  return std::max(surely, unread > 0 ? static_cast<size_t>(unread) : size_t{0});
}

bool CallerBehind(const CallerBacklog& backlog, size_t unsent, size_t unread) {
  const size_t allowance =
      std::max(AllowanceFloorBytes, static_cast<size_t>(backlog.bytesPerMs * LineAllowanceMs));
  return unsent + unread > allowance;
}
