// The console model and its operations, the keyboard queue, and the two ways
// out of the program (orderly end and run-time error).
#include "screen/console.h"

#include <cstdio>
#include <cstring>

#include "screen/keys.h"
#include "screen/platform.h"
#include "screen/render.h"

ConsoleState Console;

namespace {

constexpr TextAttribute DefaultAttribute = 0x07;
constexpr size_t LineLimit = 126;

KeyDecoder Decoder;
TerminalState Terminal;
std::string UpdateBytes;  // the update being sent; kept, so its buffer is not made anew each time
ScreenCell Presented[ScreenCellCount];  // the model as the last update left it
// The colour inline output on standard output is in. It starts as the
// model's own start, which stands for the terminal's colours as they are.
TextAttribute StreamAttribute = DefaultAttribute;
std::string InlineOutput;  // inline output not yet written: it goes at the next pause or the end
bool DeliverNext = false;  // the next presentation is never skipped

// Whether a presentation may be left out when the terminal is behind.
enum class Delivery { Skippable, Always };

void FlushInlineOutput() {
  if (InlineOutput.empty()) return;
  PlatformWriteStdout(InlineOutput);
  InlineOutput.clear();
}

// ---------------------------------------------------------------- output

void ScrollUp() {
  std::memmove(Console.cells, Console.cells + ScreenColumns,
               sizeof(ScreenCell) * (ScreenCellCount - ScreenColumns));
  for (int index = ScreenCellCount - ScreenColumns; index < ScreenCellCount; ++index)
    Console.cells[index] = {' ', Console.attribute};
}

void NextRow() {
  if (Console.cursorY < ScreenRows)
    ++Console.cursorY;
  else
    ScrollUp();
}

// Brings the terminal in line with the model; `end` as RenderScreen takes it.
// Before TakeOverScreen, writes the inline output gathered so far. A skipped
// presentation leaves the terminal's state as it is: the next one renders from
// what the terminal shows.
void Present(RenderEnd end, Delivery delivery) {
  if (!Console.fullScreen) return FlushInlineOutput();
  if (delivery == Delivery::Skippable && !DeliverNext && PlatformTerminalBehind()) return;
  DeliverNext = false;
  // After a resize, or a stop in which others wrote to the terminal, nothing
  // of what it shows is known: the screen and the cursor are sent anew.
  if (PlatformTakeResize())
    Terminal = NewTerminalState(Terminal.encoding, Terminal.backgroundErase);
  UpdateBytes.clear();
  RenderScreen(Terminal, Console, UpdateBytes, end);
  // A change the terminal shows no differently (a blank's foreground) sends
  // no bytes, but is an update of the screen all the same.
  const bool changed = std::memcmp(Presented, Console.cells, sizeof Presented) != 0;
  if (UpdateBytes.empty() && !changed) return;
  std::memcpy(Presented, Console.cells, sizeof Presented);
  PlatformWriteTerminal(UpdateBytes);
}

// Before TakeOverScreen, console output is ordinary inline output, gathered
// and written in one piece at the next pause or the end.
void StreamCharacter(uint8_t character) {
  std::string& out = InlineOutput;
  if (PlatformStdoutIsTerminal() && StreamAttribute != Console.attribute) {
    const TerminalEncoding encoding =
        PlatformUtf8() ? TerminalEncoding::Utf8 : TerminalEncoding::Cp437;
    out += ColourChangeSequence(StreamAttribute, Console.attribute, encoding);
    StreamAttribute = Console.attribute;
  }
  if (PlatformUtf8())
    AppendGlyph(out, character, TerminalEncoding::Utf8);
  else
    out += static_cast<char>(character);
}

void PutCharacter(uint8_t character) {
  if (!Console.fullScreen) StreamCharacter(character);
  const int index = (Console.cursorY - 1) * ScreenColumns + (Console.cursorX - 1);
  Console.cells[index] = {character, Console.attribute};
  if (++Console.cursorX > ScreenColumns) {
    Console.cursorX = 1;
    NextRow();
  }
}

// ---------------------------------------------------------------- input

[[noreturn]] void InputEnded() {
  if (Console.fullScreen && Console.cursorX != 1) {
    WriteLineEnd();  // the message starts on a line of its own
  }
  Present(RenderEnd::Settled, Delivery::Always);
  PlatformWriteStderr("zymapp: input ended; stopping\n");
  EndProgram(1);
}

// Reads what the terminal sent, waiting at most `timeoutMs` (-1: no limit),
// and decodes it into the key queue. Returns false once input has ended.
bool PumpInput(int timeoutMs) {
  uint8_t bytes[256];
  const int count = PlatformReadInput(bytes, sizeof bytes, timeoutMs);
  const uint32_t now = PlatformNowMs();
  if (count > 0) DecodeBytes(Decoder, bytes, count, now, Console.keys);
  DecodeTimeout(Decoder, count < 0 ? now + EscapeWaitMs : now, Console.keys);
  return count >= 0;
}

int EscapeWaitLeft() {
  if (!DecoderWaiting(Decoder)) return -1;
  const uint32_t waited = PlatformNowMs() - Decoder.pendingSinceMs;
  return waited >= EscapeWaitMs ? 0 : static_cast<int>(EscapeWaitMs - waited);
}

// ReadLine's erase of the last character. The cursor steps back and blanks
// it, but never onto the row above: in column 1 the cursor stays, and the
// character, which stands `gap` cells before the cursor, is blanked where it
// stands. `gap` counts the cells so blanked, between the line's characters on
// the row above and those typed on from column 1.
bool EraseLastCharacter(std::string& line, int& gap) {
  if (line.empty()) return false;
  line.pop_back();
  if (Console.cursorX > 1) {
    --Console.cursorX;
    const uint8_t x = static_cast<uint8_t>(Console.cursorX);
    WriteText(' ');
    Console.cursorX = x;
  } else {
    const int cursor = (Console.cursorY - 1) * ScreenColumns + (Console.cursorX - 1);
    const int index = cursor - 1 - gap++;
    if (index >= 0) Console.cells[index] = {' ', Console.attribute};  // scrolled off: gone already
  }
  return true;
}

void AppendToLine(std::string& line, uint8_t character) {
  if (line.size() >= LineLimit) return;
  line += static_cast<char>(character);
  WriteText(character);
}

}  // namespace

bool CursorShapeVisible(const ConsoleState& console) {
  return console.cursorStart <= console.cursorEnd && !(console.cursorStart & 0x20);
}

void ConsoleSetUp() {
  PlatformOpen();
  for (ScreenCell& cell : Console.cells) cell = {' ', DefaultAttribute};
  Console.attribute = DefaultAttribute;
  Console.cursorX = Console.cursorY = 1;
  Console.cursorStart = 6;
  Console.cursorEnd = 7;
  Console.fullScreen = false;
  Console.keys.clear();
  Console.scanCodeNext = false;
  Console.previousLine.clear();
  Decoder = NewKeyDecoder(PlatformUtf8());
  Terminal = NewTerminalState(PlatformUtf8() ? TerminalEncoding::Utf8 : TerminalEncoding::Cp437,
                              PlatformBackgroundErase());
  StreamAttribute = DefaultAttribute;
  InlineOutput.clear();
  DeliverNext = false;
}

void TakeOverScreen() {
  FlushInlineOutput();
  std::string why;
  if (!PlatformTakeTerminal(why)) {
    PlatformWriteStderr("zymapp: " + why + "\n");
    PlatformExit(1);
  }
  Console.fullScreen = true;
  Terminal.frontKnown = false;
}

void SetTextColor(uint8_t colour) {
  const uint8_t foreground = colour & 0x0F;
  const uint8_t blink = colour >= 16 ? 0x80 : 0x00;
  Console.attribute = static_cast<TextAttribute>((Console.attribute & 0x70) | foreground | blink);
}

void SetTextBackground(uint8_t colour) {
  Console.attribute = static_cast<TextAttribute>((Console.attribute & 0x8F) | ((colour & 7) << 4));
}

void MoveCursor(uint8_t x, uint8_t y) {
  if (x < 1 || x > ScreenColumns || y < 1 || y > ScreenRows) return;
  Console.cursorX = x;
  Console.cursorY = y;
}

void ClearScreen() {
  for (ScreenCell& cell : Console.cells) cell = {' ', Console.attribute};
  Console.cursorX = Console.cursorY = 1;
}

void WriteText(std::string_view text) {
  for (char character : text) PutCharacter(static_cast<uint8_t>(character));
}

void WriteText(uint8_t character) { PutCharacter(character); }

void WriteLineEnd() {
  if (!Console.fullScreen) InlineOutput += '\n';
  Console.cursorX = 1;
  NextRow();
}

void PutCell(int index, uint8_t character, TextAttribute attribute) {
  Console.cells[index] = {character, attribute};
}

void PresentScreen() { Present(RenderEnd::Drawing, Delivery::Skippable); }

void DeliverNextFrame() { DeliverNext = true; }

void PollKeyboard() {
  PresentScreen();
  PumpInput(0);
}

bool KeyPressed() {
  PresentScreen();
  // Polling for a key that can never come would never end.
  if (Console.keys.empty() && !PumpInput(0) && Console.keys.empty()) InputEnded();
  // Bytes of a key that wait on the escape wait (a lone Esc) were typed all
  // the same: the rest of that wait tells what key they are.
  while (Console.keys.empty() && DecoderWaiting(Decoder)) PumpInput(EscapeWaitLeft());
  return !Console.keys.empty();
}

uint8_t ReadKey() {
  // A key typed ahead is no wait: the screen may go on being skipped then.
  Present(RenderEnd::Drawing, Console.keys.empty() ? Delivery::Always : Delivery::Skippable);
  while (Console.keys.empty()) {
    if (!PumpInput(EscapeWaitLeft()) && Console.keys.empty()) InputEnded();
    Present(RenderEnd::Drawing, Delivery::Always);  // a resize while waiting is redrawn at once
  }
  const uint8_t code = Console.keys.front();
  Console.keys.pop_front();
  Console.scanCodeNext = code == 0 && !Console.scanCodeNext;
  return code;
}

void ReadLine(std::string& line) {
  line.clear();
  const std::string& previous = Console.previousLine;
  int gap = 0;  // cells blanked before column 1 by erasing there
  for (;;) {
    const uint8_t code = ReadKey();
    switch (code) {
      case 0:
        ReadKey();  // an extended key: its scan code is ignored too
        break;
      case 13:
        WriteLineEnd();
        Console.previousLine = line;
        return;
      case 8:   // Backspace
      case 19:  // Ctrl-S
        EraseLastCharacter(line, gap);
        break;
      case 27:  // Esc
      case 1:   // Ctrl-A
        while (EraseLastCharacter(line, gap)) {
        }
        break;
      case 4:  // Ctrl-D: the next character of the previous line
        if (line.size() < previous.size())
          AppendToLine(line, static_cast<uint8_t>(previous[line.size()]));
        break;
      case 6:  // Ctrl-F: all that remains of the previous line
        while (line.size() < previous.size() && line.size() < LineLimit)
          AppendToLine(line, static_cast<uint8_t>(previous[line.size()]));
        break;
      default:
        if (code >= 32) AppendToLine(line, code);
    }
  }
}

void DelayMs(uint16_t milliseconds) {
  PresentScreen();
  if (milliseconds > 0) PlatformSleepMs(milliseconds);
}

void EndProgram(int code) {
  Present(RenderEnd::Settled, Delivery::Always);
  PlatformExit(code);
}

void RunTimeError(int code, uint16_t segment, uint16_t offset, const std::string& what) {
  char report[48];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", code % 1000, segment,
                offset);
  if (Console.fullScreen) {
    // The report is console output like DOS's: at the cursor, each character
    // in the colour of the cell it lands in, then a line end.
    for (const char* p = report; *p; ++p) {
      const int index = (Console.cursorY - 1) * ScreenColumns + (Console.cursorX - 1);
      const TextAttribute attribute = Console.attribute;
      Console.attribute = Console.cells[index].attribute;
      PutCharacter(static_cast<uint8_t>(*p));
      Console.attribute = attribute;
    }
    WriteLineEnd();
    Present(RenderEnd::Settled, Delivery::Always);
  } else {
    InlineOutput += std::string(report) + "\n";
    FlushInlineOutput();
  }
  PlatformWriteStderr("zymapp: " + what + "\n");
  PlatformExit(code);
}
