#include "tests/vterm_oracle.h"

#include <vterm.h>

#include "screen/cp437.h"
#include "tests/headless.h"

namespace {

struct Emulator {
  VTerm* vt;
  VTermScreen* screen;
  bool cursorVisible = true;
};

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<Emulator*>(user)->cursorVisible = value->boolean;
  return 1;
}

// libvterm's palette index of a cell colour, or -1 for the default colour.
int ColourIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

const int AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What libvterm shows for a code page 437 byte, or -1 where it cannot tell:
// it obeys the bytes below 0x20 and 0x7F-0x9F as controls, where ANSI-BBS
// terminals show glyphs, and shows the bytes 0xA1-0xFE through its 94-character
// set, as the byte less 0x80. Cells it cannot tell are not compared.
int Cp437AsShown(uint8_t character) {
  if (character >= 0x20 && character < 0x7F) return character;
  if (character > 0xA0 && character < 0xFF) return character - 0x80;
  return -1;
}

std::string DescribeCell(int row, int column, const char* what, long expected, long seen) {
  return "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": " + what +
         " expected " + std::to_string(expected) + ", terminal has " + std::to_string(seen);
}

std::string CompareFrame(Emulator& emulator, const HeadlessFrame& frame, bool utf8, bool last) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const ScreenCell cell = frame.cells[row * ScreenColumns + column];
      VTermScreenCell seen;
      vterm_screen_get_cell(emulator.screen, VTermPos{row, column}, &seen);
      const uint32_t glyph = seen.chars[0] == 0 ? ' ' : seen.chars[0];
      if (utf8) {
        const uint32_t expected = Cp437ToUnicode(cell.character);
        if (glyph != expected) return DescribeCell(row, column, "character", expected, glyph);
      } else if (Cp437AsShown(cell.character) < 0) {
        continue;
      } else if (glyph != static_cast<uint32_t>(Cp437AsShown(cell.character))) {
        return DescribeCell(row, column, "character", Cp437AsShown(cell.character), glyph);
      }
      int foreground = ColourIndex(seen.fg);
      if (foreground >= 0 && foreground < 8 && seen.attrs.bold) foreground += 8;
      if (foreground >= 0) foreground = AnsiToPc[foreground & 7] + (foreground & 8);
      const int background = ColourIndex(seen.bg) >= 0 ? AnsiToPc[ColourIndex(seen.bg) & 7] : -1;
      // A blank's foreground does not show.
      const bool blank = cell.character == ' ' || cell.character == 0;
      if (!blank && foreground != (cell.attribute & 0x0F))
        return DescribeCell(row, column, "foreground", cell.attribute & 0x0F, foreground);
      if (background != ((cell.attribute >> 4) & 7))
        return DescribeCell(row, column, "background", (cell.attribute >> 4) & 7, background);
    }
  }
  if (emulator.cursorVisible != frame.cursorVisible) return "cursor visibility differs";
  // A hidden cursor may stand anywhere while drawing goes on; at the end it
  // stands where the model has it.
  if (!frame.cursorVisible && !last) return "";
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(emulator.vt), &cursor);
  if (cursor.row != frame.cursorY - 1 || cursor.col != frame.cursorX - 1)
    return "cursor expected at (" + std::to_string(frame.cursorX) + ", " +
           std::to_string(frame.cursorY) + "), terminal has (" + std::to_string(cursor.col + 1) +
           ", " + std::to_string(cursor.row + 1) + ")";
  return "";
}

// No scroll region is left behind: a line feed on the last row scrolls the
// whole screen, so a mark on row 2 reaches row 1.
std::string CheckWholeScreenScrolls(Emulator& emulator) {
  const std::string probe = "\x1b[H1\x1b[2H2\x1b[25H\n";
  vterm_input_write(emulator.vt, probe.data(), probe.size());
  VTermScreenCell seen;
  vterm_screen_get_cell(emulator.screen, VTermPos{0, 0}, &seen);
  return seen.chars[0] == '2' ? "" : "a scroll region is left set";
}

}  // namespace

std::string CompareTerminalWithTimeline(bool utf8) {
  Emulator emulator;
  emulator.vt = vterm_new(ScreenRows, ScreenColumns);
  vterm_set_utf8(emulator.vt, utf8 ? 1 : 0);
  emulator.screen = vterm_obtain_screen(emulator.vt);
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = OnTermProp;
  vterm_screen_set_callbacks(emulator.screen, &callbacks, &emulator);
  vterm_screen_reset(emulator.screen, 1);

  const std::string& bytes = HeadlessTerminalBytes();
  size_t fed = 0;
  std::string verdict;
  const std::vector<HeadlessFrame>& timeline = HeadlessTimeline();
  size_t index = 0;
  for (const HeadlessFrame& frame : timeline) {
    vterm_input_write(emulator.vt, bytes.data() + fed, frame.terminalBytesEnd - fed);
    fed = frame.terminalBytesEnd;
    verdict = CompareFrame(emulator, frame, utf8, index + 1 == timeline.size());
    if (!verdict.empty()) {
      verdict = "frame " + std::to_string(index) + " at " + std::to_string(frame.atMs) +
                " ms: " + verdict;
      break;
    }
    ++index;
  }
  if (verdict.empty()) verdict = CheckWholeScreenScrolls(emulator);
  vterm_free(emulator.vt);
  return verdict;
}
