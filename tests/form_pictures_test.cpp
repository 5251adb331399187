// The three form pictures drawn where form entry draws them: their place on
// the screen, the frame, the texts, and the dotted lines, boxes and prompt
// line that form entry writes into.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/pictures.h"
#include "tests/headless.h"

namespace {

constexpr uint8_t FullBlock = 219, LowerHalf = 220, UpperHalf = 223;
constexpr uint8_t LightShade = 176, MediumShade = 177, DarkShade = 178, MiddleDot = 250;
constexpr uint8_t Black = 0, Blue = 1, Cyan = 3, LightGrey = 7, DarkGrey = 8, LightBlue = 9,
                  LightCyan = 11, Yellow = 14, White = 15;

// What the screen holds before the picture is drawn, so untouched cells show.
constexpr ScreenCell Sentinel = {'#', 0x4E};

int Foreground(ScreenCell cell) { return cell.attribute & 0x0F; }
int Background(ScreenCell cell) { return (cell.attribute >> 4) & 0x07; }

struct FormCase {
  const char* name;
  const CrunchedImage* picture;
  int destination;
  int topY;  // the panel's top edge
  std::string formName;
  std::vector<std::string> labels;  // one per field row, from y firstFieldY down
  int firstFieldY;
  std::string heading;
  int firstReasonY;
};

const FormCase FormCases[] = {
    {"distro",
     &DistroFormPicture,
     160,
     3,
     "DiSTRo FoRM",
     {"ALIAS", "REAL NAME", "HOME PHONE #", "BBS NAME", "BBS NUMBER", "NuP", "HD SPACE",
      "USERS/LD"},
     6,
     "GiVE ME SoME GooD REASoNS WHY YoU SHoULD BE oNE oF oUR DiSTRo SiTES.",
     18},
    {"courier",
     &CourierFormPicture,
     160,
     3,
     "CoURiER FoRM",
     {"ALIAS", "REAL NAME", "HOME ADDRESS", "CiTY/ST/ZiP", "VOiCE #", "AFFiLiATioNS", ""},
     6,
     "GiVE ME SoME GooD REASoNS WHY YoU SHoULD BE oNE oF oUR CooL CoURiERS.",
     17},
    {"artist",
     &ArtistFormPicture,
     240,
     4,
     "ARTiST FoRM",
     {"ALIAS", "REAL NAME", "HOME ADDRESS", "CITY/ST/ZIP", "VOUCHERS", "YEARS ANSIng"},
     7,
     "GiVE ME SoME GooD REASoNS WHY YoU SHoULD BE oNE oF oUR CooL ARTiSTS.",
     17},
};

void PrintTo(const FormCase& form, std::ostream* out) { *out << form.name; }

class FormPicturesTest : public testing::TestWithParam<FormCase> {
 protected:
  void SetUp() override {
    HeadlessReset();
    for (ScreenCell& cell : Console.cells) cell = Sentinel;
    UncrunchImage(*GetParam().picture, GetParam().destination);
  }
};

// Cells x first..last of row y hold `character` in foreground `fg`, and the
// cells just outside the span do not, so the span's ends are exact.
void ExpectEdge(int y, int first, int last, uint8_t character, int fg) {
  for (int x = first; x <= last; ++x) {
    EXPECT_EQ(ScreenAt(x, y).character, character) << "x " << x << " y " << y;
    EXPECT_EQ(Foreground(ScreenAt(x, y)), fg) << "x " << x << " y " << y;
  }
  for (int x : {first - 1, last + 1}) {
    if (x < 1 || x > 80) continue;
    const ScreenCell outside = ScreenAt(x, y);
    EXPECT_FALSE(outside.character == character && Foreground(outside) == fg)
        << "x " << x << " y " << y;
  }
}

// `text` from (x, y), its visible characters in foreground `fg`, all of it on
// background `bg`.
void ExpectText(int x, int y, const std::string& text, int fg, int bg) {
  EXPECT_EQ(ScreenText(x, y, static_cast<int>(text.size())), text) << "y " << y;
  for (int index = 0; index < static_cast<int>(text.size()); ++index) {
    const ScreenCell cell = ScreenAt(x + index, y);
    if (text[index] != ' ') {
      EXPECT_EQ(Foreground(cell), fg) << "x " << x + index << " y " << y;
    }
    EXPECT_EQ(Background(cell), bg) << "x " << x + index << " y " << y;
  }
}

// The colours of the characters x first..last of row y as runs of
// (foreground, count), each character checked to be a middle dot on black.
std::vector<std::pair<int, int>> DotRuns(int y, int first, int last) {
  std::vector<std::pair<int, int>> runs;
  for (int x = first; x <= last; ++x) {
    const ScreenCell cell = ScreenAt(x, y);
    EXPECT_EQ(cell.character, MiddleDot) << "x " << x << " y " << y;
    EXPECT_EQ(Background(cell), Black) << "x " << x << " y " << y;
    if (runs.empty() || runs.back().first != Foreground(cell))
      runs.push_back({Foreground(cell), 1});
    else
      ++runs.back().second;
  }
  return runs;
}

// A sunken box's side walls on row y: dark grey at x left, white at x right.
void ExpectWalls(int y, int left, int right) {
  EXPECT_EQ(ScreenAt(left, y).character, FullBlock) << "y " << y;
  EXPECT_EQ(Foreground(ScreenAt(left, y)), DarkGrey) << "y " << y;
  EXPECT_EQ(ScreenAt(right, y).character, FullBlock) << "y " << y;
  EXPECT_EQ(Foreground(ScreenAt(right, y)), White) << "y " << y;
}

TEST_P(FormPicturesTest, FillsRowsDownToTheLastAndLeavesTheRowsAbove) {
  const FormCase& form = GetParam();
  for (int y = 1; y < form.topY; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(ScreenAt(x, y), Sentinel) << "x " << x << " y " << y;
  for (int y = form.topY; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_NE(ScreenAt(x, y), Sentinel) << "x " << x << " y " << y;

  // The stream: white on black first, one new line at the end.
  const CrunchedImage& picture = *form.picture;
  ASSERT_GE(picture.length, 3);
  EXPECT_EQ(picture.bytes[0], White);
  EXPECT_EQ(picture.bytes[1], 16 + Black);
  EXPECT_EQ(picture.bytes[picture.length - 1], 24);
  EXPECT_NE(picture.bytes[picture.length - 2], 24);
}

TEST_P(FormPicturesTest, RaisedPanelFrame) {
  const FormCase& form = GetParam();
  ExpectEdge(form.topY, 1, 79, LowerHalf, White);
  EXPECT_EQ(ScreenAt(80, form.topY), (ScreenCell{LowerHalf, LightGrey}));
  EXPECT_EQ(ScreenAt(1, 25), (ScreenCell{UpperHalf, LightGrey}));
  ExpectEdge(25, 2, 80, UpperHalf, DarkGrey);
  for (int y = form.topY + 1; y < 25; ++y) {
    EXPECT_EQ(ScreenAt(1, y), (ScreenCell{FullBlock, White})) << "y " << y;
    EXPECT_EQ(ScreenAt(80, y).character, FullBlock) << "y " << y;
    EXPECT_EQ(Foreground(ScreenAt(80, y)), DarkGrey) << "y " << y;
    EXPECT_EQ(Background(ScreenAt(2, y)), LightGrey) << "y " << y;
    EXPECT_EQ(Background(ScreenAt(79, y)), LightGrey) << "y " << y;
  }

  // Light from the top left, shadow towards the bottom right.
  const std::vector<std::vector<uint8_t>> light = {
      {DarkShade, MediumShade, MediumShade, LightShade},
      {MediumShade, MediumShade, LightShade},
      {MediumShade, LightShade},
      {LightShade}};
  const std::vector<std::vector<uint8_t>> shadow = {
      {LightShade},
      {LightShade, MediumShade},
      {LightShade, MediumShade, MediumShade},
      {LightShade, MediumShade, MediumShade, DarkShade}};
  for (int row = 0; row < 4; ++row) {
    const int lightY = form.topY + 1 + row, shadowY = 21 + row;
    for (int index = 0; index < static_cast<int>(light[row].size()); ++index)
      EXPECT_EQ(ScreenAt(2 + index, lightY), (ScreenCell{light[row][index], 0x70 | White}))
          << "y " << lightY;
    const int shadowX = 80 - static_cast<int>(shadow[row].size());
    for (int index = 0; index < static_cast<int>(shadow[row].size()); ++index)
      EXPECT_EQ(ScreenAt(shadowX + index, shadowY),
                (ScreenCell{shadow[row][index], 0x70 | DarkGrey}))
          << "y " << shadowY;
    EXPECT_EQ(ScreenAt(shadowX - 1, shadowY).character, ' ') << "y " << shadowY;
  }
}

TEST_P(FormPicturesTest, TitleRow) {
  const FormCase& form = GetParam();
  const int y = form.topY + 1;
  ExpectText(24, y, "ZYMBRAL Application Generator 1.0!", Yellow, LightGrey);
  EXPECT_EQ(ScreenText(6, y, 18), std::string(18, ' '));
  const int nameX = 80 - static_cast<int>(form.formName.size());
  ExpectText(nameX, y, form.formName, DarkGrey, LightGrey);
  EXPECT_EQ(ScreenText(58, y, nameX - 58), std::string(nameX - 58, ' '));
}

TEST_P(FormPicturesTest, AnswerBox) {
  const FormCase& form = GetParam();
  const int fields = static_cast<int>(form.labels.size());
  ExpectEdge(form.firstFieldY - 1, 14, 76, LowerHalf, DarkGrey);
  for (int k = 0; k < fields; ++k) {
    const int y = form.firstFieldY + k;
    const std::string& label = form.labels[k];
    const int labelX = 14 - static_cast<int>(label.size());
    ExpectText(labelX, y, label, DarkGrey, LightGrey);
    if (label.size() < 12) {
      EXPECT_EQ(ScreenAt(labelX - 1, y).character, ' ') << "y " << y;
    }

    ExpectWalls(y, 14, 77);
    // Blue, light blue, cyan, light cyan, white; the bands lean one column to
    // the left on each row.
    const int colours[5] = {Blue, LightBlue, Cyan, LightCyan, White};
    const int counts[5] = {k == 0 ? 10 : 10 - k, 16, 19, k == 0 ? 17 : 18, k == 0 ? 0 : k - 1};
    std::vector<std::pair<int, int>> bands;
    for (int band = 0; band < 5; ++band)
      if (counts[band] > 0) bands.push_back({colours[band], counts[band]});
    EXPECT_EQ(DotRuns(y, 15, 76), bands) << "y " << y;
  }
  ExpectEdge(form.firstFieldY + fields, 15, 77, UpperHalf, White);
}

TEST_P(FormPicturesTest, ReasonsBox) {
  const FormCase& form = GetParam();
  const int y = form.firstReasonY;
  ExpectText(4, y - 2, form.heading, DarkGrey, LightGrey);
  ExpectEdge(y - 1, 4, 76, LowerHalf, DarkGrey);
  ExpectWalls(y, 4, 77);
  EXPECT_EQ(DotRuns(y, 5, 76), (std::vector<std::pair<int, int>>{{DarkGrey, 71}, {LightGrey, 1}}));
  ExpectWalls(y + 1, 4, 77);
  EXPECT_EQ(DotRuns(y + 1, 5, 76),
            (std::vector<std::pair<int, int>>{{DarkGrey, 1}, {LightGrey, 71}}));
  ExpectEdge(y + 2, 5, 77, UpperHalf, White);
}

TEST_P(FormPicturesTest, HelpContextBoxAndPromptLine) {
  ExpectText(8, 21, "HELP CONTEXT:", DarkGrey, LightGrey);
  ExpectEdge(22, 8, 72, LowerHalf, DarkGrey);
  ExpectWalls(23, 8, 73);
  for (int x = 9; x <= 72; ++x) {
    EXPECT_EQ(ScreenAt(x, 23).character, ' ') << "x " << x;
    EXPECT_EQ(Background(ScreenAt(x, 23)), Black) << "x " << x;
  }
  ExpectEdge(24, 9, 73, UpperHalf, White);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormPicturesTest, testing::ValuesIn(FormCases),
                         [](const testing::TestParamInfo<FormCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
