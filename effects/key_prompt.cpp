// The key prompt: a framed text with a three-character highlight sweeping
// back and forth while the Num Lock and Scroll Lock lights take turns. The
// keyboard is polled once per sweep cycle; the key that ends the wait is read
// and thrown away, and the prompt erases itself.
#include "effects/key_prompt.h"

#include "screen/console.h"
#include "screen/display.h"

namespace {

constexpr uint8_t Square = 254;

struct Prompt {
  uint8_t x, y;
  uint8_t base, edge, centre;
  std::string_view text;
};

// One highlight step at text position i (1-based): the window i..i+2 in edge,
// centre, edge colours for 50 ms, then back to the base colour.
void ShimmerSweep(const Prompt& prompt, int i) {
  const uint8_t column = static_cast<uint8_t>(prompt.x + 3 + i);
  const auto character = [&](int position) {
    return static_cast<uint8_t>(prompt.text[static_cast<size_t>(position - 1)]);
  };
  MoveCursor(column, prompt.y);
  SetTextColor(prompt.edge);
  WriteText(character(i));
  SetTextColor(prompt.centre);
  WriteText(character(i + 1));
  SetTextColor(prompt.edge);
  WriteText(character(i + 2));
  DelayMs(50);
  SetTextColor(prompt.base);
  MoveCursor(column, prompt.y);
  WriteText(character(i));
  WriteText(character(i + 1));
  WriteText(character(i + 2));
}

void DrawFrame(const Prompt& prompt) {
  MoveCursor(prompt.x, prompt.y);
  SetTextColor(8);
  WriteText(Square);
  SetTextColor(3);
  WriteText(Square);
  SetTextColor(11);
  WriteText(Square);
  WriteText(' ');
  SetTextColor(prompt.base);
  WriteText(prompt.text);
  SetTextColor(11);
  WriteText(' ');
  WriteText(Square);
  SetTextColor(3);
  WriteText(Square);
  SetTextColor(8);
  WriteText(Square);
}

// The frame's cells written again in colour 0: invisible on black.
void EraseFrame(const Prompt& prompt) {
  MoveCursor(prompt.x, prompt.y);
  SetTextColor(0);
  WriteText('[');
  WriteText(Square);
  WriteText("  ");
  WriteText(prompt.text);
  WriteText("  ");
  WriteText(Square);
  WriteText(']');
  WriteLineEnd();
}

}  // namespace

void KeyPrompt(uint8_t x, uint8_t y, uint8_t base, uint8_t edge, uint8_t centre,
               std::string_view text) {
  const Prompt prompt = {x, y, base, edge, centre, text};
  const int last = static_cast<int>(text.size()) - 2;  // the highlight's last position
  CursorOff();
  DrawFrame(prompt);
  DeliverNextFrame();  // the prompt shows at once; a slow terminal may miss its sweeps
  for (;;) {
    NumLockOn();
    for (int i = 1; i <= last; ++i) ShimmerSweep(prompt, i);
    NumLockOff();
    ScrollLockOn();
    DelayMs(5);
    for (int i = last; i >= 1; --i) ShimmerSweep(prompt, i);
    ScrollLockOff();
    DelayMs(5);
    if (KeyPressed()) break;
  }
  ReadKey();
  EraseFrame(prompt);
  SetTextColor(7);
  CursorOn();
  NumLockOn();
}
