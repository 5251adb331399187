// The colour-ramp effects: a text that flares up and fades to black in place,
// and a line typed in one glowing character at a time.
#include "effects/flash.h"

#include "screen/console.h"

void FlashText(uint8_t x, uint8_t y, std::string_view text, uint8_t first, uint8_t second,
               uint8_t third) {
  struct Step {
    uint8_t colour;
    uint16_t holdMs;
  };
  const Step steps[] = {{first, 200}, {second, 200}, {third, 500}, {second, 200}, {first, 200}};
  for (const Step& step : steps) {
    SetTextColor(step.colour);
    MoveCursor(x, y);
    WriteText(text);
    DelayMs(step.holdMs);
  }
  // Black on the black background: the text vanishes but stays in its cells.
  SetTextColor(0);
  MoveCursor(x, y);
  WriteText(text);
  WriteLineEnd();
}

void TypeInLine(uint8_t y, uint8_t first, uint8_t second, uint8_t third, uint16_t pause,
                std::string_view text) {
  const uint16_t holds[] = {static_cast<uint16_t>(pause + 5), static_cast<uint16_t>(pause + 3),
                            pause};
  const uint8_t colours[] = {first, second, third};
  for (size_t index = 0; index < text.size(); ++index) {
    const uint8_t x = static_cast<uint8_t>(index + 1);
    for (int pass = 0; pass < 3; ++pass) {
      MoveCursor(x, y);
      SetTextColor(colours[pass]);
      WriteText(static_cast<uint8_t>(text[index]));
      DelayMs(holds[pass]);
    }
  }
}
