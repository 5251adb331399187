// What the tests add to the headless harness (harness/headless_run.h):
// reading the model as it stands now.
#pragma once

#include <string>

#include "harness/headless_run.h"
#include "screen/console.h"

// The text of `length` cells from (x, y), and one cell.
inline std::string ScreenText(int x, int y, int length) {
  std::string text;
  for (int index = 0; index < length; ++index)
    text += static_cast<char>(Console.cells[(y - 1) * ScreenColumns + (x - 1) + index].character);
  return text;
}

inline ScreenCell ScreenAt(int x, int y) {
  return Console.cells[(y - 1) * ScreenColumns + (x - 1)];
}
