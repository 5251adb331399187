// libFuzzer target for the renderer against a real terminal emulator
// (libvterm): the input is a run of frames made as the program's screens are
// made (pictures drawn in blocks, a block of rows moved down one row a frame
// as the drop-ins move, or up as the closing logo rises, colour-only
// changes, blink and bright switched, the cursor moved, shown or hidden, the
// screen cleared) in UTF-8 or code page 437, on a terminal of 80 x 25 or
// larger, with or without background-colour erase. After every frame the
// terminal's top-left 80 x 25 must show the model; a settled frame leaves the
// console's pen set; what lies beyond the 80 x 25 is never moved or written
// (a clear may erase it); no scroll region is left set.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screen/render.h"
#include "tests/vterm_screen.h"

namespace {

// The input, a byte at a time; zeros once it is used up.
struct Reader {
  const uint8_t* bytes;
  size_t size, at;
  uint8_t Next() { return at < size ? bytes[at++] : 0; }
  bool Done() const { return at >= size; }
};

// Cell contents in bulk from a seed of the input.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// A character the terminal can be judged on: every byte in UTF-8; in code
// page 437 not the bytes 0x80-0x9F, which libvterm takes as C1 controls
// where ANSI-BBS terminals show glyphs.
uint8_t Character(uint8_t byte, bool utf8) {
  if (!utf8 && byte >= 0x80 && byte <= 0x9F) return static_cast<uint8_t>(byte ^ 0x40);
  return byte;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

struct Rectangle {
  int x0, y0, x1, y1;  // 0-based, inclusive
};

Rectangle ReadRectangle(Reader& in) {
  const int x0 = in.Next() % ScreenColumns, y0 = in.Next() % ScreenRows;
  const int x1 = std::min(ScreenColumns - 1, x0 + in.Next() % ScreenColumns);
  const int y1 = std::min(ScreenRows - 1, y0 + in.Next() % ScreenRows);
  return {x0, y0, x1, y1};
}

// A picture: cells from a few characters and a few attributes, as art is.
void Draw(ConsoleState& console, Reader& in, bool utf8) {
  const Rectangle r = ReadRectangle(in);
  uint8_t characters[4], attributes[3];
  for (uint8_t& c : characters) c = Character(in.Next(), utf8);
  for (uint8_t& a : attributes) a = in.Next();
  Random random{0x9E3779B9u ^ (in.Next() << 8 | in.Next())};
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) {
      const uint32_t pick = random.Next();
      console.cells[y * ScreenColumns + x] = {characters[pick % 4], attributes[(pick >> 8) % 3]};
    }
}

// Rows `top` to `bottom` moved one row down (the top row keeps its cells, as
// a picture dropping in leaves them) or up.
void MoveBlock(ConsoleState& console, Reader& in, bool down) {
  const int top = in.Next() % ScreenRows;
  const int bottom = std::min(ScreenRows - 1, top + 1 + in.Next() % ScreenRows);
  ScreenCell* cells = console.cells;
  if (down)
    for (int row = bottom; row > top; --row)
      std::copy(cells + (row - 1) * ScreenColumns, cells + row * ScreenColumns,
                cells + row * ScreenColumns);
  else
    for (int row = top; row < bottom; ++row)
      std::copy(cells + (row + 1) * ScreenColumns, cells + (row + 2) * ScreenColumns,
                cells + row * ScreenColumns);
}

template <typename Change>
void Recolour(ConsoleState& console, Reader& in, Change change) {
  const Rectangle r = ReadRectangle(in);
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) {
      ScreenCell& cell = console.cells[y * ScreenColumns + x];
      cell.attribute = change(cell.attribute);
    }
}

void Step(ConsoleState& console, Reader& in, bool utf8) {
  switch (in.Next() % 9) {
    case 0:
      Draw(console, in, utf8);
      break;
    case 1:
      MoveBlock(console, in, true);
      break;
    case 2:
      MoveBlock(console, in, false);
      break;
    case 3: {
      const uint8_t to = in.Next();
      Recolour(console, in, [to](TextAttribute) { return to; });
      break;
    }
    case 4:
      Recolour(console, in, [](TextAttribute a) { return static_cast<TextAttribute>(a ^ 0x80); });
      break;
    case 5:
      Recolour(console, in, [](TextAttribute a) { return static_cast<TextAttribute>(a ^ 0x08); });
      break;
    case 6:
      console.cursorX = 1 + in.Next() % ScreenColumns;
      console.cursorY = 1 + in.Next() % ScreenRows;
      console.cursorStart = in.Next() & 1 ? 0x20 : 6;
      break;
    case 7: {
      const ScreenCell blank = {' ', in.Next()};
      std::fill(console.cells, console.cells + ScreenCellCount, blank);
      console.attribute = blank.attribute;
      break;
    }
    case 8:
      console.attribute = in.Next();
      break;
  }
}

// Marks written beyond the 80 x 25 with the cursor and pen saved and put back.
void WriteMarks(VtermTerminal& terminal) {
  std::string marks =
      "\x1b"
      "7";
  for (int row = 0; row < terminal.rows; ++row) {
    const int from = row < ScreenRows ? ScreenColumns : 0;
    if (from == terminal.columns) continue;
    marks += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(from + 1) + "H";
    marks.append(static_cast<size_t>(terminal.columns - from),
                 row < ScreenRows ? '#' : 'a' + row % 26);
  }
  marks +=
      "\x1b"
      "8";
  FeedVterm(terminal, marks);
}

// Beyond the 80 x 25 each cell holds its mark or was erased.
std::string CheckMarks(VtermTerminal& terminal) {
  for (int row = 0; row < terminal.rows; ++row)
    for (int column = row < ScreenRows ? ScreenColumns : 0; column < terminal.columns; ++column) {
      VTermScreenCell seen;
      vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &seen);
      const uint32_t mark = row < ScreenRows ? '#' : 'a' + row % 26;
      if (seen.chars[0] != 0 && seen.chars[0] != ' ' && seen.chars[0] != mark)
        return "beyond the screen, row " + std::to_string(row + 1) + " column " +
               std::to_string(column + 1) + " has " + std::to_string(seen.chars[0]);
    }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Reader in{bytes, size, 0};
  const uint8_t flags = in.Next();
  const bool utf8 = flags & 1, backgroundErase = !(flags & 2);
  VtermTerminal vterm;
  OpenVterm(vterm, ScreenRows + in.Next() % 16, ScreenColumns + in.Next() % 41, utf8);
  TerminalState terminal =
      NewTerminalState(utf8 ? TerminalEncoding::Utf8 : TerminalEncoding::Cp437, backgroundErase);
  ConsoleState console{};
  std::fill(console.cells, console.cells + ScreenCellCount, ScreenCell{' ', 0x07});
  console.attribute = 0x07;
  console.cursorX = console.cursorY = 1;
  console.cursorStart = 6;
  console.cursorEnd = 7;
  for (int frame = 0; frame < 32 && (frame == 0 || !in.Done()); ++frame) {
    const int steps = frame == 0 ? 0 : 1 + in.Next() % 3;
    for (int step = 0; step < steps; ++step) Step(console, in, utf8);
    const RenderEnd end = in.Next() & 1 ? RenderEnd::Drawing : RenderEnd::Settled;
    std::string out;
    RenderScreen(terminal, console, out, end);
    FeedVterm(vterm, out);
    const bool visible = CursorShapeVisible(console);
    std::string verdict =
        CompareVtermScreen(vterm, {console.cells, visible, visible || end == RenderEnd::Settled,
                                   console.cursorX, console.cursorY});
    if (verdict.empty() && end == RenderEnd::Settled)
      verdict = CompareVtermPen(vterm, console.attribute);
    if (verdict.empty()) verdict = CheckMarks(vterm);
    if (!verdict.empty()) Fail("frame " + std::to_string(frame) + ": " + verdict);
    if (frame == 0) WriteMarks(vterm);
  }
  const std::string verdict = CheckWholeScreenScrolls(vterm);
  if (!verdict.empty()) Fail(verdict);
  CloseVterm(vterm);
  return 0;
}
