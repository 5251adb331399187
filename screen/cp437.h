// Code page 437 and Unicode, both ways.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point that shows byte `character` as a PC screen does.
uint16_t Cp437ToUnicode(uint8_t character);

// The code page 437 byte of `codePoint`, or -1 when it has none. The bytes
// 1-31 and 127 come back for their PC glyphs (U+2191 gives 24).
int UnicodeToCp437(uint32_t codePoint);

// Appends `codePoint` (below U+10000) to `out` in UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
