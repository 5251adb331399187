// UncrunchImage: every code of the format, clipping, and the end of a stream.
#include "screen/crunch.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "screen/console.h"
#include "tests/headless.h"

namespace {

constexpr ScreenCell Untouched = {'.', 0x5A};

void FillUntouched() {
  for (ScreenCell& cell : Console.cells) cell = Untouched;
}

void Draw(const std::vector<uint8_t>& stream, int destination, int length = -1) {
  UncrunchImage({stream.data(), static_cast<uint16_t>(length < 0 ? stream.size() : length)},
                destination);
}

int Index(int row, int column) { return row * ScreenColumns + column; }

// Expected cells: (row, column) -> cell; everything else stays untouched.
struct Expected {
  int row, column;
  ScreenCell cell;
};

struct StreamCase {
  const char* name;
  std::vector<uint8_t> stream;
  int destination;
  int length;  // -1: the whole stream
  std::vector<Expected> cells;
};

TEST(UncrunchImageTest, Codes) {
  const StreamCase cases[] = {
      {"white A", {15, 16, 'A'}, 0, -1, {{0, 0, {'A', 0x0F}}}},
      {"no colour is black on black", {'x'}, 5, -1, {{0, 5, {'x', 0x00}}}},
      {"foreground keeps background",
       {20, 3, 'a', 9, 'b'},
       0,
       -1,
       {{0, 0, {'a', 0x43}}, {0, 1, {'b', 0x49}}}},
      {"background keeps foreground",
       {14, 17, 'a', 23, 'b'},
       0,
       -1,
       {{0, 0, {'a', 0x1E}}, {0, 1, {'b', 0x7E}}}},
      {"run of blanks",
       {7, 25, 2, 'z'},
       0,
       -1,
       {{0, 0, {' ', 7}}, {0, 1, {' ', 7}}, {0, 2, {' ', 7}}, {0, 3, {'z', 7}}}},
      {"run of a character", {7, 26, 1, 0xDB}, 0, -1, {{0, 0, {0xDB, 7}}, {0, 1, {0xDB, 7}}}},
      {"run of one control glyph", {7, 26, 0, 24}, 0, -1, {{0, 0, {24, 7}}}},
      {"blink toggles twice",
       {7, 27, 'a', 27, 'b'},
       0,
       -1,
       {{0, 0, {'a', 0x87}}, {0, 1, {'b', 0x07}}}},
      {"unassigned codes",
       {7, 28, 29, 'a', 30, 31, 'b'},
       0,
       -1,
       {{0, 0, {'a', 7}}, {0, 1, {'b', 7}}}},
      {"new line returns to the destination column",
       {7, 'a', 'b', 'c', 24, 'd', 24, 24, 'e'},
       974,
       -1,
       {{12, 14, {'a', 7}},
        {12, 15, {'b', 7}},
        {12, 16, {'c', 7}},
        {13, 14, {'d', 7}},
        {15, 14, {'e', 7}}}},
      {"colour persists across new lines",
       {12, 18, 'a', 24, 'b'},
       0,
       -1,
       {{0, 0, {'a', 0x2C}}, {1, 0, {'b', 0x2C}}}},
      {"writing runs on into the next row",
       {7, 'a', 'b'},
       79,
       -1,
       {{0, 79, {'a', 7}}, {1, 0, {'b', 7}}}},
      {"length 0 draws nothing", {15, 16, 'A'}, 0, 0, {}},
      {"length ends after code 25", {7, 'a', 25, 5}, 0, 3, {{0, 0, {'a', 7}}}},
      {"length ends after code 26 and its count", {7, 'a', 26, 5, 'q'}, 0, 4, {{0, 0, {'a', 7}}}},
      {"length ends after code 26", {7, 'a', 26, 5, 'q'}, 0, 3, {{0, 0, {'a', 7}}}},
  };
  for (const StreamCase& c : cases) {
    HeadlessReset();
    FillUntouched();
    Draw(c.stream, c.destination, c.length);
    std::vector<ScreenCell> expected(Console.cells, Console.cells + ScreenCellCount);
    for (ScreenCell& cell : expected) cell = Untouched;
    for (const Expected& e : c.cells) expected[Index(e.row, e.column)] = e.cell;
    for (int index = 0; index < ScreenCellCount; ++index)
      ASSERT_EQ(Console.cells[index], expected[index]) << c.name << " at cell " << index;
  }
}

TEST(UncrunchImageTest, ARunWritesCountPlusOneCellsUpTo256) {
  HeadlessReset();
  FillUntouched();
  Draw({7, 26, 255, '#'}, 0);
  for (int index = 0; index < 256; ++index) EXPECT_EQ(Console.cells[index].character, '#');
  EXPECT_EQ(Console.cells[256], Untouched);
}

TEST(UncrunchImageTest, RunOf100BlanksFromColumn40WrapsIntoTheNextRow) {
  HeadlessReset();
  FillUntouched();
  Draw({7, 25, 99}, Index(3, 40));
  for (int column = 40; column < 80; ++column)
    EXPECT_EQ(Console.cells[Index(3, column)].character, ' ');
  for (int column = 0; column < 60; ++column)
    EXPECT_EQ(Console.cells[Index(4, column)].character, ' ');
  EXPECT_EQ(Console.cells[Index(4, 60)], Untouched);
  EXPECT_EQ(Console.cells[Index(3, 39)], Untouched);
}

// A 21-row picture: each row writes its row number as a letter.
std::vector<uint8_t> TallPicture(int rows) {
  std::vector<uint8_t> stream = {15, 16};
  for (int row = 0; row < rows; ++row) {
    stream.push_back(static_cast<uint8_t>('A' + row));
    stream.push_back(24);
  }
  return stream;
}

TEST(UncrunchImageTest, ClipsAboveAndBelowTheScreen) {
  struct Case {
    int destination;
    int firstVisibleRow;  // screen row of picture row `pictureRow`
    char pictureRow;
    int visibleRows;
  } cases[] = {
      {-1600, 0, 'U', 1},     // rows 0-19 above the screen, row 20 on row 0
      {-80 * 21, 0, 'A', 0},  // wholly above
      {1920, 24, 'A', 1},     // first row on the last row, the rest below
      {2000, 0, 'A', 0},      // wholly below
      {-79, 0, 'B', 20},      // column 1: new lines return to column 1
  };
  for (const Case& c : cases) {
    HeadlessReset();
    FillUntouched();
    Draw(TallPicture(21), c.destination);
    int drawn = 0;
    for (const ScreenCell& cell : Console.cells)
      if (!(cell == Untouched)) ++drawn;
    EXPECT_EQ(drawn, c.visibleRows) << c.destination;
    if (c.visibleRows > 0) {
      const int column = ((c.destination % 80) + 80) % 80;
      EXPECT_EQ(Console.cells[Index(c.firstVisibleRow, column)].character, c.pictureRow)
          << c.destination;
    }
  }
}

// Destinations at the ends of the integer range: the positions go on past
// them without wrapping round onto the screen, and nothing is drawn.
TEST(UncrunchImageTest, DestinationsNearTheIntegerLimitsDrawNothing) {
  const int limits[] = {INT_MAX, INT_MAX - 1, INT_MAX - 79, INT_MAX - 255,
                        INT_MIN, INT_MIN + 1, INT_MIN + 80};
  // Characters, new lines and runs of 256 from each of them.
  std::vector<uint8_t> stream = {15, 16, 'A', 'B', 24, 25, 255, 26, 255, 'x', 24, 24, 'C'};
  for (int repeat = 0; repeat < 200; ++repeat) stream.insert(stream.end(), {26, 255, 'y', 24});
  for (const int destination : limits) {
    HeadlessReset();
    FillUntouched();
    Draw(stream, destination);
    for (int index = 0; index < ScreenCellCount; ++index)
      ASSERT_EQ(Console.cells[index], Untouched) << destination << " " << index;
  }
}

TEST(UncrunchImageTest, LeavesTheConsoleCursorAndColoursAlone) {
  HeadlessReset();
  SetTextColor(14);
  SetTextBackground(1);
  MoveCursor(10, 10);
  Draw({12, 20, 'q', 'q'}, 0);
  WriteText("w");
  EXPECT_EQ(Console.cells[Index(9, 9)], (ScreenCell{'w', 0x1E}));
  EXPECT_EQ(Console.cursorX, 11);
}

// On the full screen the drawn cells are on the terminal when the call
// returns; an empty picture returns at once and presents nothing, not even
// console writes made before it.
TEST(UncrunchImageTest, TheDrawnCellsAreOnTheTerminalWhenItReturns) {
  HeadlessReset();
  TakeOverScreen();
  DelayMs(0);
  const size_t frames = HeadlessTimeline().size();
  Draw({15, 16, 'A'}, 0);
  ASSERT_EQ(HeadlessTimeline().size(), frames + 1);
  EXPECT_EQ(HeadlessTimeline().back().cells[0], (ScreenCell{'A', 0x0F}));
  WriteText("w");
  Draw({15, 16, 'B'}, 1, 0);
  EXPECT_EQ(HeadlessTimeline().size(), frames + 1);
}

}  // namespace
