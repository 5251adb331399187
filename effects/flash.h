// Colour-ramp text effects.
#pragma once

#include <cstdint>
#include <string_view>

// Writes `text` at (x, y) in first, second, third, second, first (200, 200,
// 500, 200, 200 ms), then in colour 0; ends at column 1 of the row below.
void FlashText(uint8_t x, uint8_t y, std::string_view text, uint8_t first, uint8_t second,
               uint8_t third);

// Types `text` from column 1 of row y, each character in first, second and
// third (pause + 5, pause + 3, pause ms); ends in colour third.
void TypeInLine(uint8_t y, uint8_t first, uint8_t second, uint8_t third, uint16_t pause,
                std::string_view text);
