// A small scanner of the escape sequences of ECMA-48 as terminals take them:
// CAN and SUB cancel a sequence, ESC starts a new one anywhere (ESC \ is the
// string terminator ST, any other byte after it begins a new sequence). In
// UTF-8 the characters U+0080-U+009F are the C1 controls, with the same
// meaning as their 7-bit forms ESC @ to ESC _. Other characters from 0x80 up
// inside a sequence are passed over: a terminal may drop them or end the
// sequence, and waiting for a plain final byte is right for both.
#include "host/output_boundary.h"

namespace {

constexpr uint8_t Esc = 0x1b;
constexpr uint8_t Bel = 0x07;
constexpr uint8_t Can = 0x18;
constexpr uint8_t Sub = 0x1a;

// The state a control sequence or string introducer (the byte after ESC, or
// a C1 control less 0x40) starts; Ground for the other escapes.
OutputScan Introduced(uint8_t final) {
  switch (final) {
    case '[':
      return OutputScan::Csi;
    case ']':
      return OutputScan::Osc;
    case 'P':
    case 'X':
    case '^':
    case '_':
      return OutputScan::String;
    default:
      return OutputScan::Ground;
  }
}

// One character of the output: a byte below 0x80, a code page 437 byte, a
// whole UTF-8 character (`character` is then its lead byte), or with `c1` a
// C1 control (`character` is then its code, 0x80-0x9F).
void ScanCharacter(OutputBoundary& b, uint8_t character, bool c1) {
  if (c1) {
    b.scan = Introduced(static_cast<uint8_t>(character - 0x40));
    return;
  }
  if (character == Esc) {
    b.scan = OutputScan::Escape;
    return;
  }
  if (character == Can || character == Sub) {
    b.scan = OutputScan::Ground;
    return;
  }
  switch (b.scan) {
    case OutputScan::Ground:
      break;
    case OutputScan::Escape:
      if (character >= 0x20 && character <= 0x2F)
        b.scan = OutputScan::Intermediate;
      else if (character >= 0x30 && character <= 0x7E)
        b.scan = Introduced(character);
      break;
    case OutputScan::Intermediate:
      if (character >= 0x30 && character <= 0x7E) b.scan = OutputScan::Ground;
      break;
    case OutputScan::Csi:
      if (character >= 0x40 && character <= 0x7E) b.scan = OutputScan::Ground;
      break;
    case OutputScan::Osc:
      if (character == Bel) b.scan = OutputScan::Ground;
      break;
    case OutputScan::String:
      break;
  }
}

}  // namespace

OutputBoundary NewOutputBoundary(bool utf8) { return {utf8, OutputScan::Ground, 0, 0}; }

bool OutputBoundaryAfter(OutputBoundary& b, uint8_t byte) {
  if (!b.utf8 || byte < 0x80) {
    b.utf8Left = 0;  // a UTF-8 character cut short ends where the next one starts
    ScanCharacter(b, byte, false);
  } else if (b.utf8Left > 0 && (byte & 0xC0) == 0x80) {
    const bool c1 = b.lead == 0xC2 && byte <= 0x9F;  // U+0080-U+009F
    if (--b.utf8Left == 0) ScanCharacter(b, c1 ? byte : b.lead, c1);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    b.lead = byte;
    b.utf8Left = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  } else {
    b.utf8Left = 0;
    ScanCharacter(b, byte, false);  // a byte no UTF-8 character starts with
  }
  return AtOutputBoundary(b);
}

bool AtOutputBoundary(const OutputBoundary& b) {
  return b.scan == OutputScan::Ground && b.utf8Left == 0;
}
