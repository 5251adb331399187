// Form entry over the headless platform: the picture, each prompt and field
// where it belongs and in its colour, the answers kept and emptied, when each
// form's file is created and written, and the failures that stop a form.
#include "forms/form_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "forms/answers.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/display.h"
#include "screen/pictures.h"
#include "tests/application_files.h"
#include "tests/headless.h"

namespace {

using FormEntryTest = ApplicationFileDirectoryTest;
using Answers = FormAnswersRecord;

constexpr TextAttribute GreenOnBlack = 0x02;

struct Field {
  std::optional<std::string> prompt;
  int x, y;
  std::string Answers::*target;
};

struct Form {
  const CrunchedImage* picture;
  int destination;
  bool fileFirst;
  std::vector<Field> fields;
};

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

const std::string Alias = "THiS iS YoUR NAME WHEN YoU ARE BBSing";
const std::string RealName = "YoU MUST ENTER iN YoUR REAL NAME HERE";
const std::string Street = "WHAT iS YoUR STREET ADDRESS?" + Blanks(9);
const std::string City = "WHAT iS YoUR CiTY,STATE,AND ZiP CoDE?";
const std::string Groups = "TYPE iN ANY oTHER GRoUPS YoU ARE AFFiLiATED WiTH.";

const Form Forms[4] = {
    {},
    {&DistroFormPicture,
     160,
     false,
     {{Alias, 15, 6, &Answers::alias},
      {RealName, 15, 7, &Answers::realName},
      {"PLEASE TYPE iN YoUR HoME TELEPHoNE NUMBER So WE CAN CONTACT YoU", 15, 8,
       &Answers::homeDetail},
      {"WHAT iS THE NAME oF YoUR BBS AND THE SoFTWARE YoU RUN" + Blanks(10), 15, 9,
       &Answers::detail1},
      {"TYPE iN THE BBS'S TELEPHoNE NUMBER" + Blanks(19), 15, 10, &Answers::detail2},
      {"WHAT iS THE NuP?" + Blanks(20), 15, 11, &Answers::detail3},
      {"HoW MANY MEGS/GiGS Do YoU HAVE AVAiLiABLE To YoUR BBS?", 15, 12, &Answers::detail4},
      {"TYPE in ToTAL USERS THEN / THEN TYPE iN ToTAL LD USERS ", 15, 13, &Answers::detail5},
      {Blanks(55), 5, 18, &Answers::reason1},
      {std::nullopt, 5, 19, &Answers::reason2}}},
    {&CourierFormPicture,
     160,
     true,
     {{Alias, 15, 6, &Answers::alias},
      {RealName, 15, 7, &Answers::realName},
      {Street, 15, 8, &Answers::homeDetail},
      {City, 15, 9, &Answers::detail1},
      {"TYPE iN YoUR HoME PHoNE # iN CASE WE NEED YOU", 15, 10, &Answers::detail2},
      {Groups, 15, 11, &Answers::detail3},
      {Groups, 15, 12, &Answers::detail4},
      {Blanks(55), 5, 17, &Answers::reason1},
      {std::nullopt, 5, 18, &Answers::reason2}}},
    {&ArtistFormPicture,
     240,
     true,
     {{Alias, 15, 7, &Answers::alias},
      {RealName, 15, 8, &Answers::realName},
      {Street, 15, 9, &Answers::homeDetail},
      {City, 15, 10, &Answers::detail1},
      {"TYPE iN ANY PEoPLE WHo WiLL VoUCH FoR YoU.", 15, 11, &Answers::detail3},
      {"HoW MANY YEARS HAVE YoU BEEN AN ANSi ARTiST?", 15, 12, &Answers::detail4},
      {Blanks(55), 5, 17, &Answers::reason1},
      {std::nullopt, 5, 18, &Answers::reason2}}},
};

// The screen that RunForm draws before its first prompt: cleared in 7 on 0,
// the picture at its destination.
std::vector<ScreenCell> PictureScreen(int kind) {
  HeadlessReset();
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  UncrunchImage(*Forms[kind].picture, Forms[kind].destination);
  return {Console.cells, Console.cells + ScreenCellCount};
}

ScreenCell Cell(const ScreenCell* cells, int x, int y) { return cells[(y - 1) * 80 + (x - 1)]; }

std::string Text(const ScreenCell* cells, int x, int y, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(Cell(cells, x + i, y).character);
  return text;
}

// The screen as it was shown just before virtual time `atMs`.
const HeadlessFrame& FrameBefore(uint32_t atMs) {
  const HeadlessFrame* found = nullptr;
  for (const HeadlessFrame& frame : HeadlessTimeline())
    if (frame.atMs < atMs) found = &frame;
  EXPECT_NE(found, nullptr) << atMs;
  return found ? *found : HeadlessTimeline().back();
}

// Runs form `kind` on the full screen, in the colours the menu leaves; the
// result is the exit code, if the program ended.
std::optional<int> RunFormOnScreen(int kind) {
  return HeadlessCall([kind] {
    TakeOverScreen();
    SetTextColor(10);
    SetTextBackground(7);
    RunForm(static_cast<int16_t>(kind));
  });
}

// Field i's answer, typed at 1000 * (i + 1) ms; the prompt's key at the end.
constexpr uint32_t KeyGapMs = 1000;
std::string AnswerFor(int kind, size_t field) {
  return "k" + std::to_string(kind) + " field " + std::to_string(field + 1) + " ";
}
Answers TypeAnswers(int kind, bool keyForThePrompt = true) {
  Answers typed;
  const std::vector<Field>& fields = Forms[kind].fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    typed.*fields[i].target = AnswerFor(kind, i);
    HeadlessTypeAt(static_cast<uint32_t>(KeyGapMs * (i + 1)), AnswerFor(kind, i) + "\r");
  }
  if (keyForThePrompt) {
    HeadlessTypeAt(static_cast<uint32_t>(KeyGapMs * (fields.size() + 5)), "k");
  }
  return typed;
}

TEST_F(FormEntryTest, EachPromptAndFieldIsWhereItsTableSaysInGreenOnBlack) {
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    const std::vector<ScreenCell> picture = PictureScreen(kind);
    HeadlessReset();
    const Answers typed = TypeAnswers(kind);
    EXPECT_EQ(RunFormOnScreen(kind), std::nullopt) << HeadlessStderr();

    const std::vector<Field>& fields = Forms[kind].fields;
    int promptCellsInGreen = 0;  // the longest prompt so far
    for (size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const uint32_t typedAt = static_cast<uint32_t>(KeyGapMs * (i + 1));
      // Waiting for field i: the prompt line shows its prompt, the cursor is
      // on the field, and nothing else of the picture has changed.
      const HeadlessFrame& waiting = FrameBefore(typedAt);
      const std::string prompt = fields[i].prompt.value_or("");
      promptCellsInGreen = std::max(promptCellsInGreen, static_cast<int>(prompt.size()));
      EXPECT_EQ(Text(waiting.cells, 9, 23, 64), prompt + Blanks(64 - int(prompt.size())));
      for (int x = 9; x <= 72; ++x) {
        const TextAttribute expected =
            x - 9 < promptCellsInGreen ? GreenOnBlack : Cell(picture.data(), x, 23).attribute;
        EXPECT_EQ(Cell(waiting.cells, x, 23).attribute, expected) << x;
      }
      EXPECT_EQ(waiting.cursorX, fields[i].x);
      EXPECT_EQ(waiting.cursorY, fields[i].y);
      EXPECT_TRUE(waiting.cursorVisible);
      if (i == 0) {
        for (int index = 0; index < ScreenCellCount; ++index) {
          if (index >= 22 * 80 + 8 && index < 22 * 80 + 8 + int(prompt.size())) continue;
          EXPECT_EQ(waiting.cells[index], picture[size_t(index)]) << index;
        }
      }
      // Typed: the answer stands on the field's dotted line in green on black.
      const HeadlessFrame& typedFrame = FrameBefore(typedAt + KeyGapMs);
      const std::string answer = AnswerFor(kind, i);
      EXPECT_EQ(Text(typedFrame.cells, fields[i].x, fields[i].y, int(answer.size())), answer);
      for (int x = 0; x < int(answer.size()); ++x)
        EXPECT_EQ(Cell(typedFrame.cells, fields[i].x + x, fields[i].y).attribute, GreenOnBlack);
    }
    EXPECT_EQ(FileBytes(ApplicationFileName(kind)), ExpectedApplicationFile(kind, typed));
    EXPECT_FALSE(CursorShapeVisible(Console));
  }
}

// After the last field: the notice flashes at (1, 1) in 9, 3, 11, 3, 9; the
// file is written; the key prompt shows "LiKE...SMASH A KEY" on row 1.
TEST_F(FormEntryTest, NoticeThenFileThenKeyPrompt) {
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    HeadlessReset();
    const Answers typed = TypeAnswers(kind, false);
    // No key for the prompt: the run stops there, input being at its end.
    EXPECT_EQ(RunFormOnScreen(kind), 1);
    EXPECT_EQ(FileBytes(ApplicationFileName(kind)), ExpectedApplicationFile(kind, typed));

    const std::string notice = "WRiTiNG YoUR APPLiCATioN...";
    const std::string promptText = "LiKE...SMASH A KEY";
    std::vector<int> noticeColours;
    bool promptShown = false;
    std::vector<const HeadlessFrame*> promptFrames;
    for (const HeadlessFrame& frame : HeadlessTimeline()) {
      const size_t promptAt = Text(frame.cells, 1, 1, 80).find(promptText);
      if (promptAt == 5 - 1) promptFrames.push_back(&frame);
      if (Text(frame.cells, 1, 1, int(notice.size())) == notice) {
        const int colour = Cell(frame.cells, 1, 1).attribute & 0x0F;
        EXPECT_EQ(Cell(frame.cells, 1, 1).attribute & 0x70, 0);
        if (noticeColours.empty() || noticeColours.back() != colour) {
          EXPECT_FALSE(promptShown);
          noticeColours.push_back(colour);
        }
      }
      if (Text(frame.cells, 1, 1, 80).find("LiKE...SMASH A KEY") != std::string::npos)
        promptShown = true;
    }
    EXPECT_EQ(noticeColours, (std::vector<int>{9, 3, 11, 3, 9}));
    EXPECT_TRUE(promptShown);
    // The prompt's colours: the text first all in the base colour 8, then the
    // highlight's first step over its first three characters in edge 7,
    // centre 15, edge 7.
    ASSERT_GE(promptFrames.size(), 2u);
    const auto colour = [](const HeadlessFrame* frame, int x) {
      return Cell(frame->cells, x, 1).attribute & 0x0F;
    };
    for (int x = 5; x < 5 + int(promptText.size()); ++x) EXPECT_EQ(colour(promptFrames[0], x), 8);
    EXPECT_EQ((std::vector<int>{colour(promptFrames[1], 5), colour(promptFrames[1], 6),
                                colour(promptFrames[1], 7), colour(promptFrames[1], 8)}),
              (std::vector<int>{7, 15, 7, 8}));
  }
}

// The courier and artist forms create their file first; the distro form
// makes none until the end. While a field waits (input ends there), the file
// is there and empty, and of the answers before the form only homeDetail is
// left (until its own field is typed).
TEST_F(FormEntryTest, AnswersAreEmptiedButHomeDetailAndTheFileWaitsEmpty) {
  const std::vector<std::string Answers::*> members = {
      &Answers::alias,   &Answers::realName, &Answers::detail1, &Answers::detail2,
      &Answers::detail3, &Answers::detail4,  &Answers::detail5, &Answers::homeDetail,
      &Answers::reason1, &Answers::reason2};
  for (int kind = 1; kind <= 3; ++kind) {
    for (size_t typedFields : {size_t(0), size_t(2), Forms[kind].fields.size() - 1}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ", fields typed " << typedFields);
      std::filesystem::remove(ApplicationFileName(kind));
      HeadlessReset();
      for (std::string Answers::*member : members) FormAnswers.*member = "old";
      Answers expected;
      expected.homeDetail = "old";
      for (size_t i = 0; i < typedFields; ++i) {
        HeadlessType(AnswerFor(kind, i) + "\r");
        expected.*Forms[kind].fields[i].target = AnswerFor(kind, i);
      }
      const Field& waiting = Forms[kind].fields[typedFields];
      expected.*waiting.target = "";  // ReadLine empties its line first
      EXPECT_EQ(RunFormOnScreen(kind), 1);
      for (std::string Answers::*member : members) EXPECT_EQ(FormAnswers.*member, expected.*member);
      // The last frame has the line end before the input-end message.
      const HeadlessFrame& frame = HeadlessTimeline()[HeadlessTimeline().size() - 2];
      EXPECT_EQ(frame.cursorX, waiting.x);
      EXPECT_EQ(frame.cursorY, waiting.y);
      EXPECT_EQ(Text(frame.cells, 9, 23, 64),
                waiting.prompt.value_or("") + Blanks(64 - int(waiting.prompt.value_or("").size())));
      if (Forms[kind].fileFirst) {
        EXPECT_EQ(FileBytes(ApplicationFileName(kind)), "");
      } else {
        EXPECT_FALSE(FileBytes(ApplicationFileName(kind)));
      }
      close(ApplicationFile.descriptor);
      ApplicationFile = {};
    }
  }
}

// Each completion replaces the form's own file whole; the other files stay.
TEST_F(FormEntryTest, CompletingAFormAgainReplacesOnlyItsFile) {
  const std::string others[4] = {"", "distro from before\r\n", "courier from before\r\n",
                                 "artist from before\r\n"};
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    for (int other = 1; other <= 3; ++other)
      std::ofstream(ApplicationFileName(other), std::ios::binary) << others[other];
    HeadlessReset();
    const size_t fieldCount = Forms[kind].fields.size();
    const std::string longer(100, 'L');
    for (size_t i = 0; i < fieldCount; ++i) HeadlessType(longer + "\r");
    HeadlessType("k");
    Answers second;
    for (size_t i = 0; i < fieldCount; ++i) {
      HeadlessType("2nd " + std::to_string(i) + "\r");
      second.*Forms[kind].fields[i].target = "2nd " + std::to_string(i);
    }
    HeadlessType("k");
    EXPECT_EQ(HeadlessCall([kind] {
                TakeOverScreen();
                RunForm(static_cast<int16_t>(kind));
                RunForm(static_cast<int16_t>(kind));
              }),
              std::nullopt);
    EXPECT_EQ(FileBytes(ApplicationFileName(kind)), ExpectedApplicationFile(kind, second));
    for (int other = 1; other <= 3; ++other)
      if (other != kind) {
        EXPECT_EQ(FileBytes(ApplicationFileName(other)), others[other]) << other;
      }
  }
}

// A 126-character answer on the lowest field runs over the frame onto the
// next row; nothing scrolls, and the file holds the whole answer.
TEST_F(FormEntryTest, ALongAnswerWrapsOverThePictureWithoutScrolling) {
  const std::vector<ScreenCell> picture = PictureScreen(1);
  HeadlessReset();
  std::string longest;
  for (int i = 0; i < 126; ++i) longest += static_cast<char>('A' + i % 26);
  Answers typed;
  typed.alias = longest;
  typed.reason2 = longest;
  HeadlessType(longest + "\r");
  for (int i = 0; i < 8; ++i) HeadlessType("\r");
  HeadlessTypeAt(5000, longest + "\r");
  HeadlessTypeAt(20000, "k");
  EXPECT_EQ(RunFormOnScreen(1), std::nullopt);

  const HeadlessFrame& typedFrame = FrameBefore(5001);
  EXPECT_EQ(Text(typedFrame.cells, 5, 19, 76), longest.substr(0, 76));
  EXPECT_EQ(Text(typedFrame.cells, 1, 20, 50), longest.substr(76));
  EXPECT_EQ(Cell(typedFrame.cells, 51, 20), Cell(picture.data(), 51, 20));
  // The alias ran onto row 7 and was typed over by the real name's field.
  EXPECT_EQ(Text(typedFrame.cells, 1, 7, 14), longest.substr(66, 14));
  for (int y = 1; y <= 25; ++y) {
    // Row 1 holds the notice that follows at once.
    if (y == 1 || y == 6 || y == 7 || y == 19 || y == 20 || y == 23) continue;
    for (int x = 1; x <= 80; ++x)
      EXPECT_EQ(Cell(typedFrame.cells, x, y), Cell(picture.data(), x, y)) << x << "," << y;
  }
  EXPECT_EQ(FileBytes("DISTRO.APP"), ExpectedApplicationFile(1, typed));
}

// A file that cannot be made stops the courier and artist forms before the
// first prompt, and the distro form only after its last field; a full disk
// stops the writing. The report is written on the screen.
TEST_F(FormEntryTest, AFileThatCannotBeWrittenStopsTheForm) {
  const struct {
    int kind;
    bool asDevFull;
    int code;
    std::string report;
    bool answersRead;
  } cases[] = {
      {1, false, 5, "Runtime error 005 at 0001:0000.", true},
      {2, false, 5, "Runtime error 005 at 0001:0000.", false},
      {3, false, 5, "Runtime error 005 at 0001:0000.", false},
      {1, true, 101, "Runtime error 101 at 0002:0001.", true},
      {2, true, 101, "Runtime error 101 at 0002:0001.", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.report);
    const std::string name = ApplicationFileName(c.kind);
    std::filesystem::remove_all(name);
    if (c.asDevFull) {
      ASSERT_EQ(symlink("/dev/full", name.c_str()), 0);
    } else {
      ASSERT_EQ(mkdir(name.c_str(), 0777), 0);  // refused even to root: EISDIR
    }
    HeadlessReset();
    FormAnswers.alias = "before";
    const Answers typed = TypeAnswers(c.kind);
    EXPECT_EQ(RunFormOnScreen(c.kind), c.code);
    EXPECT_EQ(FormAnswers.alias, c.answersRead ? typed.alias : "before");
    EXPECT_EQ(FormAnswers.reason2, c.answersRead ? typed.reason2 : "");

    const HeadlessFrame& last = HeadlessTimeline().back();
    bool reported = false;
    for (int y = 1; y <= 25; ++y) reported |= Text(last.cells, 1, y, 31) == c.report;
    EXPECT_TRUE(reported);
    EXPECT_NE(HeadlessStderr().find(name), std::string::npos) << HeadlessStderr();
    bool prompted = false, noticed = false;
    for (const HeadlessFrame& frame : HeadlessTimeline()) {
      prompted |= Text(frame.cells, 9, 23, 37) == Alias;
      noticed |= Text(frame.cells, 1, 1, 27) == "WRiTiNG YoUR APPLiCATioN...";
      EXPECT_EQ(Text(frame.cells, 1, 1, 80).find("LiKE"), std::string::npos);
    }
    EXPECT_EQ(prompted, c.answersRead);
    EXPECT_EQ(noticed, c.answersRead);
    if (ApplicationFile.descriptor >= 0) close(ApplicationFile.descriptor);
    ApplicationFile = {};
  }
}

}  // namespace
