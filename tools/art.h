// Picture sources (art/*.pic) and the crunched streams made from them.
//
// A source is UTF-8 text: '#' comment lines, "name:" and "newlines:" lines,
// then three sections of one line per picture row: "--- text" (the row's
// glyphs as a PC shows them), "--- foreground" (a hex digit per cell) and
// "--- background" (a digit 0-7 per cell). The foreground line's length is
// the row's drawn width; an empty one marks a row the picture skips.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

struct ArtPicture {
  std::string name;                           // the constant's name, e.g. MainPicture
  int newlines;                               // new-line codes at the end of the stream
  std::vector<std::vector<ScreenCell>> rows;  // each row's cells from column 0; empty: skipped
};

// Reads the source text `source` of the file `fileName` into `picture`.
// On a fault returns false with `error` as "fileName:line: message".
bool ParseArtPicture(std::string_view source, std::string_view fileName, ArtPicture& picture,
                     std::string& error);

// The stream that UncrunchImage decodes back into exactly the picture's cells:
// a foreground and a background code, then each row from its column 0 with
// colour codes where the colour changes and runs where cells repeat, a
// new-line code after each row (empty rows are a bare one), and new-line codes
// at the end up to `newlines` in all. Characters 0-31 go through the run code.
std::vector<uint8_t> CrunchArtPicture(const ArtPicture& picture);
