// What the terminal is sent: only changed cells, explicit positions, the right
// colour codes per encoding, the bottom-right cell without a scroll; and, by
// a real terminal emulator, that the terminal ends up showing the model.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vterm.h>

#include <algorithm>
#include <filesystem>
#include <regex>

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

// The bytes that bring a terminal showing `before` (cursor hidden at (1, 1),
// writing in 7 on 0) to `after`, the cursor left where drawing ends.
std::string Update(const ConsoleState& before, const ConsoleState& after,
                   TerminalEncoding encoding = TerminalEncoding::Utf8) {
  TerminalState terminal = Showing(before, encoding);
  std::string out;
  RenderScreen(terminal, after, out, RenderEnd::Drawing);
  return out;
}

void WriteRow(ConsoleState& console, int row, const std::string& text, TextAttribute attribute) {
  for (size_t column = 0; column < text.size(); ++column)
    console.cells[row * 80 + static_cast<int>(column)] = {static_cast<uint8_t>(text[column]),
                                                          attribute};
}

// 80 different letters, so that no two rows or cells look alike.
std::string Letters(int row) {
  std::string text;
  for (int column = 0; column < 80; ++column)
    text += static_cast<char>('!' + (row * 7 + column) % 90);
  return text;
}

TEST(RenderTest, SendsNothingWhenNothingChanged) {
  const ConsoleState console = BlankConsole();
  TerminalState terminal = Showing(console, TerminalEncoding::Utf8);
  std::string out;
  RenderScreen(terminal, console, out);
  EXPECT_EQ(out, "");
}

// A blank's foreground does not show: a change of it alone is sent as
// nothing, yet the screen was updated, so the update is still one frame.
TEST(RenderTest, ABlankWhoseForegroundAloneChangesIsNotSent) {
  ConsoleState before = BlankConsole();
  WriteRow(before, 3, "A B", 0x07);
  ConsoleState after = before;
  after.cells[3 * 80 + 1].attribute = 0x0F;
  EXPECT_EQ(Update(before, after), "");
  after.cells[3 * 80 + 1].attribute = 0x1F;  // a background shows
  EXPECT_NE(Update(before, after), "");

  HeadlessReset();
  TakeOverScreen();
  WriteText("A B");
  DelayMs(1);
  const size_t frames = HeadlessTimeline().size(), bytes = HeadlessTerminalBytes().size();
  MoveCursor(2, 1);
  SetTextColor(15);
  WriteText(" ");
  MoveCursor(4, 1);  // back where it stood
  DelayMs(1);
  EXPECT_EQ(HeadlessTerminalBytes().size(), bytes);
  ASSERT_EQ(HeadlessTimeline().size(), frames + 1);
  EXPECT_EQ(HeadlessTimeline().back().cells[1].attribute & 0x0F, 15);
}

TEST(RenderTest, SendsOnlyTheChangedCellsWithTheirPositionAndColour) {
  ConsoleState console = BlankConsole();
  TerminalState terminal = Showing(console, TerminalEncoding::Utf8);
  console.cells[2 * 80 + 10] = {'A', 0x1E};  // yellow on blue at (11, 3)
  console.cells[2 * 80 + 11] = {'B', 0x1E};
  console.cells[4 * 80 + 0] = {0xDB, 0x0C};  // light red full block at (1, 5)
  std::string out;
  RenderScreen(terminal, console, out);
  // Colours as deltas from the 7 on 0 the terminal writes in; two line
  // feeds and a return are shorter than a position.
  EXPECT_EQ(out,
            "\x1b[3;11H\x1b[93;44mAB"
            "\n\n\r\x1b[91;40m\xe2\x96\x88"
            "\x1b[H\x1b[37m");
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
      {0x0B, 0x03, "\x1b[36m", "\x1b[22m"},
      {0x0B, 0x0E, "\x1b[93m", "\x1b[33m"},
      {0x07, 0x17, "\x1b[44m", "\x1b[44m"},
      {0x07, 0x87, "\x1b[5m", "\x1b[5m"},
      {0x8F, 0x47, "\x1b[37;41;25m", "\x1b[22;41;25m"},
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
  // Erased from column 79 on, 'Z' written in column 79, one step back, the
  // insert pushes it into column 80, and column 79 is written again.
  EXPECT_EQ(out, "\x1b[25;79H\x1b[KZ\b\x1b[@ \x1b[H");
}

// Only what changes is sent: the foreground, the background, blink on or
// off. In code page 437 bright is bold, which only a reset switches off, so
// bright to dark (and blink off) starts again from 0.
TEST(RenderTest, ColoursChangeByDeltas) {
  struct Case {
    TextAttribute from, to;
    TerminalEncoding encoding;
    const char* expected;
  } cases[] = {
      {0x07, 0x0F, TerminalEncoding::Utf8, "\x1b[97mA"},
      {0x07, 0x1F, TerminalEncoding::Utf8, "\x1b[97;44mA"},
      {0x0F, 0x07, TerminalEncoding::Utf8, "\x1b[37mA"},
      {0x07, 0x87, TerminalEncoding::Utf8, "\x1b[5mA"},
      {0x87, 0x07, TerminalEncoding::Utf8, "\x1b[25mA"},
      {0x07, 0x0F, TerminalEncoding::Cp437, "\x1b[1mA"},
      {0x0F, 0x07, TerminalEncoding::Cp437, "\x1b[22mA"},
      {0x08, 0x0F, TerminalEncoding::Cp437, "\x1b[37mA"},
      {0x07, 0x08, TerminalEncoding::Cp437, "\x1b[1;30mA"},
      {0x0C, 0x1E, TerminalEncoding::Cp437, "\x1b[33;44mA"},
      {0x0C, 0x16, TerminalEncoding::Cp437, "\x1b[22;33;44mA"},
      {0x87, 0x07, TerminalEncoding::Cp437, "\x1b[25mA"},
      {0x8F, 0x07, TerminalEncoding::Cp437, "\x1b[22;25mA"},
  };
  for (const Case& c : cases) {
    ConsoleState before = BlankConsole();
    before.attribute = c.from;  // the pen the terminal is left writing in
    ConsoleState after = before;
    after.cells[0] = {'A', c.to};
    EXPECT_EQ(Update(before, after, c.encoding), c.expected)
        << int(c.from) << " to " << int(c.to)
        << (c.encoding == TerminalEncoding::Utf8 ? " UTF-8" : " cp437");
  }
}

// A picture that moves by a row is moved by insert or delete line inside a
// scroll region around the block, which is reset at once; the rows outside
// it are never sent.
TEST(RenderTest, RowsThatMovedAreScrolledNotSentAgain) {
  struct Case {
    int shift;       // rows the picture moves (down when positive)
    bool bottomRow;  // a line of its own on row 25 that stays
    const char* expected;
  } cases[] = {
      {1, true, "\x1b[1;24r\x1b[H\x1b[L\x1b[r\x1b[HNEW"},
      {1, false, "\x1b[1;25r\x1b[H\x1b[L\x1b[r\x1b[HNEW"},
      {-1, false, "\x1b[1;25r\x1b[H\x1b[M\x1b[r"},
      {-1, true, "\x1b[1;24r\x1b[H\x1b[M\x1b[r"},
  };
  for (const Case& c : cases) {
    ConsoleState before = BlankConsole();
    for (int row = 5; row < 10; ++row) WriteRow(before, row, Letters(row), 0x07);
    if (c.bottomRow) WriteRow(before, 24, "PRESS ANY KEY", 0x0C);
    ConsoleState after = BlankConsole();
    for (int row = 5; row < 10; ++row) WriteRow(after, row + c.shift, Letters(row), 0x07);
    if (c.shift > 0) WriteRow(after, 0, "NEW", 0x07);
    if (c.bottomRow) WriteRow(after, 24, "PRESS ANY KEY", 0x0C);
    EXPECT_EQ(Update(before, after), c.expected) << c.shift << " " << c.bottomRow;
  }
}

// Most of the screen blank in one colour: one clear in that colour, then
// what is not blank.
TEST(RenderTest, AScreenThatTurnsBlankIsClearedInItsColour) {
  ConsoleState before = BlankConsole();
  for (int row = 0; row < 25; ++row) WriteRow(before, row, Letters(row).substr(0, 79), 0x07);
  ConsoleState after = BlankConsole();
  for (ScreenCell& cell : after.cells) cell = {' ', 0x17};
  after.cells[0] = {'X', 0x17};
  EXPECT_EQ(Update(before, after), "\x1b[44m\x1b[2JX");
}

// A blank run is erased: to the end of the line with EL, otherwise with ECH.
// The cells beside a glyph that gives way are sent again, so that nothing a
// glyph drew beyond its own cell stays on the screen.
TEST(RenderTest, BlankRunsAreErasedAndTheCellsBesideThemRepainted) {
  ConsoleState before = BlankConsole();
  const std::string row = Letters(0);
  WriteRow(before, 0, row, 0x07);
  ConsoleState gap = before;
  for (int column = 10; column < 30; ++column) gap.cells[column] = {' ', 0x07};
  EXPECT_EQ(Update(before, gap),
            "\x1b[9C" + row.substr(9, 1) + "\x1b[20X\x1b[20C" + row.substr(30, 1));
  ConsoleState tail = before;
  for (int column = 40; column < 80; ++column) tail.cells[column] = {' ', 0x07};
  EXPECT_EQ(Update(before, tail), "\x1b[39C" + row.substr(39, 1) + "\x1b[K");
  // A glyph that fades into its background has its neighbours sent too.
  ConsoleState word = BlankConsole();
  WriteRow(word, 0, "WK", 0x08);
  ConsoleState faded = word;
  faded.cells[0].attribute = 0x00;
  EXPECT_EQ(Update(word, faded), "\x1b[30mW\x1b[90mK");
}

// A highlight moving one cell in three colours: in passes, one pen each,
// writing straight over the cell a later pass puts right. Left to right it
// would take a pen change per cell (25 bytes instead of 23).
TEST(RenderTest, AMovingHighlightIsDrawnInPassesOfOnePen) {
  ConsoleState before = BlankConsole();
  const TextAttribute was[6] = {8, 7, 15, 7, 8, 8}, now[6] = {8, 8, 7, 15, 7, 8};
  ConsoleState after = before;
  for (int column = 0; column < 6; ++column) {
    before.cells[column] = {static_cast<uint8_t>('A' + column), was[column]};
    after.cells[column] = {static_cast<uint8_t>('A' + column), now[column]};
  }
  EXPECT_EQ(Update(before, after), "\x1b[2CCDE\x1b[97m\b\bD\x1b[90m\rAB");
}

// GNU screen without bce erases in its default colours: there nothing but
// the first clear erases (and EL ahead of the bottom-right insert, which
// writes both cells it erases again), and every cell is written in its own
// colours.
TEST(RenderTest, WhereErasingTakesDefaultColoursEveryCellIsWritten) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  TerminalState terminal = NewTerminalState(TerminalEncoding::Utf8);
  terminal.backgroundErase = false;
  ConsoleState letters = BlankConsole();
  for (int row = 0; row < 25; ++row) WriteRow(letters, row, Letters(row).substr(0, 79), 0x1E);
  ConsoleState moved = BlankConsole();
  for (int row = 1; row < 25; ++row) WriteRow(moved, row, Letters(row - 1).substr(0, 79), 0x1E);
  ConsoleState blue = BlankConsole();
  for (ScreenCell& cell : blue.cells) cell = {' ', 0x17};
  blue.cells[ScreenCellCount - 1] = letters.cells[ScreenCellCount - 1];
  int step = 0;
  for (const ConsoleState* console : {&letters, &moved, &blue, &letters}) {
    std::string out;
    RenderScreen(terminal, *console, out);
    vterm_input_write(vt, out.data(), out.size());
    if (step++ == 0)
      EXPECT_EQ(out.find("\x1b[0m\x1b[2J"), 9u);  // after the hide and the cursor home
    else
      EXPECT_FALSE(std::regex_search(out, std::regex("\x1b\\[[0-9;]*[JXLMr]"))) << step;
    for (int index = 0; index < ScreenCellCount; ++index) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{index / 80, index % 80}, &cell);
      const ScreenCell wanted = console->cells[index];
      const uint32_t glyph = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      ASSERT_EQ(glyph, wanted.character) << step << " " << index;
      ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.bg)) << step << " " << index;
      ASSERT_EQ(cell.bg.indexed.idx, wanted.attribute >> 4 == 1 ? 4 : 0) << step << " " << index;
    }
  }
  vterm_free(vt);
}

// While drawing goes on a hidden cursor stays where the last cell left it
// and the pen as it came; settled (before the program ends or writes a
// message), the cursor goes where the console has it and the pen to the
// console's attribute.
TEST(RenderTest, OnlyASettledUpdatePlacesAHiddenCursorAndSetsTheAttribute) {
  const ConsoleState before = BlankConsole();
  ConsoleState after = before;
  after.cells[5] = {'A', 0x07};
  after.attribute = 0x1E;
  for (const RenderEnd end : {RenderEnd::Drawing, RenderEnd::Settled}) {
    TerminalState terminal = Showing(before, TerminalEncoding::Utf8);
    std::string out;
    RenderScreen(terminal, after, out, end);
    EXPECT_EQ(out, end == RenderEnd::Drawing ? "\x1b[5CA" : "\x1b[5CA\r\x1b[93;44m");
  }
}

// On a terminal taller than 25 rows a picture sliding down or up moves
// inside rows 1-25: nothing is pushed into or pulled from the rows below.
TEST(RenderTest, RowMovesStayWithinTheScreenOnATallerTerminal) {
  VTerm* vt = vterm_new(30, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  TerminalState terminal = NewTerminalState(TerminalEncoding::Utf8);
  for (const int first : {15, 16, 17, 16, 15}) {  // rows of a 9-row picture, to row 25
    ConsoleState console = BlankConsole();
    for (int row = first; row < std::min(first + 9, 25); ++row)
      WriteRow(console, row, Letters(row - first), 0x1E);
    std::string out;
    RenderScreen(terminal, console, out);
    vterm_input_write(vt, out.data(), out.size());
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 80; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        const uint32_t glyph = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        const uint32_t wanted = row < 25 ? console.cells[row * 80 + column].character : ' ';
        ASSERT_EQ(glyph, wanted) << "picture from row " << first + 1 << ", row " << row + 1
                                 << " column " << column + 1;
      }
    }
  }
  vterm_free(vt);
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
  EndProgram(0);
}

TEST(TerminalFidelityTest, EmulatorShowsTheModelAfterEveryFrameInUtf8) {
  HeadlessReset();
  HeadlessCall([] { ScriptedRun(true); });
  ASSERT_GT(HeadlessTimeline().size(), 30u);
  EXPECT_EQ(CompareTerminalWithTimeline(true), "");
}

TEST(TerminalFidelityTest, EmulatorShowsTheModelAfterEveryFrameInCodePage437) {
  HeadlessOptions options;
  options.utf8 = false;
  HeadlessReset(options);
  HeadlessCall([] { ScriptedRun(false); });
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
  EXPECT_NE(redraw.find('x', redraw.find("\x1b[2J")), std::string::npos);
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
  // Gathered, and written in one piece at the next pause (or the end).
  EXPECT_EQ(HeadlessStdout(), "");
  DelayMs(0);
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
    // The run was drawn by every way the renderer has, so the emulator judged
    // each: rows inserted (drop-ins) and deleted (the closing rise), inside a
    // scroll region too, clears, erased runs, the bottom-right insert.
    const std::string& sent = HeadlessTerminalBytes();
    for (const char* way : {"\x1b\\[[0-9]*L", "\x1b\\[[0-9]*M", "\x1b\\[[0-9]+;[0-9]+r",
                            "\x1b\\[2J", "\x1b\\[K", "\x1b\\[[0-9]*X", "\x1b\\[@"})
      EXPECT_TRUE(std::regex_search(sent, std::regex(way))) << way << " " << utf8;
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(directory);
}

}  // namespace
