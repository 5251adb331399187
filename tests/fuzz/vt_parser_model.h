// A model of a terminal's input parser, written from the DEC VT500-series
// state diagram (ground, escape, escape intermediate, the CSI and DCS
// states, OSC string, SOS/PM/APC string) with a UTF-8 decoder in front, as
// UTF-8 terminals work: the decoder turns bytes into code points (each
// ill-formed piece one U+FFFD, by the maximal-subpart rule), and the code
// points U+0080-U+009F are the C1 controls. In code page 437 every byte is
// one character and 0x80-0xFF are glyphs. The judge of the output-boundary
// scanner.
#pragma once

#include <cstdint>

enum class VtState : uint8_t {
  Ground,
  Escape,
  EscapeIntermediate,
  CsiEntry,
  CsiParam,
  CsiIntermediate,
  CsiIgnore,
  DcsEntry,
  DcsParam,
  DcsIntermediate,
  DcsPassthrough,
  DcsIgnore,
  OscString,
  SosPmApcString,
};

struct VtModel {
  bool utf8;
  VtState state;
  uint32_t partial;    // the code point decoded so far
  int needed;          // continuation bytes still due (0: between characters)
  uint8_t low, high;   // the range the next continuation byte must be in
  bool illFormedSeen;  // the decoder has met ill-formed UTF-8
};

VtModel NewVtModel(bool utf8);

// Feeds one byte.
void VtModelFeed(VtModel& model, uint8_t byte);

// In ground state between whole characters.
bool VtModelAtGround(const VtModel& model);
