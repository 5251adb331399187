// Display detection, the cursor's shapes, the lock lights and the break check.
#include "screen/display.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "screen/console.h"
#include "tests/headless.h"

namespace {

TEST(DisplayTest, CursorShapeFollowsTheDisplay) {
  struct Case {
    uint8_t videoMode;
    uint16_t segment;
    uint8_t start, end;
  } cases[] = {{7, 0xB000, 12, 13}, {3, 0xB800, 6, 7}, {0x13, 0xB800, 6, 7}, {0, 0xB800, 6, 7}};
  for (const Case& c : cases) {
    HeadlessOptions options;
    options.videoMode = c.videoMode;
    HeadlessReset(options);
    EXPECT_EQ(DisplayAdapter.textSegment, c.segment);
    CursorOff();
    EXPECT_FALSE(CursorShapeVisible(Console));
    CursorOn();
    CursorOn();
    EXPECT_EQ(Console.cursorStart, c.start);
    EXPECT_EQ(Console.cursorEnd, c.end);
    EXPECT_TRUE(CursorShapeVisible(Console));
    CursorOff();
    CursorOff();
    EXPECT_EQ(Console.cursorStart, 14);
    EXPECT_EQ(Console.cursorEnd, 0);
  }
}

TEST(DisplayTest, TheTerminalCursorFollowsTheShape) {
  HeadlessReset();
  TakeOverScreen();
  CursorOff();
  DelayMs(1);
  EXPECT_FALSE(HeadlessTimeline().back().cursorVisible);
  EXPECT_NE(HeadlessTerminalBytes().rfind("\x1b[?25l"), std::string::npos);
  CursorOn();
  DelayMs(1);
  EXPECT_TRUE(HeadlessTimeline().back().cursorVisible);
  EXPECT_EQ(HeadlessTerminalBytes().substr(HeadlessTerminalBytes().size() - 6), "\x1b[?25h");
}

TEST(DisplayTest, LightsFollowOnlyTheSwitchingOnOperations) {
  HeadlessOptions options;
  options.keyboardStatus = 0x40 | 0x10;  // Caps and Scroll on at start
  HeadlessReset(options);
  HeadlessTypeAt(1000000, "k");  // keeps input open
  NumLockOn();                   // Num on, shown
  NumLockOff();                  // off, light stays
  DelayMs(5);
  ScrollLockOff();
  ScrollLockOn();  // shown: Num off, Scroll on
  ScrollLockOff();
  NumLockOn();
  const std::vector<HeadlessLights> expected = {{0, 0x70}, {5, 0x50}, {5, 0x60}};
  ASSERT_EQ(HeadlessLightLog().size(), expected.size());
  for (size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(HeadlessLightLog()[index].atMs, expected[index].atMs) << index;
    EXPECT_EQ(HeadlessLightLog()[index].status, expected[index].status) << index;
  }
  EXPECT_EQ(KeyboardStatus, 0x60);  // Caps never changed
}

// The break check sees the keyboard buffer: a scan code that ReadKey holds
// back after an extended key's 0 is no longer in it (NUL, Ctrl-Space, is the
// extended key with scan code 3).
TEST(DisplayTest, CtrlCFirstInTheQueueBreaksOnlyInTheSwitchingOnOperations) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    void (*operation)();
    std::string_view typed;
    int readFirst;  // codes read with ReadKey before the operation
    std::optional<int> exitCode;
    size_t keysLeft;
  } cases[] = {
      {"num on", NumLockOn, "\003a"sv, 0, 255, 1},
      {"scroll on", ScrollLockOn, "\x03"sv, 0, 255, 0},
      {"num off", NumLockOff, "\x03"sv, 0, std::nullopt, 1},
      {"scroll off", ScrollLockOff, "\x03"sv, 0, std::nullopt, 1},
      {"not first", NumLockOn, "a\x03"sv, 0, std::nullopt, 2},
      {"extended key first", ScrollLockOn, "\x1b[B\x03"sv, 0, std::nullopt, 3},
      {"scan code 3 held back", NumLockOn, "\0"sv, 1, std::nullopt, 1},
      {"Ctrl-C after a held-back scan code", NumLockOn, "\0\x03"sv, 1, 255, 1},
      {"Ctrl-C after the held-back Down", ScrollLockOn, "\x1b[B\x03"sv, 1, 255, 1},
      {"scan code read, Ctrl-C next", NumLockOn, "\x1b[B\x03"sv, 2, 255, 0},
  };
  for (const Case& c : cases) {
    HeadlessReset();
    HeadlessType(c.typed);
    HeadlessTypeAt(1000000, "k");
    KeyPressed();
    for (int read = 0; read < c.readFirst; ++read) ReadKey();
    EXPECT_EQ(HeadlessCall(c.operation), c.exitCode) << c.name;
    EXPECT_EQ(Console.keys.size(), c.keysLeft) << c.name;
    EXPECT_EQ(HeadlessStdout() + HeadlessStderr(), "") << c.name;  // a break says nothing
  }
}

}  // namespace
