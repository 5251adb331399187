// The headless platform: the program over an in-memory terminal, with input
// bytes scripted at virtual times and a virtual clock that only sleeps and
// waits for input move. Every terminal update records a frame of the model.
#include "screen/platform_headless.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "screen/platform.h"

namespace {

// Scripts and records a whole run in one global record. The Headless functions load input and
// settings into it and read results out, while the Platform functions consume the input, move the
// clock and append what the program shows or writes. HeadlessPlatformReset replaces the entire
// record, so it has to come before any scripted input. A run is ended from inside by throwing
// HeadlessExit, which HeadlessCall turns back into an exit code.
struct HeadlessRecord {
  HeadlessOptions options;
  uint32_t nowMs = 0;
  std::multimap<uint32_t, std::string> input;  // arrival time -> bytes
  std::string terminalBytes;
  std::string standardOutput;
  std::string standardError;
  std::vector<HeadlessFrame> timeline;
  std::vector<HeadlessLights> lights;
  std::vector<std::string> completedFiles;
  uint8_t keyboardStatus = 0;
  bool resized = false;
  uint64_t lineBusyUntilMs = 0;  // a slow line has sent everything by then
};
HeadlessRecord Headless;

void RecordFrame() {
  // With keepLatestOnly the last frame is reused in place. Each field is assigned below, so
  // nothing of the older frame survives.
  HeadlessFrame& frame = Headless.options.keepLatestOnly && !Headless.timeline.empty()
                             ? Headless.timeline.back()
                             : Headless.timeline.emplace_back();
  frame.atMs = Headless.nowMs;
  std::memcpy(frame.cells, Console.cells, sizeof frame.cells);
  frame.cursorX = Console.cursorX;
  frame.cursorY = Console.cursorY;
  frame.cursorVisible = CursorShapeVisible(Console);
  frame.terminalBytesEnd = Headless.terminalBytes.size();
}

// Moves the virtual clock on to `atMs`, or ends the run at endAtMs.
void AdvanceClock(uint64_t atMs) {
  // Landing exactly on endAtMs still continues; only passing it ends the run. The 64-bit argument
  // keeps a sum near UINT32_MAX from wrapping to an early time, and after this test the narrowing
  // below cannot lose bits.
  if (atMs > Headless.options.endAtMs) {
    Headless.nowMs = Headless.options.endAtMs;
    throw HeadlessExit{HeadlessEndedAtTime};
  }
  Headless.nowMs = static_cast<uint32_t>(atMs);
}

}  // namespace

// ---------------------------------------------------------------- the platform

void PlatformOpen() {}
bool PlatformUtf8() { return Headless.options.utf8; }
bool PlatformStdoutIsTerminal() { return Headless.options.stdoutIsTerminal; }
bool PlatformBackgroundErase() { return true; }

bool PlatformTakeTerminal(std::string& why) {
  if (Headless.options.columns < ScreenColumns || Headless.options.rows < ScreenRows) {
    why = "the terminal is " + std::to_string(Headless.options.columns) + " x " +
          std::to_string(Headless.options.rows) + "; zymapp needs at least 80 x 25";
    return false;
  }
  return true;
}

void PlatformWriteTerminal(std::string_view bytes) {
  if (!Headless.options.keepLatestOnly) Headless.terminalBytes += bytes;
  // New bytes queue behind those still being sent. At 2400 bytes a second, 100 bytes written at
  // 1000 ms keep the line busy until 1041, and 100 more written at 1010 extend that to 1082. The
  // size counts even when the bytes themselves are not kept.
  if (const uint64_t rate = Headless.options.lineBytesPerSecond; rate > 0)
    Headless.lineBusyUntilMs =
        std::max(Headless.lineBusyUntilMs, uint64_t{Headless.nowMs}) + bytes.size() * 1000 / rate;
  RecordFrame();
}

bool PlatformTerminalBehind() { return Headless.nowMs < Headless.lineBusyUntilMs; }

void PlatformWriteStdout(std::string_view text) { Headless.standardOutput += text; }
void PlatformWriteStderr(std::string_view text) { Headless.standardError += text; }

int PlatformReadInput(uint8_t* buffer, int capacity, int timeoutMs) {
  if (Headless.input.empty()) return -1;  // scripted input has ended
  auto next = Headless.input.begin();
  if (next->first > Headless.nowMs) {
    // A timeout of -1 makes this sum meaningless, so the test below checks the sign before using
    // it.
    const uint64_t timeoutEnd = uint64_t{Headless.nowMs} + static_cast<uint64_t>(timeoutMs);
    // Input due exactly at the deadline is still delivered: at 100 ms with a timeout of 25, bytes
    // due at 125 are read, while bytes due at 126 give 0 with the clock left at 125.
    if (timeoutMs >= 0 && next->first > timeoutEnd) {
      AdvanceClock(timeoutEnd);
      return 0;
    }
    AdvanceClock(next->first);
  }
  std::string& bytes = next->second;
  const int count = std::min(capacity, static_cast<int>(bytes.size()));
  std::memcpy(buffer, bytes.data(), static_cast<size_t>(count));
  // What did not fit keeps its arrival time, so the next call returns it without moving the clock.
  bytes.erase(0, static_cast<size_t>(count));
  if (bytes.empty()) Headless.input.erase(next);
  return count;
}

uint32_t PlatformNowMs() { return Headless.nowMs; }
void PlatformSleepMs(uint16_t milliseconds) {
  AdvanceClock(uint64_t{Headless.nowMs} + milliseconds);
}

bool PlatformTakeResize() {
  const bool resized = Headless.resized;
  Headless.resized = false;
  return resized;
}

// Stays fixed for the whole run; the virtual clock does not advance it.
uint32_t PlatformTimeOfDayHundredths() { return Headless.options.timeOfDayHundredths; }
uint8_t PlatformVideoMode() { return Headless.options.videoMode; }
uint8_t PlatformReadKeyboardStatus() { return Headless.keyboardStatus; }

void PlatformShowKeyboardLights(uint8_t status) {
  // Only changes are logged, but the first call is logged even when it matches the starting
  // keyboard status.
  if (!Headless.lights.empty() && Headless.lights.back().status == status) return;
  if (Headless.options.keepLatestOnly) Headless.lights.clear();
  Headless.lights.push_back({Headless.nowMs, status});
}

void PlatformFileComplete(const std::string& name) { Headless.completedFiles.push_back(name); }

void PlatformExit(int code) { throw HeadlessExit{code}; }

// ---------------------------------------------------------------- its controls

void HeadlessPlatformReset(const HeadlessOptions& options) {
  Headless = HeadlessRecord{};
  Headless.options = options;
  Headless.keyboardStatus = options.keyboardStatus;
}

void HeadlessType(std::string_view bytes) { HeadlessTypeAt(Headless.nowMs, bytes); }

void HeadlessTypeAt(uint32_t atMs, std::string_view bytes) {
  // Entries with equal times stay in the order they were added, so bytes typed for the same moment
  // are read in that order.
  Headless.input.emplace(atMs, std::string(bytes));
}

void HeadlessResize() { Headless.resized = true; }

uint32_t HeadlessNow() { return Headless.nowMs; }

// These accessors return references into the live record: later output shows through them, and a
// reset empties them, so copy what must outlast it.
const std::vector<HeadlessFrame>& HeadlessTimeline() { return Headless.timeline; }
const std::string& HeadlessTerminalBytes() { return Headless.terminalBytes; }
const std::string& HeadlessStdout() { return Headless.standardOutput; }
const std::string& HeadlessStderr() { return Headless.standardError; }
const std::vector<HeadlessLights>& HeadlessLightLog() { return Headless.lights; }
const std::vector<std::string>& HeadlessCompletedFiles() { return Headless.completedFiles; }
