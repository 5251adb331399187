// The help box, the about screen and the hidden screen: the drop-in frames on
// the virtual clock, the prompts, what is left when each hands back to the
// menu, and the second codes of extended keys that reach the menu.
#include "app/side_screens.h"

#include <gtest/gtest.h>

#include "app/menu.h"
#include "app/state.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/display.h"
#include "screen/pictures.h"
#include "tests/headless.h"
#include "tests/timeline.h"

namespace {

constexpr uint8_t Square = 254;
constexpr uint32_t AboutDropMs = 23 * 50, AboutCycleMs = 1510;
constexpr uint32_t HiddenDropMs = 17 * 10, HiddenCycleMs = 1910;
constexpr uint32_t HelpCycleMs = 510;

void KeepInputOpen() { HeadlessTypeAt(100000000, "z"); }

// The menu screen as the redraw leaves it, from text 7 on background 0.
ScreenCells MenuScreen() {
  const int16_t selection = MenuSelection;
  const ScreenCells cells = ScratchScreen([] {
    SetTextColor(7);
    SetTextBackground(0);
    RedrawMainMenu();
  });
  MenuSelection = selection;
  return cells;
}

// The attributes of the first four text cells from (x, y) while the prompt's
// highlight takes its first step: edge, centre, edge, then the base colour.
std::vector<TextAttribute> FirstSweep(uint32_t promptAt, int x, int y) {
  std::vector<TextAttribute> attributes;
  for (int index = 0; index < 4; ++index)
    attributes.push_back(CellOf(FrameAt(promptAt), x + index, y).attribute);
  return attributes;
}

// The full screen taken over and the menu showing, as when its loop waits.
void StartAtTheMenu() {
  HeadlessReset();
  TakeOverScreen();
  KeepInputOpen();
  CursorOff();
  SetTextColor(7);
  SetTextBackground(0);
  RedrawMainMenu();
}

// Every side screen hands back the freshly drawn menu, item 1 highlighted,
// the cursor hidden, Num Lock on and Scroll Lock off.
void ExpectBackAtTheMenu(const char* screen) {
  EXPECT_EQ(CellsOfConsole(), MenuScreen()) << screen;
  EXPECT_EQ(MenuSelection, 1) << screen;
  EXPECT_FALSE(CursorShapeVisible(Console)) << screen;
  EXPECT_FALSE(HeadlessTimeline().back().cursorVisible) << screen;
  EXPECT_EQ(KeyboardStatus & (NumLockBit | ScrollLockBit), NumLockBit) << screen;
}

TEST(AboutScreenTest, PictureDropsInOneRowPerFrameThenThePromptWaits) {
  StartAtTheMenu();
  MenuSelection = 3;
  HeadlessType("k");  // typed before the drop-in: the prompt ends after one cycle
  ShowAboutScreen();
  EXPECT_EQ(HeadlessNow(), AboutDropMs + AboutCycleMs);
  ASSERT_GT(AboutPicture.length, 0u);

  // Frame c = -20 .. 2 stands from 50 x (c + 20) ms, the picture's top row on
  // screen row c.
  for (int c = -20; c <= 2; ++c) {
    const uint32_t shownAt = static_cast<uint32_t>(50 * (c + 20));
    const ScreenCells expected = PictureFrame(AboutPicture, 80 * (c - 1), 0x07);
    EXPECT_EQ(CellsOf(FrameAt(shownAt + 49)), expected) << "frame " << c;
    EXPECT_EQ(FrameAt(shownAt + 49).atMs, shownAt) << "frame " << c;
  }
  const auto row1 = [](int c) { return CellsOf(FrameAt(static_cast<uint32_t>(50 * (c + 20)))); };
  EXPECT_TRUE(RowBlank(row1(-20), 1));
  EXPECT_EQ(row1(-19)[0].character, 192);  // the box's bottom edge
  EXPECT_EQ(row1(-19)[79].character, 217);
  EXPECT_EQ(row1(-8)[0].character, 179);
  EXPECT_EQ(row1(-7)[0].character, 218);  // its top edge
  EXPECT_NE(row1(-6)[0].character, 218);  // then the logo's feet
  EXPECT_TRUE(RowBlank(row1(2), 1));
  EXPECT_FALSE(RowBlank(row1(2), 2));
  EXPECT_EQ(row1(2)[21 * 80].character, 192);  // the box ends on row 22
  size_t dropFrames = 0;
  for (const HeadlessFrame& frame : HeadlessTimeline())
    dropFrames += frame.atMs < AboutDropMs && !frame.cursorVisible;
  EXPECT_EQ(dropFrames, 1u + 23u);  // the menu, then one frame per row

  // The prompt on row 23, below the box, over the last frame.
  const HeadlessFrame& prompt = *FirstFrameWhere(
      [](const HeadlessFrame& frame) { return CellOf(frame, 30, 23).character == Square; });
  EXPECT_EQ(prompt.atMs, AboutDropMs);
  EXPECT_EQ(CellOf(prompt, 30, 23), (ScreenCell{Square, 0x08}));
  EXPECT_EQ(TextOf(prompt, 34, 23, 17), "LiKE...MAiM A KEY");
  EXPECT_EQ(CellOf(prompt, 54, 23), (ScreenCell{Square, 0x08}));
  EXPECT_EQ(CellOf(prompt, 34, 23).attribute, 0x08);
  EXPECT_EQ(FirstSweep(prompt.atMs, 34, 23), (std::vector<TextAttribute>{0x07, 0x0F, 0x07, 0x08}));
  ExpectBackAtTheMenu("about");
}

TEST(HiddenScreenTest, PictureDropsInAt10MsAFrameAndThePromptScrolls) {
  StartAtTheMenu();  // the menu leaves text colour 10: the hidden screen clears in it
  HeadlessType("k");
  ShowHiddenScreen();
  EXPECT_EQ(HeadlessNow(), HiddenDropMs + HiddenCycleMs);
  ASSERT_GT(HiddenPicture.length, 0u);

  // Frame c = -15 .. 1 stands from 10 x (c + 15) ms, the picture's top row on
  // screen row c + 1 and its left edge on column 2.
  for (int c = -15; c <= 1; ++c) {
    const uint32_t shownAt = static_cast<uint32_t>(10 * (c + 15));
    const ScreenCells expected = PictureFrame(HiddenPicture, 80 * c + 1, 0x0A);
    EXPECT_EQ(CellsOf(FrameAt(shownAt + 9)), expected) << "frame " << c;
    EXPECT_EQ(FrameAt(shownAt + 9).atMs, shownAt) << "frame " << c;
  }
  const ScreenCells last = PictureFrame(HiddenPicture, 80 * 1 + 1, 0x0A);
  const std::string rocks = "R O C K S   D A   H O U S E !";
  EXPECT_EQ(TextOf(FrameAt(0), 24, 1, 29), rocks);  // the text line comes first
  EXPECT_TRUE(RowBlank(CellsOf(FrameAt(0)), 2));
  EXPECT_TRUE(RowBlank(CellsOf(FrameAt(10)), 1));
  EXPECT_FALSE(RowBlank(CellsOf(FrameAt(20)), 1));  // the logo's bottom, two frames later
  EXPECT_EQ(TextOf(FrameAt(HiddenDropMs - 10), 24, 17, 29), rocks);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(RowBlank(last, y), !(y >= 5 && y <= 15) && y != 17) << y;

  // The prompt on the bottom row over the last frame; its erase scrolls the
  // screen up one row before the menu comes back.
  const HeadlessFrame& prompt = *FirstFrameWhere(
      [](const HeadlessFrame& frame) { return CellOf(frame, 24, 25).character == Square; });
  EXPECT_EQ(prompt.atMs, HiddenDropMs);
  EXPECT_EQ(CellOf(prompt, 24, 25), (ScreenCell{Square, 0x08}));
  EXPECT_EQ(TextOf(prompt, 28, 25, 21), "SEASoNS iN THE ABySS!");
  EXPECT_EQ(CellOf(prompt, 28, 25).attribute, 0x04);
  EXPECT_EQ(FirstSweep(prompt.atMs, 28, 25), (std::vector<TextAttribute>{0x0C, 0x0E, 0x0C, 0x04}));
  const HeadlessFrame* erased = nullptr;
  for (const HeadlessFrame& frame : HeadlessTimeline())
    if (frame.cursorVisible) erased = &frame;
  ASSERT_NE(erased, nullptr);
  EXPECT_EQ(erased->atMs, HiddenDropMs + HiddenCycleMs);
  EXPECT_EQ(erased->cursorY, 25);
  for (int y = 1; y <= 23; ++y)
    for (int x = 1; x <= 80; ++x)
      ASSERT_EQ(CellOf(*erased, x, y), last[y * 80 + (x - 1)]) << x << " " << y;
  EXPECT_EQ(CellOf(*erased, 24, 24), (ScreenCell{'[', 0x00}));
  EXPECT_EQ(TextOf(*erased, 28, 24, 21), "SEASoNS iN THE ABySS!");
  EXPECT_TRUE(RowBlank(CellsOf(*erased), 25));
  ExpectBackAtTheMenu("hidden");
}

TEST(HelpScreenTest, BoxIsDrawnOverTheMenuAndThePromptSitsOnItsEdgeOnBlack) {
  StartAtTheMenu();
  MenuSelection = 2;
  const ScreenCells expected = ScratchScreen([] { UncrunchImage(HelpPicture, 974); });
  HeadlessType("k");
  ShowHelpScreen();
  EXPECT_EQ(HeadlessNow(), HelpCycleMs);

  const HeadlessFrame& prompt = *FirstFrameWhere(
      [](const HeadlessFrame& frame) { return CellOf(frame, 16, 18).character == Square; });
  EXPECT_EQ(prompt.atMs, 0u);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (y == 18 && x >= 16 && x <= 30) continue;  // the prompt's frame
      ASSERT_EQ(CellOf(prompt, x, y), expected[(y - 1) * 80 + (x - 1)]) << x << " " << y;
    }
  }
  // The frame's cells are on black, not on the menu's light grey.
  EXPECT_EQ(CellOf(prompt, 16, 18), (ScreenCell{Square, 0x08}));
  EXPECT_EQ(CellOf(prompt, 19, 18), (ScreenCell{' ', 0x0B}));
  EXPECT_EQ(TextOf(prompt, 20, 18, 7), "HiT ME!");
  EXPECT_EQ(CellOf(prompt, 20, 18).attribute, 0x08);
  EXPECT_EQ(CellOf(prompt, 30, 18), (ScreenCell{Square, 0x08}));
  EXPECT_EQ(FirstSweep(prompt.atMs, 20, 18), (std::vector<TextAttribute>{0x07, 0x0F, 0x07, 0x08}));
  ExpectBackAtTheMenu("help");
}

// The menu's loop with keys typed at once: the prompt takes the first code of
// an extended key, the menu acts on its second.
TEST(SideScreenKeysTest, SecondCodeOfThePromptsKeyActsInTheMenu) {
  struct Case {
    const char* name;
    std::string keys;
    uint32_t endsAt;
    int selection;
  } cases[] = {
      {"Down at the about prompt", std::string(Keys::AltA) + std::string(Keys::Down) + "-",
       AboutDropMs + AboutCycleMs, 2},
      {"F1 at the help prompt", std::string(Keys::F1) + std::string(Keys::F1) + "k-",
       2 * HelpCycleMs, 1},
      {"Alt-X at the help prompt", std::string(Keys::F1) + std::string(Keys::AltX), HelpCycleMs, 1},
      {"Alt-X at the about prompt", std::string(Keys::AltA) + std::string(Keys::AltX),
       AboutDropMs + AboutCycleMs, 1},
      {"Alt-X at the hidden prompt", std::string(Keys::Hidden) + std::string(Keys::AltX),
       HiddenDropMs + HiddenCycleMs, 1},
  };
  for (const Case& c : cases) {
    StartAtTheMenu();
    HeadlessType(c.keys);
    const std::optional<int> exit = HeadlessCall([] { RunMainMenu(); });
    EXPECT_FALSE(exit.has_value()) << c.name;
    EXPECT_TRUE(ExitRequested) << c.name;
    EXPECT_EQ(HeadlessNow(), c.endsAt) << c.name;
    EXPECT_EQ(MenuSelection, c.selection) << c.name;
    EXPECT_FALSE(KeyPressed()) << c.name;
    EXPECT_FALSE(CursorShapeVisible(Console)) << c.name;
  }
}

}  // namespace
