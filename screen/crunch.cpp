// The crunched-image decoder: one pass over the bytes, straight into the cells.
#include "screen/crunch.h"

#include <cstdint>

#include "screen/console.h"

void UncrunchImage(const CrunchedImage& image, int destination) {
  if (image.length == 0) return;
  TextAttribute attribute = 0;
  // Wider than the destination: from any int, what a stream of at most 65535
  // bytes adds (at most 256 cells a byte) stays in range, never wrapping
  // round onto the screen.
  int64_t position = destination;
  int64_t lineStart = destination;
  const uint8_t* byte = image.bytes;
  int left = image.length;

  auto put = [&](uint8_t character) {
    if (position >= 0 && position < ScreenCellCount)
      PutCell(static_cast<int>(position), character, attribute);
    ++position;
  };

  while (left > 0) {
    const uint8_t code = *byte;
    if (code < 16) {
      attribute = static_cast<TextAttribute>((attribute & 0xF0) | code);
    } else if (code < 24) {
      attribute = static_cast<TextAttribute>((attribute & 0x8F) | ((code - 16) << 4));
    } else if (code == 24) {
      lineStart += ScreenColumns;
      position = lineStart;
    } else if (code == 25) {
      if (left < 2) break;
      for (int count = byte[1] + 1; count > 0; --count) put(' ');
      byte += 2;
      left -= 2;
      continue;
    } else if (code == 26) {
      if (left < 3) break;
      for (int count = byte[1] + 1; count > 0; --count) put(byte[2]);
      byte += 3;
      left -= 3;
      continue;
    } else if (code == 27) {
      attribute ^= 0x80;
    } else if (code >= 32) {
      put(code);
    }
    ++byte;
    --left;
  }
  PresentScreen();
}
