// The three side screens of the main menu: the help box drawn over the menu,
// and the about and hidden screens whose pictures drop in from above. Each
// waits at a key prompt, hides the cursor again and redraws the menu.
#include "app/side_screens.h"

#include "app/menu.h"
#include "app/state.h"
#include "effects/key_prompt.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/display.h"
#include "screen/pictures.h"

namespace {

// The drop-in: for `counter` from `first` up to `last`, a cleared screen with
// `picture` drawn at cell ScreenColumns * counter + `offset`, held `frameMs`.
// Each frame puts the picture one row lower; the rows still above the screen
// are left out. A slow terminal may miss frames, never the last.
void DropInPicture(const CrunchedImage& picture, int16_t& counter, int16_t first, int16_t last,
                   int offset, uint16_t frameMs) {
  for (counter = first; counter <= last; ++counter) {
    ClearScreen();
    if (counter == last) DeliverNextFrame();
    UncrunchImage(picture, ScreenColumns * counter + offset);
    DelayMs(frameMs);
  }
}

}  // namespace

void ShowHelpScreen() {
  // The menu items leave the background light grey; the prompt's frame
  // belongs on black.
  SetTextBackground(0);
  UncrunchImage(HelpPicture, 974);
  KeyPrompt(16, 18, 8, 7, 15, "HiT ME!");
  CursorOff();
  ClearScreen();
  RedrawMainMenu();
}

void ShowAboutScreen() {
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  // The picture's top row stands on screen row AboutDropRow, from 20 rows
  // above the screen down to row 2, its left edge on column 1.
  DropInPicture(AboutPicture, AboutDropRow, -20, 2, -ScreenColumns, 50);
  KeyPrompt(30, 23, 8, 7, 15, "LiKE...MAiM A KEY");
  CursorOff();
  RedrawMainMenu();
}

void ShowHiddenScreen() {
  SetTextBackground(0);
  ClearScreen();
  // The picture's top row stands on screen row HiddenDropRow + 1, its left
  // edge on column 2.
  DropInPicture(HiddenPicture, HiddenDropRow, -15, 1, 1, 10);
  KeyPrompt(24, 25, 4, 12, 14, "SEASoNS iN THE ABySS!");
  CursorOff();
  ClearScreen();
  RedrawMainMenu();
}
