// Terminal output from the console model: diff against what the terminal
// shows, send the changed cells, then the cursor.
#include "screen/render.h"

#include "screen/cp437.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI.
const int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void MoveTo(TerminalState& terminal, int row, int column, std::string& out) {
  if (terminal.cursorRow == row && terminal.cursorColumn == column) return;
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
  terminal.cursorRow = row;
  terminal.cursorColumn = column;
}

void UseColour(TerminalState& terminal, TextAttribute attribute, std::string& out) {
  if (terminal.sgr == attribute) return;
  out += ColourSequence(attribute, terminal.encoding);
  terminal.sgr = attribute;
}

// In code page 437 a byte below 0x20, from 0x7F to 0xA0, or 0xFF is a glyph
// to an ANSI-BBS terminal, but a control or no character at all to terminals
// of other character sets, which then do not move the cursor.
bool MayNotAdvance(uint8_t character, TerminalEncoding encoding) {
  return encoding == TerminalEncoding::Cp437 &&
         (character < 0x20 || (character >= 0x7F && character <= 0xA0) || character == 0xFF);
}

// Writes one cell at the terminal's cursor; the cursor moves right. After the
// last column its place depends on the terminal's wrap rule: unknown.
void PutGlyph(TerminalState& terminal, int index, ScreenCell cell, std::string& out) {
  UseColour(terminal, cell.attribute, out);
  AppendGlyph(out, cell.character, terminal.encoding);
  terminal.front[index] = cell;
  if (++terminal.cursorColumn == ScreenColumns || MayNotAdvance(cell.character, terminal.encoding))
    terminal.cursorRow = terminal.cursorColumn = -1;
}

// The bottom-right cell: written in column 79 and pushed into column 80 by an
// insert, so no terminal wraps or scrolls; then column 79 is written again.
// The insert shifts the rest of the row, which on a terminal wider than 80
// columns would carry the old column 80 beyond it: the row is first erased
// from column 80 on, in the default colours that the full redraw's clear
// leaves there.
void PutBottomRight(TerminalState& terminal, const ScreenCell* cells, std::string& out) {
  const int last = ScreenCellCount - 1;
  MoveTo(terminal, ScreenRows - 1, ScreenColumns - 1, out);
  out += "\x1b[0m\x1b[K";
  terminal.sgr = -1;
  MoveTo(terminal, ScreenRows - 1, ScreenColumns - 2, out);
  UseColour(terminal, cells[last].attribute, out);
  AppendGlyph(out, cells[last].character, terminal.encoding);
  terminal.cursorColumn = -1;
  MoveTo(terminal, ScreenRows - 1, ScreenColumns - 2, out);
  out += "\x1b[@";
  terminal.front[last] = cells[last];
  PutGlyph(terminal, last - 1, cells[last - 1], out);
}

}  // namespace

TerminalState NewTerminalState(TerminalEncoding encoding) {
  TerminalState terminal{};
  terminal.frontKnown = false;
  terminal.encoding = encoding;
  terminal.sgr = -1;
  terminal.cursorRow = terminal.cursorColumn = -1;
  terminal.cursorVisible = -1;
  return terminal;
}

std::string ColourSequence(TextAttribute attribute, TerminalEncoding encoding) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (foreground >= 8 && encoding == TerminalEncoding::Cp437) out += "1;";
  const int base = (foreground >= 8 && encoding == TerminalEncoding::Utf8) ? 90 : 30;
  AppendNumber(out, base + AnsiColour[foreground & 7]);
  out += ';';
  AppendNumber(out, 40 + AnsiColour[background]);
  if (attribute & 0x80) out += ";5";
  out += 'm';
  return out;
}

std::string ColourChangeSequence(TextAttribute from, TextAttribute to, TerminalEncoding encoding) {
  std::string parameters;
  const auto add = [&](int value) {
    if (!parameters.empty()) parameters += ';';
    AppendNumber(parameters, value);
  };
  const int foreground = to & 0x0F;
  if ((from & 0x0F) != foreground) {
    const bool bright = foreground >= 8;
    if (encoding == TerminalEncoding::Cp437 && bright != ((from & 0x0F) >= 8)) add(bright ? 1 : 22);
    add((bright && encoding == TerminalEncoding::Utf8 ? 90 : 30) + AnsiColour[foreground & 7]);
  }
  if ((from & 0x70) != (to & 0x70)) add(40 + AnsiColour[(to >> 4) & 0x07]);
  if ((from & 0x80) != (to & 0x80)) add(to & 0x80 ? 5 : 25);
  return parameters.empty() ? parameters : "\x1b[" + parameters + "m";
}

void AppendGlyph(std::string& out, uint8_t character, TerminalEncoding encoding) {
  if (encoding == TerminalEncoding::Utf8) {
    AppendUtf8(out, Cp437ToUnicode(character));
    return;
  }
  // Raw code page 437, but the bytes that every ANSI terminal obeys as
  // controls (NUL, BEL, BS, TAB, LF, VT, FF, CR, the charset shifts SO and SI,
  // ESC) would move, ring or switch glyph sets instead of showing a glyph:
  // those go as blanks. (VT and FF are line feeds to VT100-style terminals:
  // on the last row they would scroll the screen.)
  switch (character) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 27:
      out += ' ';
      break;
    default:
      out += static_cast<char>(character);
  }
}

void RenderScreen(TerminalState& terminal, const ConsoleState& console, std::string& out) {
  const size_t start = out.size();
  const bool full = !terminal.frontKnown;
  const bool hideWhileDrawing = terminal.cursorVisible != 0;
  if (hideWhileDrawing) out += "\x1b[?25l";
  const size_t drawingStart = out.size();
  if (full) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    terminal.sgr = -1;
    terminal.cursorRow = terminal.cursorColumn = 0;
    terminal.frontKnown = true;
  }
  const ScreenCell* cells = console.cells;
  for (int index = 0; index < ScreenCellCount - 1; ++index) {
    if (!full && terminal.front[index] == cells[index]) continue;
    MoveTo(terminal, index / ScreenColumns, index % ScreenColumns, out);
    PutGlyph(terminal, index, cells[index], out);
  }
  const int last = ScreenCellCount - 1;
  if (full || !(terminal.front[last] == cells[last])) PutBottomRight(terminal, cells, out);

  MoveTo(terminal, console.cursorY - 1, console.cursorX - 1, out);
  UseColour(terminal, console.attribute, out);
  const int visible = CursorShapeVisible(console) ? 1 : 0;
  if (out.size() == drawingStart && terminal.cursorVisible == visible) {
    out.resize(start);  // nothing changed: send nothing, not even the hide
    return;
  }
  if (hideWhileDrawing || terminal.cursorVisible != visible)
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
  terminal.cursorVisible = visible;
}
