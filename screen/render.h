// Brings a terminal in line with the console model with the fewest bytes it
// can find: each update is priced as a plain diff of the cells, as a clear
// followed by the diff, and as a block of rows moved followed by the diff.
//
// Sequences sent (VT102's, and ECH from ECMA-48; all taken by xterm, VTE,
// tmux and GNU screen, the Linux console, PuTTY and ANSI-BBS terminals; not
// RI, which ANSI-BBS terminals ignore, nor SU, SD or REP):
//   ESC[row;colH, ESC[rowH, ESC[H   cursor position (CUP)
//   ESC[nA ESC[nB ESC[nC ESC[nD     cursor up, down, right, left (n left out for 1)
//   CR, LF, BS                      column 1, one row down (never on row 25), one left
//   ESC[...m                        colours (SGR) as deltas: 30-37 / 90-97 foreground,
//                                   40-47 background, 5 / 25 blink on / off; in code
//                                   page 437 bright is bold, 1 / 22 on / off; a
//                                   pen not known yet is set whole from ESC[0;...m
//   ESC[2J                          clear (ED), in the blank's colours, cursor home first
//   ESC[K, ESC[nX                   erase to end of line (EL), erase n cells (ECH)
//   ESC[t;br ... ESC[r              scroll region (DECSTBM) around every row move, reset at
//                                   once: a taller terminal's rows below 25 stay as they are
//   ESC[nL, ESC[nM                  insert (IL) and delete lines (DL): rows moved
//   ESC[@                           insert (ICH), to fill the bottom-right cell without a scroll
//   ESC[?25l / ESC[?25h             cursor hidden while drawing / shown
// Nothing relies on the terminal's own wrap at column 80, which terminals
// perform at different moments: after the last column the cursor is placed
// anew. No scroll region or origin mode is left set.
#pragma once

#include <string>

#include "screen/console.h"

enum class TerminalEncoding { Utf8, Cp437 };

// What the program knows the terminal shows. Unknown values are -1.
struct TerminalState {
  ScreenCell front[ScreenCellCount];  // the cells as the terminal shows them
  bool frontKnown;                    // false: the next render redraws in full
  bool backgroundErase;               // erased cells take the pen's background (not
                                      // GNU screen without bce): clears, erases and row
                                      // moves are used only then
  TerminalEncoding encoding;
  int sgr;                      // attribute the terminal writes in
  int cursorRow, cursorColumn;  // 0-based
  int cursorVisible;            // 0 hidden, 1 shown
};

// A terminal of which nothing is known yet: the next render is a full redraw.
TerminalState NewTerminalState(TerminalEncoding encoding, bool backgroundErase = true);

// How an update ends. Settled: the cursor stands where the console has it and
// the terminal writes in the console's attribute, as before the program ends
// or writes a message. Drawing: a hidden cursor stays where drawing left it
// and the colours are whatever came last (a visible cursor is always placed).
enum class RenderEnd { Settled, Drawing };

// Appends to `out` the bytes that make the terminal show `console`'s cells
// and cursor. An update where nothing changed appends nothing.
void RenderScreen(TerminalState& terminal, const ConsoleState& console, std::string& out,
                  RenderEnd end = RenderEnd::Settled);

// The SGR sequence for `attribute` in `encoding`.
std::string ColourSequence(TextAttribute attribute, TerminalEncoding encoding);

// The SGR sequence that changes only what differs between `from` and `to`
// (foreground, background, blink), with no reset: inline output keeps the
// terminal's own attributes and colours where the program does not set them.
// Empty when nothing differs.
std::string ColourChangeSequence(TextAttribute from, TextAttribute to, TerminalEncoding encoding);

// Appends the bytes that show `character` in `encoding`.
void AppendGlyph(std::string& out, uint8_t character, TerminalEncoding encoding);
