// The colour-ramp effects on the virtual clock: FlashText's five steps and
// its black write, TypeInLine's three writes per character.
#include <gtest/gtest.h>

#include "effects/flash.h"
#include "screen/console.h"
#include "tests/headless.h"
#include "tests/timeline.h"

namespace {

// The foreground of each of the text's cells in `frame`, or -1 where a cell
// holds another character.
std::vector<int> Foregrounds(const HeadlessFrame& frame, int x, int y, std::string_view text) {
  std::vector<int> colours;
  for (size_t index = 0; index < text.size(); ++index) {
    const ScreenCell cell = CellOf(frame, x + static_cast<int>(index), y);
    // The cast keeps codes above 127 comparable where char is signed. The low four bits are the
    // foreground, so attribute 0x13 yields 3.
    colours.push_back(cell.character == static_cast<uint8_t>(text[index]) ? cell.attribute & 0x0F
                                                                          : -1);
  }
  return colours;
}

TEST(FlashTextTest, FiveStepsThenBlackOnTheCurrentBackground) {
  HeadlessReset();
  TakeOverScreen();
  SetTextBackground(1);  // the effect keeps whatever background is current
  // Parks the cursor away from the text, so the position checked at the end can only come from
  // FlashText.
  MoveCursor(70, 20);
  const std::string text = "WRiTiNG YoUR APPLiCATioN...";
  FlashText(12, 7, text, 9, 3, 11);
  // The five colours stand for 200, 200, 500, 200 and 200 ms, which add up to 1300.
  EXPECT_EQ(HeadlessNow(), 1300u);
  // The black write comes after the last wait, so it needs this call to become the sixth frame, at
  // 1300 ms.
  PresentScreen();

  // (time the step is shown from, colour of every text cell)
  const std::pair<uint32_t, int> steps[] = {{0, 9},   {200, 3},  {400, 11},
                                            {900, 3}, {1100, 9}, {1300, 0}};
  const std::vector<HeadlessFrame>& timeline = HeadlessTimeline();
  // ASSERT rather than EXPECT, because the loop indexes the timeline by step and must not run past
  // a shorter one.
  ASSERT_EQ(timeline.size(), std::size(steps));
  for (size_t step = 0; step < std::size(steps); ++step) {
    const HeadlessFrame& frame = timeline[step];
    EXPECT_EQ(frame.atMs, steps[step].first) << step;
    EXPECT_EQ(Foregrounds(frame, 12, 7, text), std::vector<int>(text.size(), steps[step].second))
        << step;
    // The shift is unmasked, so this also requires attribute bit 7 to be clear.
    for (size_t index = 0; index < text.size(); ++index)
      EXPECT_EQ(CellOf(frame, 12 + static_cast<int>(index), 7).attribute >> 4, 1) << step;
    // The 27 characters fill columns 12 to 38; columns 11 and 39 must keep their blank cells
    // through each step.
    EXPECT_EQ(CellOf(frame, 11, 7), (ScreenCell{' ', 0x07})) << step;
    EXPECT_EQ(CellOf(frame, 12 + static_cast<int>(text.size()), 7), (ScreenCell{' ', 0x07}))
        << step;
  }
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 8);
  EXPECT_EQ(Console.attribute, 0x10);  // text colour 0, background untouched
}

TEST(FlashTextTest, EmptyTextStillWaitsAndEndsOnTheNextRow) {
  HeadlessReset();
  TakeOverScreen();
  PresentScreen();
  const ScreenCells before = CellsOfConsole();
  FlashText(30, 10, "", 8, 7, 15);
  // The waits do not depend on the text's length.
  EXPECT_EQ(HeadlessNow(), 1300u);
  EXPECT_EQ(CellsOfConsole(), before);
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 11);
  EXPECT_EQ(Console.attribute & 0x0F, 0);
}

TEST(FlashTextTest, OnRow25TheLineEndScrollsTheScreen) {
  HeadlessReset();
  TakeOverScreen();
  MoveCursor(1, 2);
  WriteText("MARK");
  FlashText(25, 25, "oN YoUR HoRiZoN!", 8, 4, 12);
  // MARK moves from row 2 to row 1, so exactly one scroll happened: only the final write ends the
  // line, not the five colour steps before it.
  EXPECT_EQ(ScreenText(1, 1, 4), "MARK");
  EXPECT_EQ(ScreenText(25, 24, 16), "oN YoUR HoRiZoN!");
  // Black on black: the characters are still in the cells but cannot be seen.
  EXPECT_EQ(ScreenAt(25, 24).attribute, 0x00);
  EXPECT_EQ(ScreenText(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 25);
}

TEST(TypeInLineTest, EachCharacterGlowsThroughThreeColours) {
  HeadlessReset();
  TakeOverScreen();
  SetTextColor(14);
  // Clearing in colour 14 gives untouched cells 0x0E, which differs from the three typing colours.
  ClearScreen();
  MoveCursor(40, 20);
  TypeInLine(5, 11, 3, 9, 10, " AB");  // a leading blank is typed like the rest
  // With pause 10 a character's three writes are followed by waits of 15, 13 and 10 ms, 38 in all;
  // three characters take 114.
  EXPECT_EQ(HeadlessNow(), 3u * 38);

  // (time shown from, attribute of columns 1, 2, 3); 0x0E is the cleared cell.
  struct Step {
    uint32_t atMs;
    TextAttribute columns[3];
  } steps[] = {
      {0, {0x0B, 0x0E, 0x0E}},  {15, {0x03, 0x0E, 0x0E}}, {28, {0x09, 0x0E, 0x0E}},
      {38, {0x09, 0x0B, 0x0E}}, {53, {0x09, 0x03, 0x0E}}, {66, {0x09, 0x09, 0x0E}},
      {76, {0x09, 0x09, 0x0B}}, {91, {0x09, 0x09, 0x03}}, {104, {0x09, 0x09, 0x09}},
  };
  const std::vector<HeadlessFrame>& timeline = HeadlessTimeline();
  // Three characters with three writes each give nine frames. The last write has a wait after it,
  // so no PresentScreen call is needed here.
  ASSERT_EQ(timeline.size(), std::size(steps));
  for (size_t step = 0; step < std::size(steps); ++step) {
    const HeadlessFrame& frame = timeline[step];
    EXPECT_EQ(frame.atMs, steps[step].atMs) << step;
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(CellOf(frame, column + 1, 5).attribute, steps[step].columns[column])
          << step << " " << column;
  }
  EXPECT_EQ(ScreenText(1, 5, 4), " AB ");
  EXPECT_EQ(Console.cursorX, 4);  // right of the last character, no line end
  EXPECT_EQ(Console.cursorY, 5);
  EXPECT_EQ(Console.attribute, 0x09);
}

TEST(TypeInLineTest, OneCharacterTakesThreePausesAndEight) {
  for (const uint16_t pause : {0, 1, 10, 250}) {
    HeadlessReset();
    TypeInLine(3, 8, 7, 15, pause, "x");
    // For example, pause 0 gives 8 ms and pause 250 gives 758.
    EXPECT_EQ(HeadlessNow(), 3u * pause + 8) << pause;
    EXPECT_EQ(ScreenAt(1, 3), (ScreenCell{'x', 0x0F})) << pause;
  }
}

TEST(TypeInLineTest, EmptyTextDoesNothing) {
  HeadlessReset();
  TakeOverScreen();
  SetTextColor(5);
  MoveCursor(33, 12);
  TypeInLine(4, 11, 3, 9, 10, "");
  // Unlike FlashText with an empty text, there is no wait, no frame, and no change to cursor or
  // colour.
  EXPECT_EQ(HeadlessNow(), 0u);
  EXPECT_TRUE(HeadlessTimeline().empty());
  EXPECT_EQ(Console.cursorX, 33);
  EXPECT_EQ(Console.cursorY, 12);
  EXPECT_EQ(Console.attribute, 0x05);
}

}  // namespace
