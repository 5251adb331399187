// The framed, shimmering prompt that waits for one key and erases itself.
#pragma once

#include <cstdint>
#include <string_view>

void KeyPrompt(uint8_t x, uint8_t y, uint8_t base, uint8_t edge, uint8_t centre,
               std::string_view text);
