// The "/?" version text, written inline where the cursor stands, and the
// dedication screen of the hidden switch.
#include "app/version.h"

#include "effects/flash.h"
#include "effects/key_prompt.h"
#include "screen/console.h"

namespace {

struct Dedication {
  uint8_t first, second, third;
  const char* text;
};

// Rows 4 to 9; each name ends at column 10 and its dash stands at column 12.
const Dedication Dedications[6] = {
    {11, 3, 9, "   J. Voss - Well, without you, this wouldn't ever have been!"},
    {11, 3, 9, "  Red Fern - My coolest beta tester for DuSKMoRE BBS!"},
    {11, 3, 9, "   Saffron - This guy is THE master programmer!"},
    {11, 3, 9, "  GreyMoth - Dude...lay off the caffeine!"},
    {11, 3, 9, " Dan Mercy - MiRAGEoN rox!"},
    {11, 3, 9, " Al Forsby - Falconet is cool, too!"},
};
const Dedication ClosingDedication = {8, 7, 15, "      GoD! - You [are the] ROCK!"};
constexpr uint16_t TypingPause = 10;

void TypeDedication(uint8_t row, const Dedication& line) {
  TypeInLine(row, line.first, line.second, line.third, TypingPause, line.text);
}

}  // namespace

void ShowVersionText() {
  SetTextColor(3);
  WriteLineEnd();
  WriteText("ZYMBRAL Application Generator v ");
  WriteText(VersionNumber);
  WriteLineEnd();
  WriteText("Copyright (C) 1996 ZYMBRAL");
  WriteLineEnd();
  WriteText(CreditLine);
  WriteLineEnd();
}

void ShowDedication() {
  TakeOverScreen();
  SetTextColor(14);
  ClearScreen();
  WriteLineEnd();
  WriteText("                 Well, you found the secret.");
  WriteLineEnd();
  SetTextColor(11);
  WriteText("                THiS PRoGRAM iS DEDiCATED To");
  WriteLineEnd();
  for (uint8_t index = 0; index < 6; ++index)
    TypeDedication(static_cast<uint8_t>(4 + index), Dedications[index]);
  WriteLineEnd();
  TypeDedication(10, ClosingDedication);
  WriteLineEnd();
  WriteLineEnd();
  SetTextColor(3);
  WriteText("Go ahead...give yourself a pat on the back...that secret was sooo well hidden");
  WriteLineEnd();
  WriteText("that you must be another Brainbox.... (or you could be Saffron!)");
  WriteLineEnd();
  WriteLineEnd();
  KeyPrompt(25, 24, 8, 7, 15, "Best wishes from QuillShade!");
}
