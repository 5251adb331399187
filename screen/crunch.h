// Crunched screen images: a run-length byte stream of characters, colour
// codes, new lines and runs, decoded straight into the console's cells.
//
//   0-15   foreground          16-23  background (byte - 16)
//   24     new line             25 n   n + 1 blanks
//   26 n c n + 1 copies of c    27     blink toggle
//   28-31  ignored              32-255 the byte as a character
#pragma once

#include <cstdint>

struct CrunchedImage {
  const uint8_t* bytes;
  uint16_t length;
};

// Decodes `image` with its first row starting at cell `destination`
// (80 * (y - 1) + (x - 1)), which may lie above or below the screen; cells
// off the screen are skipped. Does not move the cursor or change the console's
// colours. The drawn cells are visible when it returns.
void UncrunchImage(const CrunchedImage& image, int destination);
