// The closing sequence: the rising logo's sixteen frames, the slogans and
// their random choice, the version lines and the final prompt; and one whole
// scripted run of the program checked against a real terminal emulator.
#include "app/closing.h"

#include <gtest/gtest.h>

#include "app/state.h"
#include "screen/console.h"
#include "screen/display.h"
#include "screen/pictures.h"
#include "tests/headless.h"
#include "tests/timeline.h"
#include "tests/vterm_oracle.h"

namespace {

constexpr uint8_t Square = 254;
constexpr uint32_t RiseMs = 16 * 75, FlashMs = 1300, PromptCycleMs = 1110;

void KeepInputOpen() { HeadlessTypeAt(100000000, "z"); }

// The first seed, counting up from 0, that gives slogan `value`.
uint32_t SeedFor(int value) {
  uint32_t seed = 0;
  while (SloganValue(seed) != value) ++seed;
  return seed;
}

TEST(ClosingTest, SloganValuesAreEquallyLikelyOverADay) {
  constexpr uint32_t Day = 24 * 60 * 60 * 100;
  int counts[5] = {};
  for (uint32_t seed = 0; seed < Day; ++seed) {
    const int value = SloganValue(seed);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 4);
    ++counts[value];
  }
  for (int value = 0; value < 5; ++value) {
    EXPECT_GT(counts[value], Day / 5 * 99 / 100) << value;
    EXPECT_LT(counts[value], Day / 5 * 101 / 100) << value;
  }
}

TEST(ClosingTest, EachValueFlashesItsSloganThenTheVersionLinesFollow) {
  struct Case {
    int value;
    int x;
    std::string text;
    int first, second, third;
  } cases[] = {
      {1, 25, "RoCKS DA HoUSE ... AGAiN!", 8, 7, 15},
      {2, 30, "oN YoUR HoRiZoN!", 8, 4, 12},
      {3, 29, "JAMMiN iNTo FiRST!", 1, 9, 3},
      {4, 23, "ANoTHER KiCKiN' ZYMBRAL PRoDUCTioN!", 8, 7, 15},
      {0, 29, "JAMMiN iNTo FiRST!", 8, 7, 15},
  };
  for (const Case& c : cases) {
    HeadlessOptions options;
    options.timeOfDayHundredths = SeedFor(c.value);
    HeadlessReset(options);
    TakeOverScreen();
    ShowSloganAndVersion();
    PresentScreen();
    EXPECT_EQ(HeadlessNow(), FlashMs) << c.value;
    const std::pair<uint32_t, int> steps[] = {{0, c.first},    {200, c.second}, {400, c.third},
                                              {900, c.second}, {1100, c.first}, {1300, 0}};
    for (const auto& [atMs, colour] : steps) {
      const HeadlessFrame& frame = FrameAt(atMs);
      EXPECT_EQ(TextOf(frame, c.x, 19, static_cast<int>(c.text.size())), c.text) << c.value;
      for (size_t index = 0; index < c.text.size(); ++index)
        EXPECT_EQ(CellOf(frame, c.x + static_cast<int>(index), 19).attribute, colour)
            << c.value << " at " << atMs;
      EXPECT_EQ(CellOf(frame, c.x - 1, 19).character, ' ') << c.value;
    }
    // The version line in two colours on row 20, the credit on row 21.
    const std::string version = "ZYMBRAL Application Generator v. ";
    EXPECT_EQ(ScreenText(1, 20, 50), version + "1.0 - REViSiON D ");
    for (int x = 1; x <= 49; ++x) EXPECT_EQ(ScreenAt(x, 20).attribute, x <= 33 ? 0x09 : 0x03) << x;
    EXPECT_EQ(ScreenText(1, 21, 20), "Coded by QuillShade ");
    EXPECT_EQ(ScreenAt(1, 21).attribute, 0x03);
    EXPECT_EQ(Console.cursorX, 1);
    EXPECT_EQ(Console.cursorY, 22);
  }
}

TEST(ClosingTest, LogoRisesInSixteenFramesAndTheLastPromptEndsIt) {
  HeadlessOptions options;
  options.timeOfDayHundredths = SeedFor(2);
  HeadlessReset(options);
  TakeOverScreen();
  KeepInputOpen();
  SetTextColor(10);  // the colours the menu leaves
  SetTextBackground(7);
  CursorOff();
  HeadlessTypeAt(500, Keys::Down);  // during the rise: the prompt ends after one cycle
  ClosingSequence();
  EXPECT_EQ(HeadlessNow(), RiseMs + FlashMs + PromptCycleMs);
  ASSERT_GT(ClosingPicture.length, 0u);

  // Frame k stands from 75 x k ms with the logo's top row on row 25 - k.
  for (int k = 0; k < 16; ++k) {
    const int row = 25 - k;
    const uint32_t shownAt = static_cast<uint32_t>(75 * k);
    const ScreenCells expected = PictureFrame(ClosingPicture, 80 * (row - 1), 0x07);
    EXPECT_EQ(CellsOf(FrameAt(shownAt + 74)), expected) << "frame " << k;
    EXPECT_EQ(FrameAt(shownAt + 74).atMs, shownAt) << "frame " << k;
    for (int y = 1; y <= 25; ++y)
      EXPECT_EQ(RowBlank(expected, y), y < row || y > row + 7) << "frame " << k << " row " << y;
  }
  EXPECT_EQ(ClosingRow, 10);  // the row of the last frame
  // The flash starts right after the last frame.
  EXPECT_EQ(CellOf(FrameAt(RiseMs), 30, 19), (ScreenCell{'o', 0x08}));

  // The prompt, drawn when the flash is over, shimmers light red on red.
  const HeadlessFrame& prompt = FrameAt(RiseMs + FlashMs);
  EXPECT_EQ(CellOf(prompt, 30, 23), (ScreenCell{Square, 0x08}));
  const TextAttribute firstSweep[] = {0x0C, 0x0C, 0x0C, 0x04};  // edge, centre, edge, base
  for (int index = 0; index < 4; ++index)
    EXPECT_EQ(CellOf(prompt, 34 + index, 23).attribute, firstSweep[index]) << index;

  // What stays: the logo on rows 10-17, the two lines, the slogan and the
  // prompt in colour 0, the cursor shown at column 1 of row 24.
  const ScreenCells logo = PictureFrame(ClosingPicture, 80 * 9, 0x07);
  for (int index = 0; index < 18 * 80; ++index) EXPECT_EQ(Console.cells[index], logo[index]);
  EXPECT_EQ(ScreenText(30, 19, 16), "oN YoUR HoRiZoN!");
  EXPECT_EQ(ScreenAt(30, 19).attribute, 0x00);
  EXPECT_EQ(ScreenText(1, 20, 49), "ZYMBRAL Application Generator v. 1.0 - REViSiON D");
  EXPECT_EQ(ScreenText(1, 21, 19), "Coded by QuillShade");
  EXPECT_EQ(ScreenText(30, 23, 21), "[\xfe  PRESS ANY KEY  \xfe]");
  for (int x = 30; x <= 50; ++x) EXPECT_EQ(ScreenAt(x, 23).attribute, 0x00) << x;
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 24);
  EXPECT_TRUE(CursorShapeVisible(Console));
  EXPECT_EQ(Console.attribute, 0x07);
  EXPECT_EQ(KeyboardStatus & (NumLockBit | ScrollLockBit), NumLockBit);
  // The prompt took the Down key's first code; its second is never read.
  EXPECT_EQ(Console.keys, std::deque<uint8_t>{80});
}

// The program from start to end with every screen visited once; the bytes it
// sent must make a real terminal show each presented frame.
TEST(WholeRunTest, EveryScreenOnceMatchesARealTerminal) {
  HeadlessReset();
  KeepInputOpen();
  HeadlessType(std::string(Keys::F1) + "k" + std::string(Keys::AltA) + "k" +
               std::string(Keys::Hidden) + "k-k");
  EXPECT_EQ(HeadlessRunProgram({}), 0);
  // Help, about, hidden, closing: each prompt ends after one cycle.
  EXPECT_EQ(HeadlessNow(),
            510u + (1150 + 1510) + (170 + 1910) + (RiseMs + FlashMs + PromptCycleMs));
  EXPECT_TRUE(HeadlessTimeline().back().cursorVisible);
  EXPECT_EQ(CompareTerminalWithTimeline(true), "");
}

}  // namespace
