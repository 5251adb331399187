// Start-up, the command line and the main menu's key table.
#include <gtest/gtest.h>

#include "app/menu.h"
#include "app/startup.h"
#include "app/state.h"
#include "screen/console.h"
#include "tests/application_files.h"
#include "tests/headless.h"
#include "tests/timeline.h"

namespace {

TEST(StartupTest, FirstArgumentIsTheFirstRunAboveCode32) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"   \t ", ""},
      {"/?", "/?"},
      {"  /? more args", "/?"},
      {"\x01\x1f/?\x7f\x02x", "/?\x7f"},
      {"\"quoted words\"", "\"quoted"},
      {"MiXeD", "MiXeD"},
  };
  for (const auto& [tail, argument] : cases) EXPECT_EQ(FirstArgument(tail), argument) << tail;
}

// Which path a first argument takes: the full-screen menu draws on the
// terminal; the switches end without it.
TEST(StartupTest, SwitchesAndTheInteractiveRun) {
  const std::string hidden = std::string(DedicationPrefix) + DedicationSuffixText;
  struct Case {
    std::vector<std::string> arguments;
    bool menu;
  } cases[] = {
      {{}, true},
      {{"   "}, true},
      {{"/?"}, false},
      {{"/?", "extra", "words"}, false},
      {{"/??"}, true},
      {{"/"}, true},
      {{"?"}, true},
      {{hidden}, false},
      {{"x", hidden}, true},
      {{hidden.substr(0, 7)}, true},
      {{hidden + "x"}, true},
      {{"/saffron"}, true},
  };
  for (const Case& c : cases) {
    HeadlessReset();
    HeadlessType("-kkkkkkkk");
    EXPECT_EQ(HeadlessRunProgram(c.arguments), 0) << testing::PrintToString(c.arguments);
    EXPECT_EQ(Console.fullScreen && ExitRequested, c.menu) << testing::PrintToString(c.arguments);
  }
}

TEST(StartupTest, TheHiddenSwitchIsBuiltFromPrefixAndSuffix) {
  EXPECT_EQ(std::string(DedicationPrefix).size(), 5u);
  EXPECT_EQ(std::string(DedicationSuffixText).size(), 3u);
  // Printable and without blanks, or the argument splitting would cut it.
  for (char character : std::string(DedicationPrefix) + DedicationSuffixText)
    EXPECT_TRUE(character > ' ' && character < 127) << int(character);
  HeadlessReset();
  HeadlessType("k");
  HeadlessRunProgram({"/?"});
  EXPECT_EQ(DedicationSuffix, DedicationSuffixText);
  EXPECT_FALSE(RunNormally);
}

// The menu's key table: keys typed, the item highlighted when the menu ends.
TEST(MainMenuTest, KeyTableMovesTheHighlightWithWrapAround) {
  struct Case {
    const char* name;
    std::string keys;
    int selection;
  } cases[] = {
      {"starts on item 1", "", 1},
      {"down", "\x1b[B", 2},
      {"down twice", "\x1b[B\x1b[B", 3},
      {"down wraps", "\x1b[B\x1b[B\x1b[B", 1},
      {"up wraps", "\x1b[A", 3},
      {"up from 3", "\x1b[A\x1b[A", 2},
      {"P and H", "PPH", 2},
      {"lower case does nothing", "hp", 1},
      {"other extended keys do nothing",
       "\x1b[C\x1b[D\x1bOQ\x1b"
       "b\x1b[5~",
       1},
      {"ctrl-c does nothing", "\x03", 1},
      {"SS3 arrows", "\x1bOB", 2},
  };
  for (const Case& c : cases) {
    HeadlessReset();
    TakeOverScreen();
    HeadlessType(c.keys + "-");
    RunMainMenu();
    EXPECT_EQ(MenuSelection, c.selection) << c.name;
    EXPECT_TRUE(ExitRequested);
  }
}

TEST(MainMenuTest, ExitCodesEndTheMenuAtOnce) {
  const char* exits[] = {"-", "\x1bx", "\x1bX"};
  for (const char* keys : exits) {
    HeadlessReset();
    TakeOverScreen();
    HeadlessType(std::string(keys) + "\x1b[B");
    RunMainMenu();
    EXPECT_EQ(MenuSelection, 1) << keys;
    EXPECT_EQ(ReadKey(), 0) << keys;  // the Down typed after it is still waiting
    EXPECT_EQ(ReadKey(), 80) << keys;
  }
}

TEST(MainMenuTest, ItemsAreDrawnInTheirColoursAtTheirPlaces) {
  HeadlessReset();
  TakeOverScreen();
  HeadlessType("\x1b[B-");
  RunMainMenu();
  struct Case {
    int item;
    TextAttribute marker, text;
  } cases[] = {{1, 0x74, 0x72}, {2, 0x7C, 0x7A}, {3, 0x74, 0x72}};
  for (const Case& c : cases) {
    const MenuItem& entry = MenuItems[c.item - 1];
    EXPECT_EQ(ScreenAt(entry.x, entry.y), (ScreenCell{175, c.marker}));
    EXPECT_EQ(ScreenAt(entry.x + 1, entry.y), (ScreenCell{' ', c.marker}));
    const std::string text = entry.text;
    EXPECT_EQ(ScreenText(entry.x + 2, entry.y, static_cast<int>(text.size())), text);
    for (size_t index = 0; index < text.size(); ++index)
      EXPECT_EQ(ScreenAt(entry.x + 2 + static_cast<int>(index), entry.y).attribute, c.text);
  }
  EXPECT_EQ(Console.attribute, 0x7A);  // the menu waits in the last highlight's colours
}

// The interactive run waits in the menu with the screen exactly as a redraw
// from text 7 on background 0 leaves it, and the cursor hidden.
TEST(StartupTest, TheInteractiveRunShowsTheMenuOnTheMainPicture) {
  HeadlessReset();
  HeadlessTypeAt(1000, "-k");
  EXPECT_EQ(HeadlessRunProgram({}), 0);
  const ScreenCells menu = ScratchScreen([] {
    SetTextColor(7);
    SetTextBackground(0);
    RedrawMainMenu();
  });
  EXPECT_EQ(CellsOf(FrameAt(999)), menu);
  EXPECT_FALSE(FrameAt(999).cursorVisible);
}

// The side screens' codes, as extended keys and as the plain characters with
// the same codes: each opens its screen, and the menu comes back with item 1
// highlighted although item 2 was.
TEST(MainMenuTest, EachSideScreenCodeOpensItsScreen) {
  const struct {
    const char* name;
    std::string_view key;
    std::string prompt;  // the text of the screen's key prompt
  } cases[] = {
      {"F1", Keys::F1, "HiT ME!"},
      {"';'", ";", "HiT ME!"},
      {"Alt-A", Keys::AltA, "LiKE...MAiM A KEY"},
      {"character 30", "\x1e", "LiKE...MAiM A KEY"},
      {"character 255", Keys::Hidden, "SEASoNS iN THE ABySS!"},
  };
  for (const auto& c : cases) {
    HeadlessReset();
    TakeOverScreen();
    HeadlessType(std::string(Keys::Down) + std::string(c.key) + "k-");
    RunMainMenu();
    const HeadlessFrame* shown = FirstFrameWhere([&](const HeadlessFrame& frame) {
      for (int y = 1; y <= ScreenRows; ++y)
        if (TextOf(frame, 1, y, ScreenColumns).find(c.prompt) != std::string::npos) return true;
      return false;
    });
    EXPECT_NE(shown, nullptr) << c.name;
    EXPECT_EQ(MenuSelection, 1) << c.name;
    EXPECT_EQ(ScreenAt(34, 16).attribute, 0x7C) << c.name;
    EXPECT_EQ(ScreenAt(34, 17).attribute, 0x74) << c.name;
  }
}

// Item 2 selected, Enter: the courier form runs, writes its file, and the
// menu comes back with item 1 highlighted.
using MainMenuFormTest = ApplicationFileDirectoryTest;
TEST_F(MainMenuFormTest, EnterRunsTheSelectedFormThenTheMenuIsRedrawn) {
  HeadlessReset();
  TakeOverScreen();
  std::string keys = std::string(Keys::Down) + std::string(Keys::Enter);
  for (int field = 0; field < 9; ++field) keys += "\r";  // the courier form's nine fields
  HeadlessType(keys + "k-");
  RunMainMenu();
  EXPECT_EQ(FileBytes("COURIER.APP"), ExpectedApplicationFile(2, {}));
  EXPECT_FALSE(FileBytes("DISTRO.APP"));
  EXPECT_EQ(MenuSelection, 1);
  EXPECT_EQ(ScreenAt(34, 16).attribute, 0x7C);
  EXPECT_EQ(ScreenAt(34, 17).attribute, 0x74);
}

TEST(MainMenuTest, RedrawSelectsItemOne) {
  HeadlessReset();
  TakeOverScreen();
  MenuSelection = 3;
  SetTextColor(7);
  SetTextBackground(0);
  RedrawMainMenu();
  EXPECT_EQ(MenuSelection, 1);
  EXPECT_EQ(ScreenAt(34, 16).attribute, 0x7C);
  EXPECT_EQ(ScreenAt(34, 18).attribute, 0x74);
}

}  // namespace

namespace {

// Input that ends with the last key a run needs is not an error: the closing
// prompt's key is the last byte, and the run still ends with exit code 0.
TEST(StartupTest, InputEndingRightAfterTheLastKeyEndsWithZero) {
  const std::pair<std::vector<std::string>, std::string> runs[] = {
      {{}, "-k"},
      {{std::string(DedicationPrefix) + DedicationSuffixText}, "k"},
  };
  for (const auto& [arguments, keys] : runs) {
    HeadlessReset();
    HeadlessType(keys);
    EXPECT_EQ(HeadlessRunProgram(arguments), 0) << keys;
    EXPECT_EQ(HeadlessStderr(), "") << keys;
  }
  HeadlessReset();
  HeadlessType("-");
  EXPECT_EQ(HeadlessRunProgram({}), 1);  // the closing prompt waits for a key that never comes
}

}  // namespace
