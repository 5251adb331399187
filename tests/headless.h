// What the tests add to the headless harness (harness/headless_run.h): the
// key sequences a terminal sends, and reading the model as it stands now.
#pragma once

#include <string>
#include <string_view>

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

// Key byte sequences a terminal sends.
namespace Keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view AltA =
    "\x1b"
    "a";
inline constexpr std::string_view AltX = "\x1bx";
inline constexpr std::string_view Hidden = "\xc2\xa0";  // U+00A0, code 255
}  // namespace Keys
