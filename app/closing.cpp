// The closing sequence: the group logo rises from the bottom edge, a random
// slogan flares up below it, the version and credit lines follow, and a last
// prompt waits for a key.
#include "app/closing.h"

#include "app/state.h"
#include "app/version.h"
#include "effects/flash.h"
#include "effects/key_prompt.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/display.h"
#include "screen/pictures.h"
#include "screen/platform.h"

namespace {

struct Slogan {
  uint8_t x, y;
  const char* text;
  uint8_t first, second, third;
};

// Indexed by the random value. Values 3 and 0 share a text and differ only in
// their colours.
const Slogan Slogans[5] = {
    {29, 19, "JAMMiN iNTo FiRST!", 8, 7, 15},
    {25, 19, "RoCKS DA HoUSE ... AGAiN!", 8, 7, 15},
    {30, 19, "oN YoUR HoRiZoN!", 8, 4, 12},
    {29, 19, "JAMMiN iNTo FiRST!", 1, 9, 3},
    {23, 19, "ANoTHER KiCKiN' ZYMBRAL PRoDUCTioN!", 8, 7, 15},
};

}  // namespace

int SloganValue(uint32_t seed) {
  // A bijective 32-bit mix of the seed, so neighbouring hundredths give
  // unrelated values, then scaled to 0-4 by its high bits.
  uint32_t state = seed;
  state ^= state >> 16;
  state *= 0x7FEB352Du;
  state ^= state >> 15;
  state *= 0x846CA68Bu;
  state ^= state >> 16;
  return static_cast<int>((static_cast<uint64_t>(state) * 5) >> 32);
}

void ShowSloganAndVersion() {
  const Slogan& slogan = Slogans[SloganValue(PlatformTimeOfDayHundredths())];
  FlashText(slogan.x, slogan.y, slogan.text, slogan.first, slogan.second, slogan.third);
  // The flash leaves the cursor at column 1 of the row below the slogan.
  SetTextColor(9);
  WriteText("ZYMBRAL Application Generator v. ");
  SetTextColor(3);
  WriteText(VersionNumber);
  WriteLineEnd();
  SetTextColor(3);
  WriteText(CreditLine);
  WriteLineEnd();
}

void ClosingSequence() {
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  // The logo's top row rises from row 25 to row 10, one row per frame;
  // ClosingRow is left on the last frame's row, 10, which a slow terminal
  // never misses.
  for (ClosingRow = 25;; --ClosingRow) {
    ClearScreen();
    if (ClosingRow == 10) DeliverNextFrame();
    UncrunchImage(ClosingPicture, ScreenColumns * (ClosingRow - 1));
    DelayMs(75);
    if (ClosingRow == 10) break;
  }
  ShowSloganAndVersion();
  KeyPrompt(30, 23, 4, 12, 12, "PRESS ANY KEY");
  CursorOn();
}
