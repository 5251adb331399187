// How far a caller is behind: the output sent to it that it has not read yet.
//
// What the host has queued and what the kernel still holds for the
// connection are counted exactly. What has reached the caller's own receive
// buffer is only seen through the window the caller advertises: the window
// shrinks as data arrives, but grows again only in steps (a receiver updates
// it once reading has freed much of its buffer). Between steps the caller's
// reading is carried on at the rate the steps showed, so that a caller on a
// slow line is neither flooded nor thought stuck.
//
// A caller is behind when more is unread than a short stretch of its line
// carries (LineAllowanceMs at its rate, at least AllowanceFloorBytes): the
// program's terminal is then stopped, so that the program leaves frames out
// rather than the caller sitting through them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr long LineAllowanceMs = 500;
constexpr size_t AllowanceFloorBytes = 64;
// Between steps a caller reads at least this fast (2,400 baud), so that a
// caller whose buffer holds too little for a step is never thought stuck;
// one whose line has not held it back yet, as fast as 33,600 baud.
constexpr double SlowestLineBytesPerMs = 0.24;
constexpr double UnknownLineBytesPerMs = 3.36;
// Only a receive buffer this small (a slow line's, a modem bridge's) is
// estimated: a larger one steps so rarely that its shortfall tells nothing,
// and a caller with one is taken to read what it is sent.
constexpr uint32_t SmallWindowLimit = 32 * 1024;

struct CallerBacklog {
  uint32_t largestWindow = 0;  // the caller's window with its buffer empty (the largest seen)
  uint64_t readBytes = 0;      // what the caller is known to have read ...
  long readAtMs = -1;          // ... as learnt then (-1: nothing yet)
  uint64_t held = 0;           // the window's shortfall at the last look
  bool heldBack = false;       // at the last look the kernel had bytes its window did not take
  double bytesPerMs = 0;       // its reading rate, learnt while its line held it back (0: not yet)
};

// What the kernel tells of the caller's connection `fd`: the bytes it holds
// unsent (a socket's, a pipe's, a terminal's output queue), and for TCP the
// bytes acknowledged in all and the caller's last advertised window.
struct CallerLine {
  size_t unsent = 0;
  bool tcp = false;
  uint64_t acked = 0;
  uint32_t window = 0;
};
CallerLine ReadCallerLine(int fd);

// One look at the connection at `nowMs`: `acked` bytes have reached the
// caller's side in all, its last advertised window is `window`, and the
// kernel holds `unsent` bytes for it.
void ObserveCaller(CallerBacklog& backlog, long nowMs, uint64_t acked, uint32_t window,
                   size_t unsent);

// What lies unread in the caller's receive buffer at `nowMs`, as far as the
// host can tell, of `acked` bytes that reached it: never less than the
// window's shortfall beyond half the largest window, as a caller that reads
// announces a larger window by then. Nothing for a large window.
size_t CallerUnread(const CallerBacklog& backlog, long nowMs, uint64_t acked);

// Whether `unsent` bytes (the host's and the kernel's) and what lies unread
// at the caller put the caller behind.
bool CallerBehind(const CallerBacklog& backlog, size_t unsent, size_t unread);
