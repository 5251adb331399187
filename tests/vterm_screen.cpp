#include "tests/vterm_screen.h"

#include "screen/cp437.h"

namespace {

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<VtermTerminal*>(user)->cursorVisible = value->boolean;
  return 1;
}

// libvterm's palette index of a colour, or -1 for the default colour.
int ColourIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

const int AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A PC foreground 0-15 from libvterm's colour and bold (bright in code page
// 437 terminals), or a negative value for none.
int PcForeground(const VTermColor& colour, bool bold) {
  int index = ColourIndex(colour);
  if (index >= 0 && index < 8 && bold) index += 8;
  return index >= 0 && index < 16 ? AnsiToPc[index & 7] + (index & 8) : index;
}

int PcBackground(const VTermColor& colour) {
  const int index = ColourIndex(colour);
  return index >= 0 && index < 8 ? AnsiToPc[index] : index - 100;
}

// What libvterm shows for a code page 437 byte, or -1 where it cannot tell:
// it obeys the bytes below 0x20 and 0x7F-0x9F as controls, where ANSI-BBS
// terminals show glyphs, and shows the bytes 0xA1-0xFE through its 94-character
// set, as the byte less 0x80.
int Cp437AsShown(uint8_t character) {
  if (character >= 0x20 && character < 0x7F) return character;
  if (character > 0xA0 && character < 0xFF) return character - 0x80;
  return -1;
}

std::string DescribeCell(int row, int column, const char* what, long expected, long seen) {
  return "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": " + what +
         " expected " + std::to_string(expected) + ", terminal has " + std::to_string(seen);
}

}  // namespace

void OpenVterm(VtermTerminal& terminal, int rows, int columns, bool utf8) {
  terminal.vt = vterm_new(rows, columns);
  terminal.utf8 = utf8;
  terminal.rows = rows;
  terminal.columns = columns;
  terminal.cursorVisible = true;
  vterm_set_utf8(terminal.vt, utf8 ? 1 : 0);
  terminal.screen = vterm_obtain_screen(terminal.vt);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks set{};
    set.settermprop = OnTermProp;
    return set;
  }();
  vterm_screen_set_callbacks(terminal.screen, &callbacks, &terminal);
  vterm_screen_reset(terminal.screen, 1);
}

void CloseVterm(VtermTerminal& terminal) { vterm_free(terminal.vt); }

void FeedVterm(VtermTerminal& terminal, std::string_view bytes) {
  vterm_input_write(terminal.vt, bytes.data(), bytes.size());
}

std::string CompareVtermScreen(VtermTerminal& terminal, const ExpectedScreen& expected) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      const ScreenCell cell = expected.cells[row * ScreenColumns + column];
      VTermScreenCell seen;
      vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &seen);
      const uint32_t glyph = seen.chars[0] == 0 ? ' ' : seen.chars[0];
      if (terminal.utf8) {
        const uint32_t wanted = Cp437ToUnicode(cell.character);
        if (glyph != wanted) return DescribeCell(row, column, "character", wanted, glyph);
      } else if (Cp437AsShown(cell.character) < 0) {
        continue;
      } else if (glyph != static_cast<uint32_t>(Cp437AsShown(cell.character))) {
        return DescribeCell(row, column, "character", Cp437AsShown(cell.character), glyph);
      }
      const int foreground = PcForeground(seen.fg, seen.attrs.bold);
      const int background = PcBackground(seen.bg);
      // A blank's foreground and blink do not show.
      const bool blank = cell.character == ' ' || cell.character == 0;
      if (!blank && foreground != (cell.attribute & 0x0F))
        return DescribeCell(row, column, "foreground", cell.attribute & 0x0F, foreground);
      if (background != ((cell.attribute >> 4) & 7))
        return DescribeCell(row, column, "background", (cell.attribute >> 4) & 7, background);
      if (!blank && static_cast<bool>(seen.attrs.blink) != static_cast<bool>(cell.attribute & 0x80))
        return DescribeCell(row, column, "blink", cell.attribute >> 7, seen.attrs.blink);
    }
  }
  if (terminal.cursorVisible != expected.cursorVisible) return "cursor visibility differs";
  if (!expected.placed) return "";
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal.vt), &cursor);
  if (cursor.row != expected.cursorY - 1 || cursor.col != expected.cursorX - 1)
    return "cursor expected at (" + std::to_string(expected.cursorX) + ", " +
           std::to_string(expected.cursorY) + "), terminal has (" + std::to_string(cursor.col + 1) +
           ", " + std::to_string(cursor.row + 1) + ")";
  return "";
}

std::string CompareVtermPen(VtermTerminal& terminal, TextAttribute attribute) {
  const VTermState* state = vterm_obtain_state(terminal.vt);
  VTermValue foreground, background, bold, blink;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  const int pen = PcForeground(foreground.color, bold.boolean) |
                  PcBackground(background.color) << 4 | (blink.boolean ? 0x80 : 0);
  if (pen == attribute) return "";
  return "pen expected " + std::to_string(attribute) + ", terminal has " + std::to_string(pen);
}

std::string CheckWholeScreenScrolls(VtermTerminal& terminal) {
  const std::string probe = "\x1b[H1\x1b[2H2\x1b[" + std::to_string(terminal.rows) + "H\n";
  FeedVterm(terminal, probe);
  VTermScreenCell seen;
  vterm_screen_get_cell(terminal.screen, VTermPos{0, 0}, &seen);
  return seen.chars[0] == '2' ? "" : "a scroll region is left set";
}
