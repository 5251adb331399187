// The headless platform's own controls: an in-memory terminal, input bytes
// scripted at virtual times, and a virtual clock that only DelayMs and waits
// for input move. Every PresentScreen that changes what the terminal shows
// records a frame, so a caller can read what the screen held from when to when.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

// Thrown by PlatformExit on the headless platform.
struct HeadlessExit {
  int code;
};

struct HeadlessFrame {
  uint32_t atMs;                      // virtual time the frame was presented
  ScreenCell cells[ScreenCellCount];  // the model as presented
  int cursorX, cursorY;               // 1-based
  bool cursorVisible;
  size_t terminalBytesEnd;  // HeadlessTerminalBytes().size() after it
};

struct HeadlessOptions {
  bool utf8 = true;               // the terminal's encoding
  bool stdoutIsTerminal = false;  // colours inline on standard output
  int columns = 80, rows = 25;    // the terminal's size
  uint8_t videoMode = 3;
  uint8_t keyboardStatus = 0;        // lock states at start
  uint32_t timeOfDayHundredths = 0;  // the clock the slogan is seeded from
  // For runs as long as a tool asks for: the run ends when the virtual clock
  // would pass `endAtMs` (exit code HeadlessEndedAtTime), and with
  // `keepLatestOnly` the timeline holds only the latest frame, the light log
  // only the latest change, and the terminal's bytes are not kept, so memory
  // does not grow with the run.
  uint32_t endAtMs = UINT32_MAX;
  bool keepLatestOnly = false;
  // A terminal on a slow line: it takes this many bytes a second of virtual
  // time, and is behind (PlatformTerminalBehind) until it has taken all it
  // was sent, in whole milliseconds (what takes less is sent by the next
  // millisecond). 0: it keeps up with anything.
  uint32_t lineBytesPerSecond = 0;
};

// The exit code of a run that HeadlessOptions::endAtMs ended.
constexpr int HeadlessEndedAtTime = -2;

// A fresh platform: clock at 0, no input, nothing written or recorded.
void HeadlessPlatformReset(const HeadlessOptions& options);

// Input bytes that arrive at virtual time `atMs` (default: now).
void HeadlessType(std::string_view bytes);
void HeadlessTypeAt(uint32_t atMs, std::string_view bytes);

// The virtual clock. Once every typed byte has been read, input is at its
// end: a program still waiting for a key then stops (exit code 1).
uint32_t HeadlessNow();

// The terminal's size changes: the next update redraws it in full.
void HeadlessResize();

// Runs `body` as the program would, catching its end. Returns the exit code,
// or nothing when `body` returned by itself.
template <typename Body>
std::optional<int> HeadlessCall(Body body) {
  try {
    body();
  } catch (const HeadlessExit& exit) {
    return exit.code;
  }
  return std::nullopt;
}

const std::vector<HeadlessFrame>& HeadlessTimeline();
const std::string& HeadlessTerminalBytes();
const std::string& HeadlessStdout();
const std::string& HeadlessStderr();

// Every change of the lights: (virtual time, status byte shown).
struct HeadlessLights {
  uint32_t atMs;
  uint8_t status;
};
const std::vector<HeadlessLights>& HeadlessLightLog();

// The names PlatformFileComplete was given, in order.
const std::vector<std::string>& HeadlessCompletedFiles();
