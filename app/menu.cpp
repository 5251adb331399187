// The main menu's items and its key loop.
#include "app/menu.h"

#include "app/side_screens.h"
#include "app/state.h"
#include "forms/form_entry.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/pictures.h"

const MenuItem MenuItems[3] = {
    {34, 16, "DiSTRo FoRM"},
    {34, 17, "CoURiER FoRM"},
    {34, 18, "ARTiST FoRM"},
};

namespace {

constexpr uint8_t Marker = 175;

void WriteMenuItem(int item, uint8_t markerColour, uint8_t textColour) {
  const MenuItem& entry = MenuItems[item - 1];
  MoveCursor(entry.x, entry.y);
  SetTextBackground(7);
  SetTextColor(markerColour);
  WriteText(Marker);
  WriteText(' ');
  SetTextColor(textColour);
  WriteText(entry.text);
}

void DrawAllItemsAndHighlightFirst() {
  DrawMenuItem(1);
  DrawMenuItem(2);
  DrawMenuItem(3);
  MenuSelection = 1;
  HighlightMenuItem(1);
}

void MoveSelection(int step) {
  DrawMenuItem(MenuSelection);
  MenuSelection = static_cast<int16_t>(MenuSelection + step);
  if (MenuSelection < 1) MenuSelection = 3;
  if (MenuSelection > 3) MenuSelection = 1;
  HighlightMenuItem(MenuSelection);
}

}  // namespace

void DrawMenuItem(int item) { WriteMenuItem(item, 4, 2); }

void HighlightMenuItem(int item) { WriteMenuItem(item, 12, 10); }

void RedrawMainMenu() {
  ClearScreen();
  UncrunchImage(MainPicture, 0);
  DrawAllItemsAndHighlightFirst();
}

void RunMainMenu() {
  DrawAllItemsAndHighlightFirst();
  while (!ExitRequested) {
    const uint8_t code = ReadKey();
    if (code == 255) {
      ShowHiddenScreen();
    } else if (code == 45) {
      ExitRequested = true;
    } else if (code == 59) {
      ShowHelpScreen();
    } else if (code == 13) {
      RunForm(MenuSelection);
      RedrawMainMenu();
    } else if (code == 30) {
      ShowAboutScreen();
    } else if (code == 72) {
      MoveSelection(-1);
    } else if (code == 80) {
      MoveSelection(+1);
    }
  }
}
