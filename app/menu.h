// The main menu: three items in the menu box of the main picture.
#pragma once

#include <cstdint>

struct MenuItem {
  uint8_t x, y;  // where the marker stands
  const char* text;
};
extern const MenuItem MenuItems[3];

void DrawMenuItem(int item);       // 1-3, in the normal colours
void HighlightMenuItem(int item);  // 1-3, in the highlight colours
void RedrawMainMenu();             // from scratch, item 1 highlighted
void RunMainMenu();                // until the exit code is given
