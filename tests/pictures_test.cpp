// The five screen pictures (main menu, help box, about, hidden and closing
// screens): the rows and columns their streams draw, their texts and colours,
// the group logo they share, the cells other screens write into, and the
// frames of the animations that draw them partly off the screen.
#include "screen/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/crunch.h"
#include "tests/headless.h"

namespace {

constexpr uint8_t FullBlock = 219, LowerHalf = 220, UpperHalf = 223;
constexpr uint8_t LightShade = 176, MediumShade = 177, DarkShade = 178;
constexpr uint8_t SmallSquare = 254, MiddleDot = 250;
constexpr int Black = 0, Blue = 1, Cyan = 3, Magenta = 5, LightGrey = 7, DarkGrey = 8,
              LightBlue = 9, LightCyan = 11, LightRed = 12, LightMagenta = 13, Yellow = 14,
              White = 15;

// What the screen holds before a picture is drawn, so untouched cells show.
constexpr ScreenCell Sentinel = {'#', 0x4E};

int Foreground(ScreenCell cell) { return cell.attribute & 0x0F; }
int Background(ScreenCell cell) { return (cell.attribute >> 4) & 0x07; }
ScreenCell Cell(uint8_t character, int fg, int bg = Black) {
  return {character, static_cast<TextAttribute>(fg | bg << 4)};
}

void FillScreen(ScreenCell cell) {
  for (ScreenCell& each : Console.cells) each = cell;
}

struct PictureCase {
  const char* name;
  const CrunchedImage* picture;
  int destination;          // the final frame's cell
  int firstForeground;      // the stream's opening colour codes, on black
  int trailingNewLines;     // new-line codes at the end of the stream
  int newLines;             // new-line codes in the whole stream
  std::set<int> drawnRows;  // picture rows the stream writes
  int lastColumn;           // the widest row's last picture column
};

std::set<int> Range(int first, int last) {
  std::set<int> rows;
  for (int row = first; row <= last; ++row) rows.insert(row);
  return rows;
}

const PictureCase PictureCases[] = {
    {"Main", &MainPicture, 0, White, 1, 25,
     [] {
       std::set<int> rows = Range(0, 24);
       for (int row : {11, 12, 20, 21, 22, 23}) rows.erase(row);
       return rows;
     }(),
     73},
    {"Help", &HelpPicture, 974, Blue, 1, 6, Range(0, 5), 31},
    {"About", &AboutPicture, 80, White, 1, 21, Range(0, 20), 79},
    {"Hidden", &HiddenPicture, 81, Blue, 2, 17,
     [] {
       std::set<int> rows = Range(3, 13);
       rows.insert(15);
       return rows;
     }(),
     67},
    {"Closing", &ClosingPicture, 720, LightGrey, 2, 9, Range(0, 7), 73},
};

void PrintTo(const PictureCase& picture, std::ostream* out) { *out << picture.name; }

class PicturesTest : public testing::TestWithParam<PictureCase> {
 protected:
  void SetUp() override {
    HeadlessReset();
    FillScreen(Sentinel);
  }
};

TEST_P(PicturesTest, DrawsItsRowsFromColumnZeroAndLeavesTheRest) {
  const PictureCase& picture = GetParam();
  UncrunchImage(*picture.picture, picture.destination);
  const int top = picture.destination / ScreenColumns;
  const int left = picture.destination % ScreenColumns;
  int widest = 0;
  for (int y = 0; y < ScreenRows; ++y) {
    const int row = y - top;
    int width = 0;
    while (left + width < ScreenColumns &&
           Console.cells[y * ScreenColumns + left + width] != Sentinel)
      ++width;
    if (picture.drawnRows.count(row)) {
      EXPECT_GT(width, 0) << "row " << row;
      widest = std::max(widest, width);
    }
    // Nothing left of the picture, nothing right of a row's art, nothing on
    // the empty rows.
    for (int x = 0; x < ScreenColumns; ++x) {
      if (x >= left && x < left + width && picture.drawnRows.count(row)) continue;
      ASSERT_EQ(Console.cells[y * ScreenColumns + x], Sentinel) << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(widest - 1, picture.lastColumn);
}

TEST_P(PicturesTest, StreamOpensWithItsColoursAndEndsWithItsNewLines) {
  const PictureCase& picture = GetParam();
  const CrunchedImage& image = *picture.picture;
  ASSERT_GT(image.length, 2 + picture.trailingNewLines);
  EXPECT_EQ(image.bytes[0], picture.firstForeground);
  EXPECT_EQ(image.bytes[1], 16 + Black);
  for (int back = 1; back <= picture.trailingNewLines; ++back)
    EXPECT_EQ(image.bytes[image.length - back], 24);
  EXPECT_NE(image.bytes[image.length - picture.trailingNewLines - 1], 24);
  // One new line per row, the empty ones included, and the extra ones.
  int newLines = 0;
  for (int at = 0; at < image.length;)
    if (image.bytes[at] == 25) {
      at += 2;
    } else if (image.bytes[at] == 26) {
      at += 3;
    } else {
      newLines += image.bytes[at++] == 24;
    }
  EXPECT_EQ(newLines, picture.newLines);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicturesTest, testing::ValuesIn(PictureCases));

// ------------------------------------------------------------ texts and colours

struct TextCase {
  int x, y;  // screen position in the picture's final frame
  std::string text;
  int fg, bg;
};

// `text` at (x, y) in its colours; blanks are checked for their background.
void ExpectText(const TextCase& expected) {
  EXPECT_EQ(ScreenText(expected.x, expected.y, static_cast<int>(expected.text.size())),
            expected.text)
      << "y " << expected.y;
  for (int index = 0; index < static_cast<int>(expected.text.size()); ++index) {
    const ScreenCell cell = ScreenAt(expected.x + index, expected.y);
    if (expected.text[index] != ' ') {
      EXPECT_EQ(Foreground(cell), expected.fg) << "x " << expected.x + index << " y " << expected.y;
    }
    EXPECT_EQ(Background(cell), expected.bg) << "x " << expected.x + index << " y " << expected.y;
  }
}

// The foregrounds of `count` cells from (x, y).
std::vector<int> Foregrounds(int x, int y, int count) {
  std::vector<int> colours;
  for (int index = 0; index < count; ++index) colours.push_back(Foreground(ScreenAt(x + index, y)));
  return colours;
}

std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class PictureTextsTest : public testing::Test {
 protected:
  void SetUp() override { HeadlessReset(); }
};

TEST_F(PictureTextsTest, MainMenuScreen) {
  UncrunchImage(MainPicture, 0);
  const std::string sq = Bytes({SmallSquare});
  const TextCase texts[] = {
      {7, 10, Bytes({MiddleDot, SmallSquare}), DarkGrey, Black},
      {9, 10, " ", 0, Black},
      {10, 10, "Z Y M B R A L   r O c K i N '   T h E   h O u S e   A g A i N", LightRed, Black},
      {71, 10, " ", 0, Black},
      {72, 10, Bytes({SmallSquare, MiddleDot}), DarkGrey, Black},
      // The menu items, black on light grey, where the menu writes its own.
      {34, 16, sq + " DiSTRo FoRM", Black, LightGrey},
      {34, 17, sq + " CoURiER FoRM", Black, LightGrey},
      {34, 18, sq + " ARTiST FoRM", Black, LightGrey},
      {12, 25, "[", LightBlue, Black},
      {13, 25, "F1", Cyan, Black},
      {15, 25, "] FOR HELP ", LightBlue, Black},
      {26, 25, sq, Yellow, Black},
      {27, 25, " [", LightBlue, Black},
      {29, 25, "ALT-A", Cyan, Black},
      {34, 25, "] PROGRAM iNFO ", LightBlue, Black},
      {49, 25, sq, Yellow, Black},
      {50, 25, " [", LightBlue, Black},
      {52, 25, "ALT-X", Cyan, Black},
      {57, 25, "] EXiT TO DOS", LightBlue, Black},
  };
  for (const TextCase& text : texts) ExpectText(text);

  // The rules above and below the slogan: 61 horizontals from dark grey
  // through magenta to light magenta, the lower one the mirror of the upper.
  EXPECT_EQ(ScreenText(10, 9, 61), std::string(61, '\xC4'));
  EXPECT_EQ(ScreenText(10, 11, 61), std::string(61, '\xC4'));
  const std::vector<int> upper = Foregrounds(10, 9, 61);
  const std::vector<int> lower = Foregrounds(10, 11, 61);
  EXPECT_EQ(upper.front(), DarkGrey);
  EXPECT_EQ(upper.back(), LightMagenta);
  EXPECT_NE(std::find(upper.begin(), upper.end(), Magenta), upper.end());
  for (int colour : upper)
    EXPECT_TRUE(colour == DarkGrey || colour == Magenta || colour == LightMagenta);
  EXPECT_EQ(lower, std::vector<int>(upper.rbegin(), upper.rend()));
}

TEST_F(PictureTextsTest, MainMenuBoxIsARaisedPanel) {
  UncrunchImage(MainPicture, 0);
  for (int x = 30; x <= 50; ++x) EXPECT_EQ(ScreenAt(x, 14), Cell(LowerHalf, White)) << x;
  EXPECT_EQ(ScreenAt(51, 14), Cell(LowerHalf, LightGrey));
  for (int y = 15; y <= 19; ++y) {
    EXPECT_EQ(ScreenAt(30, y), Cell(FullBlock, White)) << y;
    EXPECT_EQ(ScreenAt(51, y), Cell(FullBlock, DarkGrey)) << y;
    for (int x = 31; x <= 50; ++x)
      EXPECT_EQ(Background(ScreenAt(x, y)), LightGrey) << x << " " << y;
  }
  const std::vector<std::string> light = {Bytes({DarkShade, MediumShade, MediumShade, LightShade}),
                                          Bytes({MediumShade, MediumShade, LightShade}),
                                          Bytes({MediumShade, LightShade}), Bytes({LightShade})};
  const std::vector<std::string> shadow = {
      Bytes({LightShade}), Bytes({LightShade, MediumShade}),
      Bytes({LightShade, MediumShade, MediumShade}),
      Bytes({LightShade, MediumShade, MediumShade, DarkShade})};
  for (int row = 0; row < 4; ++row) {
    ExpectText({31, 15 + row, light[row], White, LightGrey});
    const int length = static_cast<int>(shadow[row].size());
    ExpectText({51 - length, 16 + row, shadow[row], DarkGrey, LightGrey});
  }
  EXPECT_EQ(ScreenAt(30, 20), Cell(UpperHalf, LightGrey));
  for (int x = 31; x <= 51; ++x) EXPECT_EQ(ScreenAt(x, 20), Cell(UpperHalf, DarkGrey)) << x;
}

TEST_F(PictureTextsTest, HelpBox) {
  UncrunchImage(HelpPicture, 974);
  const std::string top = ScreenText(15, 13, 32), bottom = ScreenText(15, 18, 32);
  EXPECT_EQ(top, "\xC9" + std::string(30, '\xCD') + "\xBB");
  EXPECT_EQ(bottom, "\xC8" + std::string(30, '\xCD') + "\xBC");
  // The frame's colour steps: blue, light blue, cyan, light cyan along the top
  // edge from the left and along the bottom edge from the right.
  std::vector<int> steps;
  for (auto [colour, count] : {std::pair{Blue, 8}, {LightBlue, 8}, {Cyan, 9}, {LightCyan, 7}})
    steps.insert(steps.end(), count, colour);
  EXPECT_EQ(Foregrounds(15, 13, 32), steps);
  const std::vector<int> bottomColours = Foregrounds(15, 18, 32);
  EXPECT_EQ(std::vector<int>(bottomColours.rbegin(), bottomColours.rend()), steps);
  const int leftEdge[] = {LightBlue, Cyan, Cyan, LightCyan};
  const int rightEdge[] = {LightCyan, Cyan, Cyan, LightBlue};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(ScreenAt(15, 14 + row), Cell(186, leftEdge[row])) << row;
    EXPECT_EQ(ScreenAt(46, 14 + row), Cell(186, rightEdge[row])) << row;
  }
  const TextCase texts[] = {
      {16, 14, "  ", 0, Black},
      {18, 14, Bytes({24}), LightMagenta, Black},
      {19, 14, ",", White, Black},
      {20, 14, Bytes({25}), LightMagenta, Black},
      {21, 14, " = Select a form", White, Black},
      {16, 15, "   ", 0, Black},
      {19, 15, Bytes({17, 217}), LightMagenta, Black},
      {21, 15, " = Complete Selected Form", White, Black},
      {16, 16, "ALT-A", LightMagenta, Black},
      {21, 16, " = About This Program", White, Black},
      {16, 17, "ALT-X", LightMagenta, Black},
      {21, 17, " = Exit to DOS", White, Black},
  };
  for (const TextCase& text : texts) ExpectText(text);
  for (int y = 14; y <= 17; ++y) EXPECT_EQ(ScreenAt(22, y).character, '=') << y;
}

TEST_F(PictureTextsTest, HelpBoxOverTheMainMenuChangesOnlyItsBox) {
  UncrunchImage(MainPicture, 0);
  ScreenCell before[ScreenCellCount];
  std::copy(std::begin(Console.cells), std::end(Console.cells), before);
  FillScreen(Sentinel);
  UncrunchImage(HelpPicture, 974);
  ScreenCell help[ScreenCellCount];
  std::copy(std::begin(Console.cells), std::end(Console.cells), help);
  std::copy(std::begin(before), std::end(before), Console.cells);
  UncrunchImage(HelpPicture, 974);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const int index = (y - 1) * ScreenColumns + (x - 1);
      const bool inBox = x >= 15 && x <= 46 && y >= 13 && y <= 18;
      EXPECT_EQ(Console.cells[index], inBox ? help[index] : before[index]) << x << " " << y;
      EXPECT_EQ(help[index] != Sentinel, inBox) << x << " " << y;
    }
  }
}

TEST_F(PictureTextsTest, AboutScreen) {
  UncrunchImage(AboutPicture, 80);
  const std::string rule(78, '\xC4');
  EXPECT_EQ(ScreenText(1, 10, 80), "\xDA" + rule + "\xBF");
  EXPECT_EQ(ScreenText(1, 16, 80), "\xB3" + rule + "\xB3");
  EXPECT_EQ(ScreenText(1, 22, 80), "\xC0" + rule + "\xD9");
  for (int y = 10; y <= 22; ++y) {
    EXPECT_EQ(Foreground(ScreenAt(1, y)), White) << y;
    EXPECT_EQ(Foreground(ScreenAt(80, y)), White) << y;
    if (y == 10 || y == 16 || y == 22) continue;
    EXPECT_EQ(ScreenAt(1, y).character, 179) << y;
    EXPECT_EQ(ScreenAt(80, y).character, 179) << y;
  }
  for (int y : {15, 20, 21}) EXPECT_EQ(ScreenText(2, y, 78), std::string(78, ' ')) << y;
  const TextCase texts[] = {
      {3, 11, "J. Voss - Master!  Totally Cool Leader-type Dude!", White, Black},
      {3, 13, "If you want to be a member of Westmark's Hottest ANSi group,", White, Black},
      {4, 14, "FILL OUT THE FORM!", Yellow, Black},
      {3, 17, "ZYMBRAL SiTEz:", White, Black},
      {33, 17, "SySoP:", White, Black},
      {53, 17, "StAtUs:", White, Black},
      {33, 18, "J. Voss", LightRed, Black},
      {54, 18, "WhQ", Yellow, Black},
      {33, 19, "QuillShade", LightRed, Black},
      {54, 19, "Hq", Yellow, Black},
  };
  for (const TextCase& text : texts) ExpectText(text);
  // The credit line names the coder.
  const std::string credit = ScreenText(3, 12, 76);
  EXPECT_NE(credit.find("QuillShade"), std::string::npos) << credit;
  EXPECT_NE(credit[0], ' ');
  for (int index = 0; index < static_cast<int>(credit.size()); ++index)
    if (credit[index] != ' ') {
      EXPECT_EQ(Foreground(ScreenAt(3 + index, 12)), White) << index;
    }

  // The member boards: names coloured letter by letter, telephones with
  // light blue brackets and dash.
  std::vector<int> board = {LightCyan, Cyan, LightBlue};
  board.insert(board.end(), 8, DarkGrey);
  board.insert(board.end(), {LightBlue, Cyan, LightCyan});
  const std::string names[] = {"SiLVER HARBoUR", "DUSTY LANTERNS"};
  const std::string phones[] = {"[555]CALL-ART", "[555]555-0199"};
  for (int row = 0; row < 2; ++row) {
    const int y = 18 + row;
    EXPECT_EQ(ScreenText(6, y, 14), names[row]);
    EXPECT_EQ(Foregrounds(6, y, 14), board) << y;
    EXPECT_EQ(ScreenText(66, y, 13), phones[row]);
    for (int index = 0; index < 13; ++index) {
      const char c = phones[row][index];
      const bool mark = c == '[' || c == ']' || c == '-';
      EXPECT_EQ(Foreground(ScreenAt(66 + index, y)), mark ? LightBlue : Cyan) << index;
    }
  }
}

TEST_F(PictureTextsTest, HiddenScreen) {
  UncrunchImage(HiddenPicture, 81);
  const std::string sq = Bytes({SmallSquare});
  const TextCase texts[] = {
      {20, 17, sq, DarkGrey, Black},  {21, 17, sq, Cyan, Black},
      {22, 17, sq, LightCyan, Black}, {23, 17, " R O C K S   D A   H O U S E ! ", White, Black},
      {54, 17, sq, LightCyan, Black}, {55, 17, sq, Cyan, Black},
      {56, 17, sq, DarkGrey, Black},
  };
  for (const TextCase& text : texts) ExpectText(text);
  // The word logo: light red blocks only, over x 14-69 of y 5-15.
  int leftmost = 80, rightmost = 0;
  for (int y = 5; y <= 15; ++y) {
    for (int x = 2; x <= 80; ++x) {
      const ScreenCell cell = ScreenAt(x, y);
      if (cell.character == ' ') continue;
      EXPECT_TRUE(cell.character == FullBlock || cell.character == LowerHalf ||
                  cell.character == UpperHalf)
          << x << " " << y;
      EXPECT_EQ(cell.attribute, LightRed) << x << " " << y;
      leftmost = std::min(leftmost, x);
      rightmost = std::max(rightmost, x);
    }
  }
  EXPECT_EQ(leftmost, 14);
  EXPECT_EQ(rightmost, 69);
}

// ------------------------------------------------------------ the group logo

// Rows 0-7 of a picture drawn at cell 0, as they look: a blank's foreground
// does not show, so blanks keep only their background.
std::vector<ScreenCell> LogoRows(const CrunchedImage& picture) {
  FillScreen(Cell(' ', LightGrey));
  UncrunchImage(picture, 0);
  std::vector<ScreenCell> rows(Console.cells, Console.cells + 8 * ScreenColumns);
  for (ScreenCell& cell : rows)
    if (cell.character == ' ') cell.attribute &= 0x70;
  return rows;
}

TEST_F(PictureTextsTest, GroupLogoIsSlantedShadedBlockLetters) {
  const std::vector<ScreenCell> logo = LogoRows(ClosingPicture);
  auto at = [&](int column, int row) { return logo[row * ScreenColumns + column]; };
  // Row 0: the band of white lower halves.
  for (int x = 0; x < ScreenColumns; ++x) {
    if (x >= 13 && x <= 72) {
      EXPECT_EQ(at(x, 0), Cell(LowerHalf, White)) << x;
    } else if (at(x, 0).character != ' ') {
      EXPECT_EQ(Foreground(at(x, 0)), DarkGrey) << x;  // at most a shadow
    }
  }
  // Rows 1-6: light grey, white and dark grey blocks, each row starting one
  // column left of the row above, from column 12 on row 1 to column 7 on
  // row 6; all three shades on every row.
  for (int row = 1; row <= 6; ++row) {
    int first = -1;
    std::set<int> shades;
    for (int x = 0; x < ScreenColumns; ++x) {
      const ScreenCell cell = at(x, row);
      if (cell.character == ' ') continue;
      if (first < 0) first = x;
      EXPECT_TRUE(cell.character == FullBlock || cell.character == LowerHalf ||
                  cell.character == UpperHalf)
          << x << " " << row;
      EXPECT_EQ(Background(cell), Black) << x << " " << row;
      shades.insert(Foreground(cell));
    }
    EXPECT_EQ(first, 13 - row) << row;
    EXPECT_EQ(shades, (std::set<int>{White, LightGrey, DarkGrey})) << row;
    EXPECT_EQ(Foreground(at(first, row)), White) << row;  // lit from the left
  }
  EXPECT_EQ(at(12, 1), Cell(FullBlock, White));
  EXPECT_EQ(at(7, 6), Cell(FullBlock, White));
  // Row 7: the feet, dark grey upper halves from column 8 to 69.
  int firstFoot = -1, lastFoot = -1;
  for (int x = 0; x < ScreenColumns; ++x) {
    if (at(x, 7).character == ' ') continue;
    EXPECT_EQ(at(x, 7), Cell(UpperHalf, DarkGrey)) << x;
    if (firstFoot < 0) firstFoot = x;
    lastFoot = x;
  }
  EXPECT_EQ(firstFoot, 8);
  EXPECT_EQ(lastFoot, 69);
}

TEST_F(PictureTextsTest, AboutAndMainCarryTheClosingLogo) {
  const std::vector<ScreenCell> closing = LogoRows(ClosingPicture);
  EXPECT_EQ(LogoRows(AboutPicture), closing);
  // The main menu's logo adds highlights: white half blocks on light grey.
  const std::vector<ScreenCell> main = LogoRows(MainPicture);
  int highlights = 0;
  for (int index = 0; index < 8 * ScreenColumns; ++index) {
    if (main[index] == closing[index]) continue;
    ++highlights;
    EXPECT_TRUE(main[index].character == UpperHalf || main[index].character == LowerHalf) << index;
    EXPECT_EQ(main[index].attribute, 0x70 | White) << index;
  }
  EXPECT_GT(highlights, 0);
  EXPECT_LT(highlights, 20);
}

// ------------------------------------------------------------ edge cases

TEST_F(PictureTextsTest, MainPictureOnAClearedScreenLeavesItsEmptyRowsBlank) {
  ClearScreen();
  const ScreenCell blank = Console.cells[0];
  UncrunchImage(MainPicture, 0);
  for (int y : {12, 13, 21, 22, 23, 24})
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(ScreenAt(x, y), blank) << x << " " << y;
  // Right of the menu box and of the key line the screen stays as it was.
  for (int y = 14; y <= 20; ++y)
    for (int x = 52; x <= 80; ++x) EXPECT_EQ(ScreenAt(x, y), blank) << x << " " << y;
  for (int x = 70; x <= 80; ++x) EXPECT_EQ(ScreenAt(x, 25), blank) << x;
}

TEST_F(PictureTextsTest, AnimationFramesOffTheScreen) {
  // The about screen's first frame (c = -20) lies wholly above the screen.
  FillScreen(Sentinel);
  UncrunchImage(AboutPicture, 80 * (-20 - 1));
  for (const ScreenCell& cell : Console.cells) ASSERT_EQ(cell, Sentinel);

  // The hidden screen's first frame (c = -15): only the text row, on y 1.
  UncrunchImage(HiddenPicture, 80 * -15 + 1);
  EXPECT_EQ(ScreenText(23, 1, 31), " R O C K S   D A   H O U S E ! ");
  for (int index = ScreenColumns; index < ScreenCellCount; ++index)
    ASSERT_EQ(Console.cells[index], Sentinel) << index;

  // The closing logo's first frame (c = 25): only its band, on y 25.
  FillScreen(Sentinel);
  UncrunchImage(ClosingPicture, 80 * (25 - 1));
  EXPECT_EQ(ScreenAt(14, 25), Cell(LowerHalf, White));
  EXPECT_EQ(ScreenAt(73, 25), Cell(LowerHalf, White));
  for (int index = 0; index < 24 * ScreenColumns; ++index)
    ASSERT_EQ(Console.cells[index], Sentinel) << index;
}

}  // namespace
