// Form entry: a form's picture, then one prompt and one typed line per field,
// the application file and a key prompt.
#include "forms/form_entry.h"

#include <span>
#include <string>

#include "effects/flash.h"
#include "effects/key_prompt.h"
#include "forms/answers.h"
#include "forms/application_file.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/display.h"
#include "screen/pictures.h"

namespace {

// One row of a form's field table: the prompt written on the prompt line
// (nullptr: the line is left as it is), where the answer is typed, and the
// member that receives it.
struct FormField {
  const char* prompt;
  uint8_t x, y;
  std::string FormAnswersRecord::*target;
};

using Answers = FormAnswersRecord;

// The inside of every form picture's HELP CONTEXT box.
constexpr uint8_t PromptX = 9;
constexpr uint8_t PromptY = 23;

// Trailing blanks belong to a prompt: they wipe what is left of a longer one
// before it. The 55 blanks before the first reason line clear the line.
constexpr char ReasonPrompt[] = "                                                       ";
static_assert(sizeof ReasonPrompt - 1 == 55);
constexpr char AliasPrompt[] = "THiS iS YoUR NAME WHEN YoU ARE BBSing";
constexpr char RealNamePrompt[] = "YoU MUST ENTER iN YoUR REAL NAME HERE";
constexpr char StreetPrompt[] = "WHAT iS YoUR STREET ADDRESS?         ";
constexpr char CityPrompt[] = "WHAT iS YoUR CiTY,STATE,AND ZiP CoDE?";
constexpr char GroupsPrompt[] = "TYPE iN ANY oTHER GRoUPS YoU ARE AFFiLiATED WiTH.";

constexpr FormField DistroFields[] = {
    {AliasPrompt, 15, 6, &Answers::alias},
    {RealNamePrompt, 15, 7, &Answers::realName},
    {"PLEASE TYPE iN YoUR HoME TELEPHoNE NUMBER So WE CAN CONTACT YoU", 15, 8,
     &Answers::homeDetail},
    {"WHAT iS THE NAME oF YoUR BBS AND THE SoFTWARE YoU RUN          ", 15, 9, &Answers::detail1},
    {"TYPE iN THE BBS'S TELEPHoNE NUMBER                   ", 15, 10, &Answers::detail2},
    {"WHAT iS THE NuP?                    ", 15, 11, &Answers::detail3},
    {"HoW MANY MEGS/GiGS Do YoU HAVE AVAiLiABLE To YoUR BBS?", 15, 12, &Answers::detail4},
    {"TYPE in ToTAL USERS THEN / THEN TYPE iN ToTAL LD USERS ", 15, 13, &Answers::detail5},
    {ReasonPrompt, 5, 18, &Answers::reason1},
    {nullptr, 5, 19, &Answers::reason2},
};

constexpr FormField CourierFields[] = {
    {AliasPrompt, 15, 6, &Answers::alias},
    {RealNamePrompt, 15, 7, &Answers::realName},
    {StreetPrompt, 15, 8, &Answers::homeDetail},
    {CityPrompt, 15, 9, &Answers::detail1},
    {"TYPE iN YoUR HoME PHoNE # iN CASE WE NEED YOU", 15, 10, &Answers::detail2},
    {GroupsPrompt, 15, 11, &Answers::detail3},
    {GroupsPrompt, 15, 12, &Answers::detail4},
    {ReasonPrompt, 5, 17, &Answers::reason1},
    {nullptr, 5, 18, &Answers::reason2},
};

constexpr FormField ArtistFields[] = {
    {AliasPrompt, 15, 7, &Answers::alias},
    {RealNamePrompt, 15, 8, &Answers::realName},
    {StreetPrompt, 15, 9, &Answers::homeDetail},
    {CityPrompt, 15, 10, &Answers::detail1},
    {"TYPE iN ANY PEoPLE WHo WiLL VoUCH FoR YoU.", 15, 11, &Answers::detail3},
    {"HoW MANY YEARS HAVE YoU BEEN AN ANSi ARTiST?", 15, 12, &Answers::detail4},
    {ReasonPrompt, 5, 17, &Answers::reason1},
    {nullptr, 5, 18, &Answers::reason2},
};

// What tells the three forms apart.
struct FormKindRecord {
  const CrunchedImage* picture;
  int destination;        // cell index of the picture's first row
  bool fileCreatedFirst;  // the file is created before the first prompt
  std::span<const FormField> fields;
};

const FormKindRecord FormKinds[3] = {
    {&DistroFormPicture, 160, false, DistroFields},
    {&CourierFormPicture, 160, true, CourierFields},
    {&ArtistFormPicture, 240, true, ArtistFields},
};

// The sequence all three forms run.
void FillForm(int16_t kind) {
  const FormKindRecord& form = FormKinds[kind - 1];
  if (form.fileCreatedFirst) CreateApplicationFile(kind);
  const std::string homeDetail = FormAnswers.homeDetail;
  FormAnswers = {};
  FormAnswers.homeDetail = homeDetail;
  SetTextColor(2);
  for (const FormField& field : form.fields) {
    if (field.prompt) {
      MoveCursor(PromptX, PromptY);
      WriteText(field.prompt);
    }
    MoveCursor(field.x, field.y);
    ReadLine(FormAnswers.*field.target);
  }
  MoveCursor(1, 1);
  FlashText(1, 1, "WRiTiNG YoUR APPLiCATioN...", 9, 3, 11);
  WriteApplicationFile(kind);
  KeyPrompt(1, 1, 8, 7, 15, "LiKE...SMASH A KEY");
}

void FillDistroForm() { FillForm(1); }
void FillCourierForm() { FillForm(2); }
void FillArtistForm() { FillForm(3); }

}  // namespace

void RunForm(int16_t kind) {
  CursorOn();
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  UncrunchImage(*FormKinds[kind - 1].picture, FormKinds[kind - 1].destination);
  if (kind == 1) FillDistroForm();
  if (kind == 2) FillCourierForm();
  if (kind == 3) FillArtistForm();
  CursorOff();
}
