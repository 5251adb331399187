// A real terminal emulator (libvterm) of any size at or above 80 x 25, and
// the comparison of its top-left 80 x 25 cells with the console model's:
// character, foreground (bright included), background, blink, and cursor.
// The judge of the renderer, for the headless timeline and for the fuzz
// target alike.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "screen/console.h"

struct VtermTerminal {
  VTerm* vt;
  VTermScreen* screen;
  bool utf8;
  int rows, columns;
  bool cursorVisible;
};

// Opens `terminal` in place (its address is libvterm's callback argument:
// it must not move until CloseVterm).
void OpenVterm(VtermTerminal& terminal, int rows, int columns, bool utf8);
void CloseVterm(VtermTerminal& terminal);
void FeedVterm(VtermTerminal& terminal, std::string_view bytes);

// What the model shows: cells, the cursor's visibility, and its place when
// `placed` (a hidden cursor may stand anywhere while drawing goes on).
struct ExpectedScreen {
  const ScreenCell* cells;
  bool cursorVisible;
  bool placed;
  int cursorX, cursorY;  // 1-based
};

// Empty when the terminal's top-left 80 x 25 cells and cursor are as
// expected; otherwise the first difference. In code page 437 the cells
// libvterm cannot show as a PC does (controls, 0xA0, 0xFF) are not compared.
std::string CompareVtermScreen(VtermTerminal& terminal, const ExpectedScreen& expected);

// Empty when the terminal writes in `attribute`'s colours and blink.
std::string CompareVtermPen(VtermTerminal& terminal, TextAttribute attribute);

// Empty when no scroll region is left set: a line feed on the last row
// scrolls the whole screen, so a mark on row 2 reaches row 1. Writes marks.
std::string CheckWholeScreenScrolls(VtermTerminal& terminal);
