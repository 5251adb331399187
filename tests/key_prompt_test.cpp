// The key prompt on the virtual clock: its frame, the sweep and the lights,
// one keyboard look per cycle, the erase and what it leaves behind.
#include "effects/key_prompt.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/display.h"
#include "screen/keys.h"
#include "tests/headless.h"
#include "tests/timeline.h"

namespace {

constexpr uint8_t Square = 254;

// A key far in the future keeps the input open, so the checks of the keyboard
// after the prompt's key see nothing waiting instead of the input's end.
void KeepInputOpen() { HeadlessTypeAt(100000000, "z"); }

// The frame of `text` at (x, y) as it rests: (character, attribute) per cell.
std::vector<ScreenCell> RestingFrame(std::string_view text, TextAttribute base) {
  std::vector<ScreenCell> cells = {{Square, 0x08}, {Square, 0x03}, {Square, 0x0B}, {' ', 0x0B}};
  for (char character : text) cells.push_back({static_cast<uint8_t>(character), base});
  const std::vector<ScreenCell> right = {
      {' ', 0x0B}, {Square, 0x0B}, {Square, 0x03}, {Square, 0x08}};
  cells.insert(cells.end(), right.begin(), right.end());
  return cells;
}

std::vector<ScreenCell> RowCells(const HeadlessFrame& frame, int x, int y, size_t count) {
  std::vector<ScreenCell> cells;
  for (size_t index = 0; index < count; ++index)
    cells.push_back(CellOf(frame, x + static_cast<int>(index), y));
  return cells;
}

// Runs a prompt with a key waiting before it starts; returns how long it took.
uint32_t PromptWithKeyWaiting(std::string_view text, std::string_view key = "k") {
  HeadlessReset();
  TakeOverScreen();
  KeepInputOpen();
  HeadlessType(key);
  KeyPrompt(30, 23, 4, 12, 14, text);
  return HeadlessNow();
}

TEST(KeyPromptTest, FrameLayoutForShortAndLongTexts) {
  for (const std::string_view text : {"", "A", "AB", "ABC", "HiT ME!"}) {
    HeadlessReset();
    TakeOverScreen();
    KeepInputOpen();
    HeadlessType("k");
    KeyPrompt(16, 18, 8, 7, 15, text);
    // The first frame shows the prompt at rest, drawn from (16, 18).
    const HeadlessFrame& first = HeadlessTimeline().front();
    EXPECT_EQ(first.atMs, 0u);
    EXPECT_FALSE(first.cursorVisible) << text;
    EXPECT_EQ(RowCells(first, 16, 18, text.size() + 8), RestingFrame(text, 0x08)) << text;
    EXPECT_EQ(CellOf(first, 15, 18), (ScreenCell{' ', 0x07})) << text;
    EXPECT_EQ(CellOf(first, 24 + static_cast<int>(text.size()), 18), (ScreenCell{' ', 0x07}));
    // Frames: at rest, each highlight step and the rest after each sweep, the
    // erase. Below three characters nothing moves between the first and last.
    const size_t steps = text.size() >= 3 ? text.size() - 2 : 0;
    EXPECT_EQ(HeadlessTimeline().size(), steps ? 2 * steps + 4 : 2) << text;
  }
}

// One cycle is 2 x (n - 2) x 50 ms + 10 ms; a key waiting at the start ends
// the prompt after exactly one.
TEST(KeyPromptTest, KeyWaitingAtTheStartEndsItAfterOneCycle) {
  const std::pair<std::string_view, uint32_t> cases[] = {
      {"", 10},
      {"A", 10},
      {"AB", 10},
      {"ABC", 110},
      {"LiKE...SMASH A KEY", 1610},
      {"LiKE...MAiM A KEY", 1510},
      {"HiT ME!", 510},
      {"SEASoNS iN THE ABySS!", 1910},
      {"PRESS ANY KEY", 1110},
      {"Best wishes from QuillShade!", 2610},
  };
  for (const auto& [text, cycle] : cases) EXPECT_EQ(PromptWithKeyWaiting(text), cycle) << text;
}

// A lone Esc counts at the same look as any other key. Typed during the
// forward sweep it is read (and its escape wait over) by the look for Ctrl-C
// as the backward sweep starts; typed during the backward sweep, it is read
// at the cycle's end and only its escape wait follows the cycle.
TEST(KeyPromptTest, KeyboardIsLookedAtOncePerCycle) {
  struct Case {
    uint32_t typedAt;
    std::string_view key;
    uint32_t endsAt;
  };
  const Case cases[] = {{1, "k", 1610},
                        {800, "k", 1610},
                        {1609, "k", 1610},
                        {1610, "k", 1610},
                        {1611, "k", 3220},
                        {4000, "k", 4830},
                        {800, "\x1b", 1610},
                        {1200, "\x1b", 1610 + EscapeWaitMs},
                        {1609, "\x1b", 1610 + EscapeWaitMs},
                        {1611, "\x1b", 3220},
                        {800, Keys::Down, 1610}};
  for (const auto& [typedAt, key, endsAt] : cases) {
    HeadlessReset();
    TakeOverScreen();
    KeepInputOpen();
    HeadlessTypeAt(typedAt, key);
    KeyPrompt(1, 1, 8, 7, 15, "LiKE...SMASH A KEY");
    EXPECT_EQ(HeadlessNow(), endsAt) << typedAt << " " << key.size();
  }
}

// The highlight window over "ABCDE" (positions 1-3), frame by frame: the
// positions of the text cells in the edge, centre, edge colours.
TEST(KeyPromptTest, HighlightSweepsForwardAndBackAt50MsAStep) {
  HeadlessReset();
  TakeOverScreen();
  KeepInputOpen();
  HeadlessTypeAt(400, "k");
  KeyPrompt(10, 5, 4, 12, 14, "ABCDE");

  struct Shown {
    uint32_t atMs;
    TextAttribute text[5];
  };
  const std::vector<Shown> expected = {
      {0, {4, 4, 4, 4, 4}},      {0, {12, 14, 12, 4, 4}},   {50, {4, 12, 14, 12, 4}},
      {100, {4, 4, 12, 14, 12}}, {150, {4, 4, 4, 4, 4}},    {155, {4, 4, 12, 14, 12}},
      {205, {4, 12, 14, 12, 4}}, {255, {12, 14, 12, 4, 4}}, {305, {4, 4, 4, 4, 4}},
      {310, {12, 14, 12, 4, 4}}, {360, {4, 12, 14, 12, 4}},
  };
  const std::vector<HeadlessFrame>& timeline = HeadlessTimeline();
  ASSERT_GE(timeline.size(), expected.size());
  for (size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(timeline[index].atMs, expected[index].atMs) << index;
    for (int position = 0; position < 5; ++position)
      EXPECT_EQ(CellOf(timeline[index], 14 + position, 5),
                (ScreenCell{static_cast<uint8_t>('A' + position), expected[index].text[position]}))
          << index << " " << position;
  }
}

TEST(KeyPromptTest, LightsTakeTurnsAndEndWithNumLockOn) {
  HeadlessOptions options;
  options.keyboardStatus = 0x40 | 0x10;  // Caps and Scroll on at start
  HeadlessReset(options);
  TakeOverScreen();
  KeepInputOpen();
  HeadlessTypeAt(400, "k");
  KeyPrompt(10, 5, 4, 12, 14, "ABCDE");  // cycles of 310 ms
  // Scroll Lock, on from the start, is still lit when Num Lock first comes on.
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {
      {0, 0x70}, {150, 0x50}, {310, 0x60}, {460, 0x50}, {620, 0x60}};
  std::vector<std::pair<uint32_t, uint8_t>> seen;
  for (const HeadlessLights& change : HeadlessLightLog())
    seen.push_back({change.atMs, change.status});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(KeyboardStatus, 0x60);  // Num on, Scroll off, Caps untouched
}

TEST(KeyPromptTest, EraseLeavesColourZeroCharactersAndShowsTheCursor) {
  HeadlessReset();
  TakeOverScreen();
  KeepInputOpen();
  SetTextColor(13);
  HeadlessTypeAt(200, "k");
  KeyPrompt(30, 23, 4, 12, 12, "PRESS ANY KEY");
  std::vector<ScreenCell> erased = {{'[', 0}, {Square, 0}, {' ', 0}, {' ', 0}};
  for (char character : std::string_view("PRESS ANY KEY"))
    erased.push_back({static_cast<uint8_t>(character), 0});
  for (const uint8_t character : {uint8_t{' '}, uint8_t{' '}, Square, uint8_t{']'}})
    erased.push_back({character, 0});
  std::vector<ScreenCell> row;
  for (int x = 30; x < 30 + 21; ++x) row.push_back(ScreenAt(x, 23));
  EXPECT_EQ(row, erased);
  EXPECT_EQ(ScreenAt(29, 23), (ScreenCell{' ', 0x07}));
  EXPECT_EQ(ScreenAt(51, 23), (ScreenCell{' ', 0x07}));
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 24);
  EXPECT_EQ(Console.attribute, 0x07);
  EXPECT_TRUE(CursorShapeVisible(Console));
  // While it waited, the cursor was hidden in every frame.
  for (const HeadlessFrame& frame : HeadlessTimeline())
    EXPECT_EQ(frame.cursorVisible, frame.atMs == 1110) << frame.atMs;
  EXPECT_TRUE(HeadlessTimeline().back().cursorVisible);
}

TEST(KeyPromptTest, OnRow25TheEraseScrollsTheScreen) {
  HeadlessReset();
  TakeOverScreen();
  KeepInputOpen();
  MoveCursor(1, 1);
  WriteText("TOP");
  MoveCursor(1, 2);
  WriteText("NEXT");
  HeadlessType("k");
  KeyPrompt(24, 25, 4, 12, 14, "SEASoNS iN THE ABySS!");
  EXPECT_EQ(ScreenText(1, 1, 4), "NEXT");
  EXPECT_EQ(ScreenText(28, 24, 21), "SEASoNS iN THE ABySS!");
  EXPECT_EQ(ScreenAt(24, 24), (ScreenCell{'[', 0x00}));
  EXPECT_EQ(ScreenText(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(Console.cursorX, 1);
  EXPECT_EQ(Console.cursorY, 25);
}

TEST(KeyPromptTest, ExtendedKeyLeavesItsSecondCodeForTheNextReader) {
  const std::pair<std::string_view, uint8_t> keys[] = {
      {Keys::Down, 80}, {Keys::F1, 59}, {Keys::AltX, 45}, {Keys::AltA, 30}};
  for (const auto& [bytes, scanCode] : keys) {
    EXPECT_EQ(PromptWithKeyWaiting("HiT ME!", bytes), 510u);
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), scanCode);
  }
}

// A Ctrl-C waiting when a light is switched on ends the program with 255 and
// leaves the prompt on the screen; one that arrives during the backward sweep
// is the prompt's key.
TEST(KeyPromptTest, CtrlCBreaksOnlyWhenALightIsSwitchedOn) {
  struct Case {
    uint32_t typedAt;
    std::optional<int> exit;
    uint32_t endsAt;
  } cases[] = {
      {0, 255, 0},               // waiting at the start: the first NumLockOn
      {50, 255, 250},            // during the forward sweep: at ScrollLockOn
      {250, 255, 250},           // just as the forward sweep ends
      {251, std::nullopt, 510},  // during the backward sweep: taken as the key
      {510, std::nullopt, 510},  // at the look itself
      {511, 255, 760},           // after the look: in the next cycle's forward sweep
  };
  for (const Case& c : cases) {
    HeadlessReset();
    TakeOverScreen();
    KeepInputOpen();
    HeadlessTypeAt(c.typedAt, "\x03");
    const std::optional<int> exit = HeadlessCall([] { KeyPrompt(16, 18, 8, 7, 15, "HiT ME!"); });
    EXPECT_EQ(exit, c.exit) << c.typedAt;
    EXPECT_EQ(HeadlessNow(), c.endsAt) << c.typedAt;
    if (c.exit) {
      EXPECT_EQ(ScreenText(20, 18, 7), "HiT ME!");
      EXPECT_EQ(ScreenAt(16, 18), (ScreenCell{Square, 0x08}));
      EXPECT_FALSE(HeadlessTimeline().back().cursorVisible);
    } else {
      EXPECT_EQ(ScreenAt(16, 18), (ScreenCell{'[', 0x00}));
      EXPECT_TRUE(CursorShapeVisible(Console));
    }
  }
}

}  // namespace
