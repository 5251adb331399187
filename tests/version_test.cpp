// The "/?" version text, written inline, and the dedication screen of the
// hidden switch.
#include "app/version.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "screen/console.h"
#include "screen/display.h"
#include "tests/headless.h"
#include "tests/timeline.h"

namespace {

const std::string VersionLines =
    "ZYMBRAL Application Generator v 1.0 - REViSiON D\n"
    "Copyright (C) 1996 ZYMBRAL\n"
    "Coded by QuillShade\n";

TEST(VersionTextTest, WritesInlineWithoutTakingTheTerminal) {
  HeadlessOptions options;
  options.keyboardStatus = 0x40;
  HeadlessReset(options);
  EXPECT_EQ(HeadlessRunProgram({"/?", "more"}), 0);
  EXPECT_EQ(HeadlessStdout(), "\n" + VersionLines);
  EXPECT_EQ(HeadlessStderr(), "");
  EXPECT_EQ(HeadlessTerminalBytes(), "");
  EXPECT_TRUE(HeadlessTimeline().empty());
  EXPECT_FALSE(Console.fullScreen);
  EXPECT_TRUE(HeadlessLightLog().empty());
  EXPECT_EQ(KeyboardStatus, 0x40);
  EXPECT_EQ(Console.cursorStart, 6);  // the cursor neither hidden nor shown
  EXPECT_EQ(Console.cursorEnd, 7);
  EXPECT_EQ(Console.attribute, 0x03);
  EXPECT_EQ(HeadlessNow(), 0u);
}

// Only the text colour is set: no reset and no background, so a terminal's
// own background and attributes stay; the empty first line comes before it.
TEST(VersionTextTest, OnATerminalTheLinesComeInCyan) {
  for (const bool utf8 : {true, false}) {
    HeadlessOptions options;
    options.stdoutIsTerminal = true;
    options.utf8 = utf8;
    HeadlessReset(options);
    EXPECT_EQ(HeadlessRunProgram({"/?"}), 0);
    std::string expected = "\n\x1b[36m";
    expected += VersionLines;
    EXPECT_EQ(HeadlessStdout(), expected) << utf8;
  }
}

struct TypedLine {
  int row;
  std::string text;
  TextAttribute colours[3];  // first, second, third
};
const TypedLine TypedLines[] = {
    {4, "   J. Voss - Well, without you, this wouldn't ever have been!", {0x0B, 0x03, 0x09}},
    {5, "  Red Fern - My coolest beta tester for DuSKMoRE BBS!", {0x0B, 0x03, 0x09}},
    {6, "   Saffron - This guy is THE master programmer!", {0x0B, 0x03, 0x09}},
    {7, "  GreyMoth - Dude...lay off the caffeine!", {0x0B, 0x03, 0x09}},
    {8, " Dan Mercy - MiRAGEoN rox!", {0x0B, 0x03, 0x09}},
    {9, " Al Forsby - Falconet is cool, too!", {0x0B, 0x03, 0x09}},
    {10, "      GoD! - You [are the] ROCK!", {0x08, 0x07, 0x0F}},
};

TEST(DedicationTest, TypesTheLinesThenWaitsAtTheFarewellPrompt) {
  HeadlessReset();
  HeadlessTypeAt(100000000, "z");
  HeadlessType("k");  // typed at once: read only by the prompt, after one cycle
  EXPECT_EQ(HeadlessRunProgram({std::string(DedicationPrefix) + DedicationSuffixText}), 0);
  constexpr uint32_t TypingMs = 295 * 38, PromptCycleMs = 2610;
  EXPECT_EQ(HeadlessNow(), TypingMs + PromptCycleMs);

  // Each line starts being typed when the one above is done, from column 1:
  // its first character glows in the line's three colours for 15, 13 and
  // 10 ms; the cursor is visible while it types.
  uint32_t startsAt = 0;
  for (const TypedLine& line : TypedLines) {
    const uint32_t passStarts[] = {0, 15, 28};
    for (int pass = 0; pass < 3; ++pass) {
      const HeadlessFrame& frame = FrameAt(startsAt + passStarts[pass]);
      EXPECT_EQ(CellOf(frame, 1, line.row), (ScreenCell{' ', line.colours[pass]}))
          << line.row << " " << pass;
      EXPECT_EQ(CellOf(frame, 2, line.row), (ScreenCell{' ', 0x0E})) << line.row;
      EXPECT_TRUE(frame.cursorVisible);
    }
    startsAt += 38 * static_cast<uint32_t>(line.text.size());
  }
  EXPECT_EQ(startsAt, TypingMs);

  // The farewell prompt, 28 characters framed on columns 25-60 of row 24.
  const HeadlessFrame& prompt = *FirstFrameWhere(
      [](const HeadlessFrame& frame) { return CellOf(frame, 25, 24).character == 254; });
  EXPECT_EQ(prompt.atMs, TypingMs);
  EXPECT_EQ(TextOf(prompt, 29, 24, 28), "Best wishes from QuillShade!");
  EXPECT_EQ(CellOf(prompt, 60, 24), (ScreenCell{254, 0x08}));
  EXPECT_FALSE(prompt.cursorVisible);
  const TextAttribute firstSweep[] = {0x07, 0x0F, 0x07, 0x08};  // edge, centre, edge, base
  for (int index = 0; index < 4; ++index)
    EXPECT_EQ(CellOf(FrameAt(TypingMs), 29 + index, 24).attribute, firstSweep[index]) << index;

  // The final screen: every cell outside these texts is blank.
  struct Text {
    int x, y;
    std::string text;
    TextAttribute attribute;
  };
  std::vector<Text> texts = {
      {1, 2, "                 Well, you found the secret.", 0x0E},
      {1, 3, "                THiS PRoGRAM iS DEDiCATED To", 0x0B},
      {1, 12, "Go ahead...give yourself a pat on the back...that secret was sooo well hidden",
       0x03},
      {1, 13, "that you must be another Brainbox.... (or you could be Saffron!)", 0x03},
      {25, 24, "[\xfe  Best wishes from QuillShade!  \xfe]", 0x00},
  };
  for (const TypedLine& line : TypedLines)
    texts.push_back({1, line.row, line.text, line.colours[2]});
  ScreenCells expected;
  expected.fill({' ', 0x0E});  // cleared in yellow
  for (const Text& text : texts)
    for (size_t index = 0; index < text.text.size(); ++index)
      expected[(text.y - 1) * 80 + (text.x - 1) + index] = {static_cast<uint8_t>(text.text[index]),
                                                            text.attribute};
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      EXPECT_EQ(ScreenAt(x, y), expected[(y - 1) * 80 + (x - 1)]) << x << " " << y;
  for (const TypedLine& line : TypedLines) {
    EXPECT_NE(ScreenAt(10, line.row).character, ' ') << line.row;  // the name ends at 10
    EXPECT_EQ(ScreenText(11, line.row, 3), " - ") << line.row;
  }

  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 25);
  EXPECT_TRUE(CursorShapeVisible(Console));
  EXPECT_EQ(Console.attribute, 0x07);
  EXPECT_EQ(KeyboardStatus & (NumLockBit | ScrollLockBit), NumLockBit);
}

}  // namespace
