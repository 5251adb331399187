#include "tests/fuzz/vt_parser_model.h"

namespace {

bool In(uint32_t c, uint32_t from, uint32_t to) { return c >= from && c <= to; }

// The transitions from any state.
bool Anywhere(VtModel& m, uint32_t c) {
  if (c == 0x18 || c == 0x1A) {
    m.state = VtState::Ground;
  } else if (c == 0x1B) {
    m.state = VtState::Escape;
  } else if (c == 0x90) {
    m.state = VtState::DcsEntry;
  } else if (c == 0x9B) {
    m.state = VtState::CsiEntry;
  } else if (c == 0x9D) {
    m.state = VtState::OscString;
  } else if (c == 0x98 || c == 0x9E || c == 0x9F) {
    m.state = VtState::SosPmApcString;
  } else if (In(c, 0x80, 0x9F)) {
    m.state = VtState::Ground;  // the other C1 controls, ST among them
  } else {
    return false;
  }
  return true;
}

// csi_entry / dcs_entry and csi_param / dcs_param share their shape.
VtState Parameters(uint32_t c, VtState current, VtState param, VtState intermediate, VtState ignore,
                   VtState done, bool entry) {
  if (In(c, 0x30, 0x39) || c == 0x3B) return param;
  if (In(c, 0x3C, 0x3F)) return entry ? param : ignore;
  if (c == 0x3A) return ignore;
  if (In(c, 0x20, 0x2F)) return intermediate;
  if (In(c, 0x40, 0x7E)) return done;
  return current;
}

// One code point. The diagram is drawn for 8-bit codes; a code point from
// U+00A0 up has no transition inside a sequence and is ignored there (data
// inside the strings).
void Step(VtModel& m, uint32_t c) {
  if (Anywhere(m, c)) return;
  switch (m.state) {
    case VtState::Ground:
      return;
    case VtState::Escape:
      if (In(c, 0x20, 0x2F))
        m.state = VtState::EscapeIntermediate;
      else if (c == 0x5B)
        m.state = VtState::CsiEntry;
      else if (c == 0x5D)
        m.state = VtState::OscString;
      else if (c == 0x50)
        m.state = VtState::DcsEntry;
      else if (c == 0x58 || c == 0x5E || c == 0x5F)
        m.state = VtState::SosPmApcString;
      else if (In(c, 0x30, 0x7E))
        m.state = VtState::Ground;
      return;
    case VtState::EscapeIntermediate:
      if (In(c, 0x30, 0x7E)) m.state = VtState::Ground;
      return;
    case VtState::CsiEntry:
    case VtState::CsiParam:
      m.state = Parameters(c, m.state, VtState::CsiParam, VtState::CsiIntermediate,
                           VtState::CsiIgnore, VtState::Ground, m.state == VtState::CsiEntry);
      return;
    case VtState::CsiIntermediate:
      if (In(c, 0x30, 0x3F))
        m.state = VtState::CsiIgnore;
      else if (In(c, 0x40, 0x7E))
        m.state = VtState::Ground;
      return;
    case VtState::CsiIgnore:
      if (In(c, 0x40, 0x7E)) m.state = VtState::Ground;
      return;
    case VtState::DcsEntry:
    case VtState::DcsParam:
      m.state =
          Parameters(c, m.state, VtState::DcsParam, VtState::DcsIntermediate, VtState::DcsIgnore,
                     VtState::DcsPassthrough, m.state == VtState::DcsEntry);
      return;
    case VtState::DcsIntermediate:
      if (In(c, 0x30, 0x3F))
        m.state = VtState::DcsIgnore;
      else if (In(c, 0x40, 0x7E))
        m.state = VtState::DcsPassthrough;
      return;
    case VtState::DcsPassthrough:
    case VtState::DcsIgnore:
    case VtState::SosPmApcString:
      return;  // until ST, CAN or SUB
    case VtState::OscString:
      if (c == 0x07) m.state = VtState::Ground;  // BEL ends an OSC too, as xterm has it
      return;
  }
}

// Starts a character at `byte` (no continuation due).
void Begin(VtModel& m, uint8_t byte) {
  if (byte < 0x80) {
    Step(m, byte);
  } else if (In(byte, 0xC2, 0xDF)) {
    m.partial = byte & 0x1F, m.needed = 1, m.low = 0x80, m.high = 0xBF;
  } else if (In(byte, 0xE0, 0xEF)) {
    m.partial = byte & 0x0F, m.needed = 2;
    m.low = byte == 0xE0 ? 0xA0 : 0x80;
    m.high = byte == 0xED ? 0x9F : 0xBF;
  } else if (In(byte, 0xF0, 0xF4)) {
    m.partial = byte & 0x07, m.needed = 3;
    m.low = byte == 0xF0 ? 0x90 : 0x80;
    m.high = byte == 0xF4 ? 0x8F : 0xBF;
  } else {
    m.illFormedSeen = true;
    Step(m, 0xFFFD);
  }
}

}  // namespace

VtModel NewVtModel(bool utf8) { return VtModel{utf8, VtState::Ground, 0, 0, 0, 0, false}; }

void VtModelFeed(VtModel& m, uint8_t byte) {
  if (!m.utf8) {
    // Code page 437: the bytes from 0x80 are glyphs, never C1 controls.
    Step(m, byte < 0x80 ? byte : 0xFFFD);
    return;
  }
  if (m.needed == 0) {
    Begin(m, byte);
    return;
  }
  if (In(byte, m.low, m.high)) {
    m.partial = (m.partial << 6) | (byte & 0x3F);
    m.low = 0x80, m.high = 0xBF;
    if (--m.needed == 0) Step(m, m.partial);
    return;
  }
  // The character so far is one ill-formed piece; this byte starts anew.
  m.needed = 0;
  m.illFormedSeen = true;
  Step(m, 0xFFFD);
  Begin(m, byte);
}

bool VtModelAtGround(const VtModel& m) { return m.state == VtState::Ground && m.needed == 0; }
