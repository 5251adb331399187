// What the terminal is sent: only changed cells, explicit positions, the right
// colour codes per encoding, the bottom-right cell without a scroll; and, by
// a real terminal emulator, that the terminal ends up showing the model.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vterm.h>

#include <filesystem>

#include "screen/console.h"
#include "screen/display.h"
#include "screen/render.h"
#include "tests/headless.h"
#include "tests/vterm_oracle.h"

namespace {

ConsoleState BlankConsole() {
  ConsoleState console{};
  for (ScreenCell& cell : console.cells) cell = {' ', 0x07};
  console.attribute = 0x07;
  console.cursorX = console.cursorY = 1;
  console.cursorStart = 14;  // hidden
  console.cursorEnd = 0;
  return console;
}

// A terminal that already shows `console`.
TerminalState Showing(const ConsoleState& console, TerminalEncoding encoding) {
  TerminalState terminal = NewTerminalState(encoding);
  std::string ignored;
  RenderScreen(terminal, console, ignored);
  return terminal;
}

TEST(RenderTest, SendsNothingWhenNothingChanged) {
  const ConsoleState console = BlankConsole();
  TerminalState terminal = Showing(console, TerminalEncoding::Utf8);
  std::string out;
  RenderScreen(terminal, console, out);
  EXPECT_EQ(out, "");
}

TEST(RenderTest, SendsOnlyTheChangedCellsWithTheirPositionAndColour) {
  ConsoleState console = BlankConsole();
  TerminalState terminal = Showing(console, TerminalEncoding::Utf8);
  console.cells[2 * 80 + 10] = {'A', 0x1E};  // yellow on blue at (11, 3)
  console.cells[2 * 80 + 11] = {'B', 0x1E};
  console.cells[4 * 80 + 0] = {0xDB, 0x0C};  // light red full block at (1, 5)
  std::string out;
  RenderScreen(terminal, console, out);
  EXPECT_EQ(out,
            "\x1b[3;11H\x1b[0;93;44mAB"
            "\x1b[5;1H\x1b[0;91;40m\xe2\x96\x88"
            "\x1b[1;1H\x1b[0;37;40m");
}

TEST(RenderTest, ColourCodesPerEncoding) {
  struct Case {
    TextAttribute attribute;
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},   {0x01, "\x1b[0;34;40m", "\x1b[0;34;40m"},
      {0x43, "\x1b[0;36;41m", "\x1b[0;36;41m"},   {0x76, "\x1b[0;33;47m", "\x1b[0;33;47m"},
      {0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m"}, {0x1F, "\x1b[0;97;44m", "\x1b[0;1;37;44m"},
      {0x6C, "\x1b[0;91;43m", "\x1b[0;1;31;43m"}, {0x8E, "\x1b[0;93;40;5m", "\x1b[0;1;33;40;5m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourSequence(c.attribute, TerminalEncoding::Utf8), c.utf8) << int(c.attribute);
    EXPECT_EQ(ColourSequence(c.attribute, TerminalEncoding::Cp437), c.cp437) << int(c.attribute);
  }
}

// Inline output changes only what differs, and never resets: the terminal's
// own attributes and background stay where the program sets nothing.
TEST(RenderTest, ColourChangesForInlineOutput) {
  struct Case {
    TextAttribute from, to;
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {0x07, 0x07, "", ""},
      {0x07, 0x03, "\x1b[36m", "\x1b[36m"},
      {0x07, 0x0B, "\x1b[96m", "\x1b[1;36m"},
      {0x0B, 0x03, "\x1b[36m", "\x1b[22;36m"},
      {0x0B, 0x0E, "\x1b[93m", "\x1b[33m"},
      {0x07, 0x17, "\x1b[44m", "\x1b[44m"},
      {0x07, 0x87, "\x1b[5m", "\x1b[5m"},
      {0x8F, 0x47, "\x1b[37;41;25m", "\x1b[22;37;41;25m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    EXPECT_EQ(ColourChangeSequence(c.from, c.to, TerminalEncoding::Utf8), c.utf8);
    EXPECT_EQ(ColourChangeSequence(c.from, c.to, TerminalEncoding::Cp437), c.cp437);
  }
}

TEST(RenderTest, GlyphsPerEncoding) {
  struct Case {
    uint8_t character;
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {'A', "A", "A"},
      {0, " ", " "},
      {24, "\xe2\x86\x91", "\x18"},
      {17, "\xe2\x97\x84", "\x11"},
      {127, "\xe2\x8c\x82", "\x7f"},
      {254, "\xe2\x96\xa0", "\xfe"},
      {255, "\xc2\xa0", "\xff"},
      {27, "\xe2\x86\x90", " "},
      {11, "\xe2\x99\x82", " "},
      {13, "\xe2\x99\xaa", " "},
      {14, "\xe2\x99\xab", " "},
      {0x82, "\xc3\xa9", "\x82"},
  };
  for (const Case& c : cases) {
    std::string utf8, cp437;
    AppendGlyph(utf8, c.character, TerminalEncoding::Utf8);
    AppendGlyph(cp437, c.character, TerminalEncoding::Cp437);
    EXPECT_EQ(utf8, c.utf8) << int(c.character);
    EXPECT_EQ(cp437, c.cp437) << int(c.character);
  }
}

TEST(RenderTest, BottomRightCellIsPushedInWithInsertAndNeverWrittenInColumn80) {
  ConsoleState console = BlankConsole();
  TerminalState terminal = Showing(console, TerminalEncoding::Cp437);
  console.cells[ScreenCellCount - 1] = {'Z', 0x07};
  std::string out;
  RenderScreen(terminal, console, out);
  EXPECT_EQ(out,
            "\x1b[25;80H\x1b[0m\x1b[K"
            "\x1b[25;79H\x1b[0;37;40mZ\x1b[25;79H\x1b[@ \x1b[1;1H");
}

// On a terminal wider than 80 columns the insert that fills the bottom-right
// cell shifts the rest of the row: what lies beyond column 80 must stay blank.
TEST(RenderTest, TheBottomRightCellLeavesAWiderTerminalBlankBeyondColumn80) {
  VTerm* vt = vterm_new(30, 100);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  ConsoleState console = BlankConsole();
  TerminalState terminal = NewTerminalState(TerminalEncoding::Utf8);
  for (const uint8_t letter : {'A', 'B', 'C'}) {
    for (int column = 0; column < ScreenColumns; ++column)
      console.cells[ScreenCellCount - ScreenColumns + column] = {letter, 0x1E};
    std::string out;
    RenderScreen(terminal, console, out);
    vterm_input_write(vt, out.data(), out.size());
  }
  for (int column = 78; column < 100; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{24, column}, &cell);
    const uint32_t expected = column < ScreenColumns ? 'C' : 0;
    EXPECT_EQ(cell.chars[0], expected) << "column " << column + 1;
  }
  vterm_free(vt);
}

// A scripted full-screen run that touches every path of the renderer; the
// emulator must agree with the model after every frame, in both encodings.
// In code page 437 the bytes 0x80-0x9F go raw, as ANSI-BBS terminals want
// them; libvterm reads them as C1 controls, some of which swallow what
// follows, so that run leaves them out.
void ScriptedRun(bool withC1Bytes) {
  TakeOverScreen();
  CursorOff();
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  for (int character = 0; character < 256; ++character) {
    if (!withC1Bytes && character >= 0x80 && character < 0xA0) continue;
    SetTextColor(static_cast<uint8_t>(character % 16));
    SetTextBackground(static_cast<uint8_t>(character / 16 % 8));
    WriteText(static_cast<uint8_t>(character));
  }
  DelayMs(10);
  MoveCursor(75, 25);
  SetTextColor(14);
  WriteText("bottom");  // writes the last cell, wraps and scrolls
  DelayMs(10);
  // The control bytes' glyphs on the last row, where one that a terminal
  // obeys as a line feed would scroll the screen.
  MoveCursor(1, 25);
  for (int character = 1; character < 32; ++character) WriteText(static_cast<uint8_t>(character));
  DelayMs(10);
  CursorOn();
  SetTextColor(2);
  SetTextBackground(0);
  MoveCursor(70, 20);
  HeadlessType("a line long enough to wrap over the edge\x7f\x7f\r");
  std::string line;
  ReadLine(line);
  HeadlessResize();
  MoveCursor(80, 25);
  WriteText(uint8_t{0xDB});
  DelayMs(10);
  CursorOff();
  MoveCursor(1, 25);
  for (int row = 0; row < 30; ++row) {
    SetTextColor(static_cast<uint8_t>(row % 16));
    WriteText("scrolling line ");
    WriteLineEnd();
    DelayMs(1);
  }
}

TEST(TerminalFidelityTest, EmulatorShowsTheModelAfterEveryFrameInUtf8) {
  HeadlessReset();
  ScriptedRun(true);
  ASSERT_GT(HeadlessTimeline().size(), 30u);
  EXPECT_EQ(CompareTerminalWithTimeline(true), "");
}

TEST(TerminalFidelityTest, EmulatorShowsTheModelAfterEveryFrameInCodePage437) {
  HeadlessOptions options;
  options.utf8 = false;
  HeadlessReset(options);
  ScriptedRun(false);
  EXPECT_EQ(CompareTerminalWithTimeline(false), "");
}

TEST(TerminalFidelityTest, AResizeRedrawsEverything) {
  HeadlessReset();
  TakeOverScreen();
  WriteText("x");
  DelayMs(1);
  const size_t before = HeadlessTerminalBytes().size();
  DelayMs(1);
  EXPECT_EQ(HeadlessTerminalBytes().size(), before);  // nothing changed, nothing sent
  HeadlessResize();
  DelayMs(1);
  const std::string redraw = HeadlessTerminalBytes().substr(before);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_GT(redraw.size(), 2000u);
  EXPECT_EQ(CompareTerminalWithTimeline(true), "");
}

TEST(TerminalFidelityTest, InlineOutputBeforeTakeOverGoesToStandardOutput) {
  HeadlessOptions options;
  options.stdoutIsTerminal = true;
  HeadlessReset(options);
  SetTextColor(3);
  WriteLineEnd();
  WriteText("v1");
  WriteLineEnd();
  EXPECT_EQ(HeadlessStdout(), "\n\x1b[36mv1\n");
  EXPECT_TRUE(HeadlessTerminalBytes().empty());
}

}  // namespace

namespace {

// The whole program, a form included, in each encoding: a real terminal
// emulator fed what it sent shows every presented frame.
TEST(TerminalFidelityTest, AWholeRunWithAFormInBothEncodings) {
  char directory[] = "/tmp/zymapp-fidelity-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string home = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  for (const bool utf8 : {true, false}) {
    HeadlessOptions options;
    options.utf8 = utf8;
    HeadlessReset(options);
    // An answer with an e-acute, as each encoding sends it, and the hidden
    // screen's code 255.
    const std::string eAcute = utf8 ? "\xc3\xa9" : "\x82";
    std::string keys = std::string(Keys::Down) + "\r";
    for (int field = 0; field < 9; ++field) {
      keys += "answer " + eAcute;
      keys += std::to_string(field);
      keys += '\r';
    }
    for (const std::string_view screenKey : {Keys::F1, Keys::AltA}) {
      keys += 'k';
      keys += screenKey;
    }
    keys += 'k';
    keys += utf8 ? Keys::Hidden : std::string_view("\xff");
    keys += "k-k";
    HeadlessType(keys);
    EXPECT_EQ(HeadlessRunProgram({}), 0) << utf8;
    EXPECT_TRUE(std::filesystem::exists("COURIER.APP")) << utf8;
    EXPECT_EQ(CompareTerminalWithTimeline(utf8), "") << utf8;
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(directory);
}

}  // namespace
