// The console model: colours, cursor, clearing, writing with wrap and scroll,
// and ReadLine's editing.
#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"
#include "tests/headless.h"

namespace {

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override { HeadlessReset(); }
};

TEST_F(ConsoleTest, TextColourAndBackground) {
  struct Case {
    TextAttribute before;
    int colourCall;  // 0 SetTextColor, 1 SetTextBackground
    uint8_t colour;
    TextAttribute after;
  } cases[] = {
      {0x07, 0, 14, 0x0E}, {0x17, 0, 3, 0x13},  {0x87, 0, 2, 0x02},  // blink cleared
      {0x07, 0, 17, 0x81}, {0x07, 0, 31, 0x8F}, {0x07, 0, 255, 0x8F},
      {0x07, 1, 7, 0x77},  {0x8E, 1, 1, 0x9E},  {0x07, 1, 12, 0x47},  // mod 8
  };
  for (const Case& c : cases) {
    Console.attribute = c.before;
    if (c.colourCall == 0)
      SetTextColor(c.colour);
    else
      SetTextBackground(c.colour);
    EXPECT_EQ(Console.attribute, c.after) << int(c.before) << " " << int(c.colour);
  }
}

TEST_F(ConsoleTest, MoveCursorStaysWhenOutOfRange) {
  MoveCursor(10, 5);
  const uint8_t bad[][2] = {{0, 5}, {81, 5}, {10, 0}, {10, 26}, {255, 255}};
  for (const auto& position : bad) {
    MoveCursor(position[0], position[1]);
    EXPECT_EQ(Console.cursorX, 10);
    EXPECT_EQ(Console.cursorY, 5);
  }
  MoveCursor(80, 25);
  EXPECT_EQ(Console.cursorX, 80);
  EXPECT_EQ(Console.cursorY, 25);
}

TEST_F(ConsoleTest, ClearScreenUsesCurrentAttributeAndHomesCursor) {
  SetTextColor(3);
  SetTextBackground(1);
  MoveCursor(40, 12);
  ClearScreen();
  for (const ScreenCell& cell : Console.cells) ASSERT_EQ(cell, (ScreenCell{' ', 0x13}));
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 1);
}

TEST_F(ConsoleTest, WriteTextWrapsAfterColumn80) {
  SetTextColor(10);
  MoveCursor(79, 3);
  WriteText("abc");
  EXPECT_EQ(ScreenText(79, 3, 2), "ab");
  EXPECT_EQ(ScreenAt(1, 4), (ScreenCell{'c', 0x0A}));
  EXPECT_EQ(Console.cursorX, 2);
  EXPECT_EQ(Console.cursorY, 4);
  MoveCursor(80, 7);
  WriteText(uint8_t{'x'});
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 8);
}

TEST_F(ConsoleTest, WritingPastTheLastRowScrollsWithBlankRowInCurrentAttribute) {
  MoveCursor(1, 1);
  WriteText("top");
  MoveCursor(1, 25);
  WriteText("bottom");
  SetTextBackground(4);
  MoveCursor(80, 25);
  WriteText("!?");
  EXPECT_EQ(ScreenText(1, 24, 6), "bottom");
  EXPECT_EQ(ScreenAt(80, 24).character, '!');
  EXPECT_EQ(ScreenAt(1, 25), (ScreenCell{'?', 0x47}));
  EXPECT_EQ(ScreenAt(2, 25), (ScreenCell{' ', 0x47}));
  EXPECT_EQ(ScreenAt(80, 25), (ScreenCell{' ', 0x47}));
  EXPECT_EQ(ScreenText(1, 1, 3), "   ");  // "top" scrolled off, row 2's blanks came up
  EXPECT_EQ(Console.cursorX, 2);
  EXPECT_EQ(Console.cursorY, 25);
}

TEST_F(ConsoleTest, WriteLineEndGoesToNextRowAndScrollsOnTheLast) {
  MoveCursor(30, 10);
  WriteLineEnd();
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 11);
  MoveCursor(5, 25);
  WriteText("last");
  WriteLineEnd();
  EXPECT_EQ(Console.cursorY, 25);
  EXPECT_EQ(ScreenText(5, 24, 4), "last");
}

TEST_F(ConsoleTest, DelayMsMovesTheClockExactly) {
  DelayMs(0);
  EXPECT_EQ(HeadlessNow(), 0u);
  DelayMs(250);
  DelayMs(65535);
  EXPECT_EQ(HeadlessNow(), 65785u);
}

// ReadLine: what is typed, what the line holds, what the screen shows.
struct LineCase {
  const char* name;
  std::string previous;  // the line before (for Ctrl-D and Ctrl-F)
  std::string typed;     // bytes, ending in Enter
  std::string expected;
};

TEST_F(ConsoleTest, ReadLineEditing) {
  const LineCase cases[] = {
      {"plain", "", "hello\r", "hello"},
      {"empty", "", "\r", ""},
      {"blanks kept", "", "  a  \r", "  a  "},
      {"backspace 127", "",
       "abc\x7f"
       "d\r",
       "abd"},
      {"backspace 8", "", "abc\x08\x08x\r", "ax"},
      {"ctrl-s", "", "abc\x13\r", "ab"},
      {"backspace on empty", "",
       "\x7f\x7f"
       "a\r",
       "a"},
      {"esc erases all", "", "abc\x1b\x1b[Zxy\r", "xy"},
      {"ctrl-a erases all", "", "abc\x01z\r", "z"},
      {"ctrl-d recalls next", "HELLO", "\x04\x04\r", "HE"},
      {"ctrl-d at same position", "HELLO", "ab\x04\r", "abL"},
      {"ctrl-d past end", "HI", "abc\x04\r", "abc"},
      {"ctrl-f recalls rest", "HELLO", "h\x06\r", "hELLO"},
      {"controls ignored", "",
       "a\x02\x1a\x0b\x09"
       "b\r",
       "ab"},
      {"extended keys ignored", "", "a\x1b[A\x1bOP\x1b[3~b\r", "ab"},
      {"alt letter ignored", "", "a\x1bxb\r", "ab"},
      {"alt-enter ignored", "", "abc\x1b\rdef\r", "abcdef"},
      {"alt-backspace ignored", "",
       "abc\x1b\x7f\x1b\x08"
       "d\r",
       "abcd"},
      {"alt-tab and alt-esc ignored", "",
       "ab\x1b\t\x1b\x1b"
       "c\r",
       "abc"},
      {"alt keys without a code ignored", "",
       "ab\x1b\x01\x1b\xc3\xa9"
       "c\r",
       "abc"},
      {"code page 437 above 127", "", "\xc3\xa9\xe2\x96\x91\xc2\xa0\r", "\x82\xb0\xff"},
      {"lf ends line", "", "ab\n", "ab"},
      {"typed glyphs of control codes are dropped", "", "a \xe2\x99\xaa b\xe2\x98\xba c\r",
       "a  b c"},
      {"a typed house glyph is code 127, a character", "",
       "a\xe2\x8c\x82\xe2\x8c\x82"
       "b\r",
       "a\x7f\x7f"
       "b"},
  };
  for (const LineCase& c : cases) {
    HeadlessReset();
    Console.previousLine = c.previous;
    HeadlessType(c.typed);
    std::string line;
    ReadLine(line);
    EXPECT_EQ(line, c.expected) << c.name;
    EXPECT_EQ(Console.previousLine, c.expected) << c.name;
  }
}

TEST_F(ConsoleTest, ReadLineEchoesInCurrentAttributeAndEndsWithLineEnd) {
  SetTextColor(2);
  MoveCursor(15, 6);
  HeadlessType("abcd\x7f\x7fz\r");
  std::string line;
  ReadLine(line);
  EXPECT_EQ(ScreenText(15, 6, 4), "abz ");
  EXPECT_EQ(ScreenAt(17, 6), (ScreenCell{'z', 0x02}));
  EXPECT_EQ(ScreenAt(18, 6), (ScreenCell{' ', 0x02}));
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 7);
}

TEST_F(ConsoleTest, ReadLineTakesAtMost126CharactersAndIgnoresTheRest) {
  MoveCursor(1, 3);
  HeadlessType(std::string(130, 'q') + "\x04\r");
  Console.previousLine = std::string(200, 'p');
  std::string line;
  ReadLine(line);
  EXPECT_EQ(line, std::string(126, 'q'));
  EXPECT_EQ(ScreenText(1, 4, 46), std::string(46, 'q'));
  EXPECT_EQ(ScreenAt(47, 4).character, ' ');  // nothing past 126 echoed
  EXPECT_EQ(Console.cursorY, 5);
}

// A line typed from (78, 10): "abc" fills columns 78-80 and "d" wraps to
// column 1 of row 11. Erasing never brings the cursor back onto row 10, but
// the characters still leave the line, and the screen: Esc and Ctrl-A empty
// it whole. What is typed after that goes on from column 1 of row 11.
TEST_F(ConsoleTest, ErasingNeverBacksOntoTheRowAboveButTheLineStillShrinks) {
  const struct {
    const char* name;
    std::vector<std::string> typed;  // pieces, 100 ms apart (a lone Esc stands alone)
    std::string line;
    std::string row10;  // columns 78-80 of row 10
    std::string row11;  // columns 1-3 of row 11
  } cases[] = {
      {"backspace", {"abcd\x7f\x7f", "e\r"}, "abe", "ab ", "e  "},
      {"ctrl-s", {"abcd\x13\x13\x13", "e\r"}, "ae", "a  ", "e  "},
      {"typing on from column 1", {"abcd\x7f", "ef\r"}, "abcef", "abc", "ef "},
      {"erasing past what was typed on", {"abcd\x7f\x7fxy\x7f\x7f\x7f", "z\r"}, "az", "a  ", "z  "},
      {"ctrl-a", {"abcd\x01", "e\r"}, "e", "   ", "e  "},
      {"esc", {"abcd", "\x1b", "e\r"}, "e", "   ", "e  "},
      {"erased to empty, ctrl-f recalls from the start", {"abcd\x01\x06\r"}, "HELLO", "   ", "HEL"},
  };
  for (const auto& c : cases) {
    HeadlessReset();
    Console.previousLine = "HELLO";
    for (size_t piece = 0; piece < c.typed.size(); ++piece)
      HeadlessTypeAt(static_cast<uint32_t>(100 * piece), c.typed[piece]);
    MoveCursor(78, 10);
    std::string line;
    ReadLine(line);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(ScreenText(78, 10, 3), c.row10) << c.name;
    EXPECT_EQ(ScreenText(1, 11, 3), c.row11) << c.name;
    EXPECT_EQ(Console.cursorX, 1) << c.name;
    EXPECT_EQ(Console.cursorY, 12) << c.name;
  }
}

TEST_F(ConsoleTest, ReadKeyGivesExtendedKeysAsTwoCodes) {
  HeadlessType(
      "\x1b[B"
      "a\x1bx");
  const uint8_t expected[] = {0, 80, 'a', 0, 45};
  for (uint8_t code : expected) {
    EXPECT_TRUE(KeyPressed());  // a scan code waiting counts too
    EXPECT_EQ(ReadKey(), code);
  }
}

TEST_F(ConsoleTest, ALoneEscapeIsReadAfterTheShortWait) {
  HeadlessTypeAt(100, "\x1b");
  HeadlessTypeAt(1000, "k");
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(HeadlessNow(), 100 + EscapeWaitMs);
  EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(ConsoleTest, KeyPressedConsumesNothingAndSeesOnlyArrivedKeys) {
  HeadlessTypeAt(500, "z");
  EXPECT_FALSE(KeyPressed());
  DelayMs(499);
  EXPECT_FALSE(KeyPressed());
  DelayMs(1);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'z');
}

TEST_F(ConsoleTest, EndOfInputEndsTheProgramInsteadOfWaiting) {
  HeadlessType("a");
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(HeadlessCall([] { ReadKey(); }), 1);
  HeadlessReset();
  EXPECT_EQ(HeadlessCall([] { KeyPressed(); }), 1);
  EXPECT_NE(HeadlessStderr().find("input ended"), std::string::npos);
}

TEST_F(ConsoleTest, RunTimeErrorReportsOnStandardOutputWithTheCode) {
  const std::optional<int> code =
      HeadlessCall([] { RunTimeError(5, 0x0001, 0x001F, "cannot create X: Permission denied"); });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(HeadlessStdout(), "Runtime error 005 at 0001:001F.\n");
  EXPECT_EQ(HeadlessStderr(), "zymapp: cannot create X: Permission denied\n");
}

TEST_F(ConsoleTest, RunTimeErrorOnTheFullScreenIsWrittenAtTheCursor) {
  TakeOverScreen();
  SetTextColor(0);  // as after a flash: the report still shows, in the cells' colours
  MoveCursor(1, 2);
  const std::optional<int> code = HeadlessCall([] { RunTimeError(101, 2, 7, "disk full"); });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(ScreenText(1, 2, 31), "Runtime error 101 at 0002:0007.");
  EXPECT_EQ(ScreenAt(1, 2).attribute, 0x07);
  EXPECT_EQ(Console.cursorY, 3);
}

TEST_F(ConsoleTest, TooSmallTerminalIsRefusedBeforeAnythingIsDrawn) {
  HeadlessOptions options;
  options.columns = 80;
  options.rows = 24;
  HeadlessReset(options);
  EXPECT_EQ(HeadlessCall([] { TakeOverScreen(); }), 1);
  EXPECT_TRUE(HeadlessTerminalBytes().empty());
  EXPECT_NE(HeadlessStderr().find("80 x 24"), std::string::npos);
}

}  // namespace
