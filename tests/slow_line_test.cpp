// A terminal on a slow line: the program leaves out the presentations the
// line cannot carry, on the same virtual clock, and never the screen at a
// wait for a key nor the last frame of an animation. Each run goes through
// every side screen and the closing sequence, sitting at each prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/headless.h"
#include "tests/timeline.h"
#include "tests/vterm_oracle.h"

namespace {

constexpr uint32_t AboutAt = 3000, HiddenAt = 16000, ClosingAt = 28000;

// The keys, each at its virtual time: the help box, then the about and the
// hidden screens left after 10 s at their prompts, then the closing sequence.
const struct {
  uint32_t atMs;
  std::string_view key;
} Script[] = {
    {500, Keys::F1},          {2000, "k"},
    {AboutAt, Keys::AltA},    {AboutAt + 1150 + 10000, "k"},
    {HiddenAt, Keys::Hidden}, {HiddenAt + 170 + 10000, "k"},
    {ClosingAt, "-"},         {ClosingAt + 12000, "k"},
};

// The frames that must reach any terminal, by the time they are presented:
// the last frame of each drop-in and of the logo's rise.
constexpr uint32_t LastFrames[] = {AboutAt + 22 * 50, HiddenAt + 16 * 10, ClosingAt + 15 * 75};

struct LineRun {
  std::vector<HeadlessFrame> timeline;
  std::vector<HeadlessLights> lights;
  uint32_t endMs;
  std::string bytes;
  std::string vtermDifference;
};

LineRun RunAtLineRate(uint32_t bytesPerSecond) {
  HeadlessOptions options;
  options.lineBytesPerSecond = bytesPerSecond;
  options.timeOfDayHundredths = 4711;
  HeadlessReset(options);
  for (const auto& step : Script) HeadlessTypeAt(step.atMs, step.key);
  HeadlessTypeAt(100000000, "z");  // input stays open
  EXPECT_EQ(HeadlessRunProgram({}), 0) << bytesPerSecond;
  return {HeadlessTimeline(), HeadlessLightLog(), HeadlessNow(), HeadlessTerminalBytes(),
          CompareTerminalWithTimeline(true)};
}

bool SameFrame(const HeadlessFrame& a, const HeadlessFrame& b) {
  return a.atMs == b.atMs && std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 &&
         a.cursorX == b.cursorX && a.cursorY == b.cursorY && a.cursorVisible == b.cursorVisible;
}

// The frame `run`'s terminal showed at `atMs`.
const HeadlessFrame& ShownAt(const LineRun& run, uint32_t atMs) {
  const HeadlessFrame* shown = &run.timeline.front();
  for (const HeadlessFrame& frame : run.timeline)
    if (frame.atMs <= atMs) shown = &frame;
  return *shown;
}

bool Holds(const LineRun& run, const HeadlessFrame& frame) {
  for (const HeadlessFrame& own : run.timeline)
    if (SameFrame(own, frame)) return true;
  return false;
}

// When a line of `rate` has sent all that `run` wrote up to `atMs`, to the
// millisecond before (less than a millisecond's bytes are sent by the next).
uint64_t LineBusyUntil(const LineRun& run, uint32_t rate, uint32_t atMs) {
  uint64_t busyUntil = 0;
  size_t sent = 0;
  for (const HeadlessFrame& frame : run.timeline) {
    if (frame.atMs > atMs) break;
    const size_t bytes = frame.terminalBytesEnd - sent;
    sent = frame.terminalBytesEnd;
    busyUntil = std::max(busyUntil, uint64_t{frame.atMs}) + bytes * 1000 / rate;
  }
  return busyUntil;
}

const LineRun& FullRateRun() {
  static const LineRun run = RunAtLineRate(0);
  return run;
}

TEST(SlowLineTest, ALineThatKeepsUpGetsEveryFrame) {
  const LineRun& full = FullRateRun();
  EXPECT_EQ(full.vtermDifference, "");
  const LineRun fast = RunAtLineRate(10'000'000);
  ASSERT_EQ(fast.timeline.size(), full.timeline.size());
  for (size_t index = 0; index < full.timeline.size(); ++index)
    EXPECT_TRUE(SameFrame(fast.timeline[index], full.timeline[index])) << index;
  EXPECT_EQ(fast.bytes, full.bytes);
}

class SlowLineRateTest : public testing::TestWithParam<uint32_t> {};

TEST_P(SlowLineRateTest, FramesAreLeftOutOnlyWhileTheLineIsBehind) {
  const uint32_t rate = GetParam();
  const LineRun& full = FullRateRun();
  const LineRun slow = RunAtLineRate(rate);

  // The same clock: the run ends at the same time, the lights change as often.
  EXPECT_EQ(slow.endMs, full.endMs);
  ASSERT_EQ(slow.lights.size(), full.lights.size());
  for (size_t index = 0; index < full.lights.size(); ++index) {
    EXPECT_EQ(slow.lights[index].atMs, full.lights[index].atMs) << index;
    EXPECT_EQ(slow.lights[index].status, full.lights[index].status) << index;
  }

  // Each frame shown is one of the full run's, at its time; each one left
  // out was due while the line was still sending.
  for (const HeadlessFrame& frame : slow.timeline)
    EXPECT_TRUE(Holds(full, frame)) << "a frame at " << frame.atMs << " ms the full run lacks";
  size_t leftOut = 0;
  for (const HeadlessFrame& frame : full.timeline) {
    if (Holds(slow, frame)) continue;
    ++leftOut;
    EXPECT_LT(frame.atMs, LineBusyUntil(slow, rate, frame.atMs))
        << "the frame at " << frame.atMs << " ms was left out of an idle line";
  }
  EXPECT_GT(leftOut, 0u);
  EXPECT_LT(slow.bytes.size(), full.bytes.size());

  // What always arrives: the last frame of each animation, the screen while
  // the menu waits for its next key, and the end.
  for (uint32_t atMs : LastFrames) {
    EXPECT_EQ(ShownAt(full, atMs).atMs, atMs);
    EXPECT_TRUE(Holds(slow, ShownAt(full, atMs))) << atMs;
  }
  for (size_t index = 0; index + 1 < std::size(Script); ++index) {
    if (Script[index].key != "k") continue;
    const uint32_t waiting = Script[index + 1].atMs - 1;
    EXPECT_TRUE(SameFrame(ShownAt(slow, waiting), ShownAt(full, waiting)))
        << "the menu before " << waiting << " ms";
  }
  EXPECT_TRUE(SameFrame(slow.timeline.back(), full.timeline.back()));
  // Every update, however many frames it spans, makes a real terminal show
  // the frame it was sent for.
  EXPECT_EQ(slow.vtermDifference, "");
}

// 2,400, 9,600 and 33,600 baud.
INSTANTIATE_TEST_SUITE_P(Lines, SlowLineRateTest, testing::Values(240u, 960u, 3360u));

}  // namespace
