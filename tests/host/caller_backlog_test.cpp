// The caller's backlog as the host estimates it, against a model of a TCP
// receiver as Linux's behaves on loopback: a receive buffer read at a fixed
// rate that advertises a larger window only once reading has freed at least
// half of it and twice the window last advertised.
#include "host/caller_backlog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Receiver {
  uint64_t buffer;              // its receive buffer, as a window
  double bytesPerMs;            // how fast the caller reads
  uint64_t received = 0;        // bytes that reached the buffer
  double read = 0;              // bytes the caller has read
  uint64_t advertisedAt = 0;    // `received` when the window was last advertised
  uint64_t advertisedFree = 0;  // free space then

  uint64_t Unread() const { return received - static_cast<uint64_t>(read); }
  uint64_t Window() const { return advertisedFree - (received - advertisedAt); }
  void Take(uint64_t bytes) { received += bytes; }
  void Read(double ms) {
    read = std::min(static_cast<double>(received), read + bytesPerMs * ms);
    const uint64_t free = buffer - Unread();
    if (free * 2 >= buffer && free >= 2 * Window()) {
      advertisedAt = received;
      advertisedFree = free;
    }
  }
};

// A program that writes `frameBytes` every `frameMs` while the caller is not
// behind (a skipped frame is never sent), with one burst of `burstBytes` at
// `burstAtMs`, to a caller reading `bytesPerMs` with a 2 KB window. Returns
// the most the caller had unread, queued or not, after the first `settleMs`,
// in milliseconds of its line; `longestIdleMs` is the longest time the
// caller had read everything while frames were waiting.
struct Outcome {
  double worstLagMs;
  long longestIdleMs;
};

Outcome Simulate(double bytesPerMs, size_t frameBytes, long frameMs, size_t burstBytes,
                 long burstAtMs, long settleMs) {
  Receiver receiver{2048, bytesPerMs, 0, 0, 0, 2048};
  CallerBacklog backlog;
  uint64_t unsent = 0;  // in the kernel, not sent
  Outcome outcome{0, 0};
  long idleSince = -1;
  for (long now = 0; now < 60000; ++now) {
    ObserveCaller(backlog, now, receiver.received, static_cast<uint32_t>(receiver.Window()),
                  unsent);
    const bool behind =
        CallerBehind(backlog, unsent, CallerUnread(backlog, now, receiver.received));
    if (now % frameMs == 0 && !behind) unsent += frameBytes;
    if (now == burstAtMs) unsent += burstBytes;
    const uint64_t send = std::min<uint64_t>(unsent, receiver.Window());
    receiver.Take(send);
    unsent -= send;
    receiver.Read(1);
    if (now >= settleMs)
      outcome.worstLagMs = std::max(outcome.worstLagMs,
                                    static_cast<double>(receiver.Unread() + unsent) / bytesPerMs);
    const bool idle = receiver.Unread() == 0 && unsent == 0 && behind;
    if (idle && idleSince < 0) idleSince = now;
    if (!idle) idleSince = -1;
    if (idleSince >= 0) outcome.longestIdleMs = std::max(outcome.longestIdleMs, now - idleSince);
  }
  return outcome;
}

TEST(CallerBacklog, ASlowCallerIsKeptWithinAShortStretchOfItsLine) {
  const struct {
    const char* line;
    double bytesPerMs;
    size_t frameBytes;
    long frameMs;
    size_t burstBytes;
    long burstAtMs, settleMs;
  } cases[] = {
      // A screen drawn at the start, then a prompt's shimmer that outruns
      // 2,400 baud, one near the rate of 9,600 and the drop-in's frames at
      // 33,600.
      {"2,400 baud", 0.24, 30, 50, 4000, 0, 30000},
      {"9,600 baud", 0.96, 45, 50, 4000, 0, 30000},
      {"33,600 baud", 3.36, 120, 50, 4000, 0, 30000},
      // A caller that kept up with a quiet screen, then a burst that fills
      // less than half its buffer: it reads that, and is not thought stuck.
      {"33,600 baud, a burst after a quiet spell", 3.36, 20, 1000, 800, 20000, 0},
      {"2,400 baud, a burst after a quiet spell", 0.24, 20, 1000, 800, 20000, 24000},
  };
  for (const auto& c : cases) {
    const Outcome outcome =
        Simulate(c.bytesPerMs, c.frameBytes, c.frameMs, c.burstBytes, c.burstAtMs, c.settleMs);
    // At most the allowance of unread output, one frame, and a little for
    // the steps in which the caller's reading is learnt.
    const double allowanceMs =
        std::max(static_cast<double>(LineAllowanceMs), AllowanceFloorBytes / c.bytesPerMs);
    EXPECT_LT(outcome.worstLagMs, allowanceMs + c.frameBytes / c.bytesPerMs + 100) << c.line;
    // Never stuck: once the caller has read everything, more is sent soon.
    EXPECT_LT(outcome.longestIdleMs, 1000) << c.line;
  }
}

TEST(CallerBacklog, ACallerThatKeepsUpIsNeverBehind) {
  CallerBacklog backlog;
  for (long now = 0; now < 5000; now += 10) {
    const uint64_t acked = static_cast<uint64_t>(now) * 20;  // read as fast as it comes
    ObserveCaller(backlog, now, acked, 16384, 0);
    EXPECT_EQ(CallerUnread(backlog, now, acked), 0u) << now;
    EXPECT_FALSE(CallerBehind(backlog, AllowanceFloorBytes, CallerUnread(backlog, now, acked)))
        << now;
  }
  // What the kernel cannot send at all is behind, however fast the caller was.
  EXPECT_TRUE(CallerBehind(backlog, 64 * 1024, 0));
  // A large window's shortfall is not counted: only the kernel's queue.
  CallerBacklog large;
  ObserveCaller(large, 0, 0, 262144, 0);
  ObserveCaller(large, 100, 200000, 62144, 0);
  EXPECT_EQ(CallerUnread(large, 100, 200000), 0u);
}

TEST(CallerBacklog, UnreadIsTheWindowsShortfallReadOnAtTheLearntRate) {
  CallerBacklog backlog;
  ObserveCaller(backlog, 0, 0, 2048, 0);
  ObserveCaller(backlog, 100, 1500, 548, 0);  // 1,500 bytes arrived, none read
  // Until a rate is learnt, a fast line's: 672 bytes read in 0.2 s.
  EXPECT_EQ(CallerUnread(backlog, 200, 1500), 828u);
  EXPECT_TRUE(CallerBehind(backlog, 0, 828));
  ObserveCaller(backlog, 3900, 1500, 548, 300);  // the window too small for what waits
  // A step: 1,000 of them read in 4 s. From then the reading goes on at that
  // rate: 250 bytes a second.
  ObserveCaller(backlog, 4000, 1500, 1548, 300);
  EXPECT_EQ(CallerUnread(backlog, 4000, 1500), 500u);
  EXPECT_EQ(CallerUnread(backlog, 5000, 1500), 250u);
  EXPECT_EQ(CallerUnread(backlog, 9000, 1500), 0u);
  // A caller that stops reading stays behind however long it has been: by
  // half its buffer a reading caller would have announced more room.
  CallerBacklog stopped;
  ObserveCaller(stopped, 0, 0, 2048, 0);
  ObserveCaller(stopped, 100, 2000, 48, 0);
  EXPECT_EQ(CallerUnread(stopped, 100000, 2000), 976u);
  // A rate learnt below the slowest line's reads on at the slowest line's.
  CallerBacklog slow;
  ObserveCaller(slow, 0, 0, 2048, 0);
  ObserveCaller(slow, 100, 1500, 548, 300);
  ObserveCaller(slow, 10000, 1500, 1548, 300);  // 100 bytes a second
  EXPECT_EQ(CallerUnread(slow, 11000, 1500), 260u);
}

}  // namespace
