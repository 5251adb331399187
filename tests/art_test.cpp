// Picture sources and their encoder: the parser's reading and its faults, the
// round trip source -> stream -> UncrunchImage -> cells, and the shape of the
// streams, the built-in pictures' included.
#include "tools/art.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/pictures.h"
#include "tests/headless.h"

namespace {

// What the screen holds before a picture is drawn, so untouched cells show.
constexpr ScreenCell Sentinel = {'#', 0x4E};

ArtPicture Parse(const std::string& source) {
  ArtPicture picture;
  std::string error;
  EXPECT_TRUE(ParseArtPicture(source, "test.pic", picture, error)) << error;
  return picture;
}

void Draw(const std::vector<uint8_t>& stream, int destination) {
  for (ScreenCell& cell : Console.cells) cell = Sentinel;
  UncrunchImage({stream.data(), static_cast<uint16_t>(stream.size())}, destination);
}

// Checks every screen cell after `picture` was drawn at (row, column) over the
// sentinel: the picture's cells as the source gives them, all others as they were.
void ExpectDrawn(const ArtPicture& picture, int row, int column) {
  for (int y = 0; y < ScreenRows; ++y) {
    for (int x = 0; x < ScreenColumns; ++x) {
      ScreenCell expected = Sentinel;
      const int pictureRow = y - row, pictureColumn = x - column;
      if (pictureRow >= 0 && pictureRow < static_cast<int>(picture.rows.size()) &&
          pictureColumn >= 0 && pictureColumn < static_cast<int>(picture.rows[pictureRow].size()))
        expected = picture.rows[pictureRow][pictureColumn];
      ASSERT_EQ(Console.cells[y * ScreenColumns + x], expected) << "x " << x << " y " << y;
    }
  }
}

// The stream read as codes, for checking its shape.
struct StreamShape {
  bool startsWithColours = false;
  int newLines = 0;          // all new-line codes
  int trailingNewLines = 0;  // new-line codes at the very end
  std::vector<std::string> faults;
};

StreamShape ReadShape(const std::vector<uint8_t>& stream) {
  StreamShape shape;
  shape.startsWithColours =
      stream.size() >= 2 && stream[0] < 16 && stream[1] >= 16 && stream[1] < 24;
  int foreground = -1, background = -1;
  int previousLiteral = -1, literalRepeats = 0;
  for (size_t at = 0; at < stream.size();) {
    const uint8_t code = stream[at];
    auto fault = [&](const std::string& what) {
      shape.faults.push_back(what + " at byte " + std::to_string(at));
    };
    if (code != 24) shape.trailingNewLines = 0;
    if (code >= 32) {
      literalRepeats = code == previousLiteral ? literalRepeats + 1 : 1;
      if (code == ' ' && literalRepeats >= 2) fault("two literal blanks");
      if (literalRepeats >= 3) fault("three literal copies of " + std::to_string(code));
      previousLiteral = code;
      ++at;
      continue;
    }
    previousLiteral = -1;
    if (code < 16) {
      if (code == foreground) fault("a foreground code that changes nothing");
      foreground = code;
    } else if (code < 24) {
      if (code - 16 == background) fault("a background code that changes nothing");
      background = code - 16;
    } else if (code == 24) {
      ++shape.newLines;
      ++shape.trailingNewLines;
    } else if (code == 25) {
      at += 2;
      continue;
    } else if (code == 26) {
      if (at + 2 < stream.size() && stream[at + 2] >= 32 && stream[at + 1] < 2)
        fault("a run of fewer than three copies of a printable character");
      at += 3;
      continue;
    } else {
      fault("code " + std::to_string(code));
    }
    ++at;
  }
  return shape;
}

void ExpectShape(const ArtPicture& picture, const std::vector<uint8_t>& stream) {
  const StreamShape shape = ReadShape(stream);
  EXPECT_TRUE(shape.startsWithColours);
  EXPECT_TRUE(shape.faults.empty()) << shape.faults.front();
  const int rows = static_cast<int>(picture.rows.size());
  EXPECT_EQ(shape.newLines, rows + picture.newlines - 1);
  int emptyAtEnd = 0;
  while (emptyAtEnd < rows && picture.rows[rows - 1 - emptyAtEnd].empty()) ++emptyAtEnd;
  EXPECT_EQ(shape.trailingNewLines,
            emptyAtEnd == rows ? rows + picture.newlines - 1 : picture.newlines + emptyAtEnd);
}

// A picture of `rows` rows with random widths (some empty), characters 0-255
// in runs of random length, and random colours.
ArtPicture RandomPicture(std::mt19937& random, int rows, int newlines) {
  ArtPicture picture{"RandomPicture", newlines, {}};
  for (int y = 0; y < rows; ++y) {
    std::vector<ScreenCell>& row = picture.rows.emplace_back();
    const int width = random() % 4 == 0 ? 0 : static_cast<int>(random() % 81);
    while (static_cast<int>(row.size()) < width) {
      const auto character = static_cast<uint8_t>(random() % 3 == 0 ? ' ' : random() % 256);
      const auto attribute = static_cast<TextAttribute>(random() % 4 == 0 ? random() % 128 : 0x07);
      const int repeat = random() % 2 == 0 ? 1 : static_cast<int>(random() % 12) + 1;
      for (int i = 0; i < repeat && static_cast<int>(row.size()) < width; ++i)
        row.push_back({character, attribute});
    }
  }
  return picture;
}

class ArtTest : public testing::Test {
 protected:
  void SetUp() override { HeadlessReset(); }
};

TEST_F(ArtTest, ParsesRowsColoursGlyphsAndEmptyRows) {
  const ArtPicture picture = Parse(
      "# a comment\n"
      "\n"
      "name: TestPicture   # the constant\n"
      "newlines: 2\n"
      "--- text\n"
      "█▄ A\n"
      "\n"
      "↑,↓◄┘\n"
      "#x\n"
      "--- foreground\n"
      "F70A\n"
      "\n"
      "DDDDDD\n"
      "ff\n"
      "--- background\n"
      "0071\n"
      "\n"
      "000000\n"
      "77\n");
  EXPECT_EQ(picture.name, "TestPicture");
  EXPECT_EQ(picture.newlines, 2);
  const std::vector<std::vector<ScreenCell>> rows = {
      {{219, 0x0F}, {220, 0x07}, {' ', 0x70}, {'A', 0x1A}},
      {},
      {{24, 0x0D}, {',', 0x0D}, {25, 0x0D}, {17, 0x0D}, {217, 0x0D}, {' ', 0x0D}},
      {{'#', 0x7F}, {'x', 0x7F}},  // after the first section '#' is a glyph
  };
  EXPECT_EQ(picture.rows, rows);
}

TEST_F(ArtTest, ReportsFaultsWithFileAndLine) {
  const std::string head = "name: TestPicture\nnewlines: 1\n";
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {"newlines: 1\n--- text\n", "test.pic:2: no 'name:' line before the rows"},
      {"name: TestPicture\n--- text\n", "test.pic:2: no 'newlines:' line before the rows"},
      {"name: 3D\n", "test.pic:1: the name '3D' is not a C++ identifier"},
      {"name: A\nname: B\n", "test.pic:2: a second 'name:' line"},
      {"newlines: 0\n", "test.pic:1: newlines must be a number from 1 to 25, not '0'"},
      {"newlines: 2x\n", "test.pic:1: newlines must be a number from 1 to 25, not '2x'"},
      {"colours: 16\n", "test.pic:1: unknown setting 'colours'"},
      {"just words\n", "test.pic:1: expected 'name:', 'newlines:' or '--- text'"},
      {"--- foreground\n", "test.pic:1: expected '--- text', the first section"},
      {head + "--- text\nA\n--- foreground\nF\n", "test.pic:6: no '--- background' section"},
      {head + "--- text\n", "test.pic:3: no '--- foreground' section"},
      {head + "--- text\n--- foreground\n--- background\n", "test.pic:3: the picture has no rows"},
      {head + "--- text\nA\nB\n--- foreground\nF\n--- background\n0\n",
       "test.pic:6: the section has 1 lines, the text section 2"},
      {head + "--- text\nAB\n--- foreground\nF\n--- background\n0\n",
       "test.pic:4: the text line has 2 cells, more than its foreground line's 1"},
      {head + "--- text\nA\n--- foreground\nFF\n--- background\n0\n",
       "test.pic:8: the background line has 1 cells, its foreground line 2"},
      {head + "--- text\nA\n--- foreground\nG\n--- background\n0\n",
       "test.pic:6: foreground cell 0: 'G' is not a hex digit 0-F"},
      {head + "--- text\nA\n--- foreground\nFF\n--- background\n08\n",
       "test.pic:8: background cell 1: '8' is not a digit 0-7"},
      {head + "--- text\nA☃\n--- foreground\nFF\n--- background\n00\n",
       "test.pic:4: text cell 1: U+2603 has no code page 437 character"},
      {head + "--- text\nA\t\n--- foreground\nFF\n--- background\n00\n",
       "test.pic:4: text cell 1: U+0009 has no code page 437 character"},
      {head + "--- text\nA\xE2\x96\n--- foreground\nFF\n--- background\n00\n",
       "test.pic:4: text cell 1 is not UTF-8"},
      {head + "--- text\n\xC0\x80\n--- foreground\nF\n--- background\n0\n",
       "test.pic:4: text cell 0 is not UTF-8"},
      {head + "--- text\nA\n--- foreground\n" + std::string(81, 'F') + "\n--- background\n" +
           std::string(81, '0') + "\n",
       "test.pic:6: the row is 81 cells wide; the screen has 80 columns"},
  };
  for (const Case& c : cases) {
    ArtPicture picture;
    std::string error;
    EXPECT_FALSE(ParseArtPicture(c.source, "test.pic", picture, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST_F(ArtTest, StreamDecodesBackToTheSourceCells) {
  const ArtPicture fixture = Parse(
      "name: TestPicture\nnewlines: 1\n--- text\n"
      "  ▄▄▄▄▄▄\n\n↑↑◄ x\n"
      "--- foreground\n"
      "0000FFFFFF\n\n9999AC\n"
      "--- background\n"
      "0000000000\n\n111222\n");
  struct Case {
    int row, column;
  } places[] = {{0, 0}, {12, 14}, {-1, 3}, {23, 70}, {-3, 0}, {30, 0}};
  for (const Case& place : places) {
    Draw(CrunchArtPicture(fixture), place.row * ScreenColumns + place.column);
    ExpectDrawn(fixture, place.row, place.column);
  }
  std::mt19937 random(1234);
  for (int trial = 0; trial < 50; ++trial) {
    const ArtPicture picture = RandomPicture(random, 1 + trial % 25, 1 + trial % 2);
    Draw(CrunchArtPicture(picture), 0);
    ExpectDrawn(picture, 0, 0);
  }
}

TEST_F(ArtTest, StreamHasTheCrunchedShape) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 50; ++trial) {
    const ArtPicture picture = RandomPicture(random, 1 + trial % 25, 1 + trial % 3);
    ExpectShape(picture, CrunchArtPicture(picture));
  }
  const ArtPicture fixture = Parse(
      "name: TestPicture\nnewlines: 2\n--- text\n"
      "\n" +
      std::string(40, ' ') + "x\n" +
      "ABBBBB\n\n"
      "--- foreground\n"
      "\n" +
      std::string(41, '7') +
      "\nEEEEEE\n\n"
      "--- background\n"
      "\n" +
      std::string(41, '0') + "\n000000\n\n");
  const std::vector<uint8_t> stream = CrunchArtPicture(fixture);
  ExpectShape(fixture, stream);
  const std::vector<uint8_t> expected = {
      7,  16,            // the first cell's colours
      24,                // an empty row: a bare new line
      25, 39,  'x', 24,  // 40 blanks as a run
      14, 'A', 26,  4,  'B', 24,
      24,  // the empty last row
      24,  // and one more: newlines 2
  };
  EXPECT_EQ(stream, expected);
}

TEST_F(ArtTest, ControlCharactersGoThroughARunOfOne) {
  ArtPicture picture{"TestPicture", 1, {{{24, 0x0F}, {'A', 0x0F}, {17, 0x0F}, {17, 0x0F}}}};
  const std::vector<uint8_t> expected = {15, 16, 26, 0, 24, 'A', 26, 1, 17, 24};
  EXPECT_EQ(CrunchArtPicture(picture), expected);
}

TEST_F(ArtTest, BuiltInPicturesHaveTheCrunchedShape) {
  const CrunchedImage* pictures[] = {&MainPicture,        &HelpPicture,      &AboutPicture,
                                     &HiddenPicture,      &ClosingPicture,   &DistroFormPicture,
                                     &CourierFormPicture, &ArtistFormPicture};
  for (const CrunchedImage* picture : pictures) {
    const std::vector<uint8_t> stream(picture->bytes, picture->bytes + picture->length);
    const StreamShape shape = ReadShape(stream);
    EXPECT_TRUE(shape.startsWithColours);
    EXPECT_TRUE(shape.faults.empty()) << shape.faults.front();
  }
}

}  // namespace
