// Brings a terminal in line with the console model, sending only what changed.
//
// Sequences sent:
//   ESC[0m ESC[H ESC[2J   at a full redraw (first frame, after a resize)
//   ESC[row;colH          cursor position (CUP) before a run of changed cells
//   ESC[0;fg;bg[;5]m      colours (SGR): PC colour order mapped to ANSI;
//                         bright foregrounds as 90-97 (UTF-8) or 1;30-37 (code page 437)
//   ESC[@                 insert (ICH), to fill the bottom-right cell without a scroll
//   ESC[0m ESC[K          erase the bottom row from column 80 on, before that insert
//   ESC[?25l / ESC[?25h   cursor hidden / shown
// Every row is positioned explicitly: nothing relies on the terminal's own
// wrap at column 80, which terminals perform at different moments.
#pragma once

#include <string>

#include "screen/console.h"

enum class TerminalEncoding { Utf8, Cp437 };

// What the program knows the terminal shows. Unknown values are -1.
struct TerminalState {
  ScreenCell front[ScreenCellCount];  // the cells as the terminal shows them
  bool frontKnown;                    // false: the next render redraws in full
  TerminalEncoding encoding;
  int sgr;                      // attribute the terminal writes in
  int cursorRow, cursorColumn;  // 0-based
  int cursorVisible;            // 0 hidden, 1 shown
};

// A terminal of which nothing is known yet: the next render is a full redraw.
TerminalState NewTerminalState(TerminalEncoding encoding);

// Appends to `out` the bytes that make the terminal show `console`'s cells
// and cursor, and leave it writing in the console's current attribute.
void RenderScreen(TerminalState& terminal, const ConsoleState& console, std::string& out);

// The SGR sequence for `attribute` in `encoding`.
std::string ColourSequence(TextAttribute attribute, TerminalEncoding encoding);

// The SGR sequence that changes only what differs between `from` and `to`
// (foreground, background, blink), with no reset: inline output keeps the
// terminal's own attributes and colours where the program does not set them.
// Empty when nothing differs.
std::string ColourChangeSequence(TextAttribute from, TextAttribute to, TerminalEncoding encoding);

// Appends the bytes that show `character` in `encoding`.
void AppendGlyph(std::string& out, uint8_t character, TerminalEncoding encoding);
