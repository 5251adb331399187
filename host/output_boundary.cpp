// A small scanner of the escape sequences of ECMA-48 as terminals take them:
// CAN and SUB cancel a sequence, ESC starts a new one anywhere.
#include "host/output_boundary.h"

namespace {

constexpr uint8_t Esc = 0x1b;
constexpr uint8_t Bel = 0x07;
constexpr uint8_t Can = 0x18;
constexpr uint8_t Sub = 0x1a;

void ScanGround(OutputBoundary& b, uint8_t byte) {
  if (b.utf8Left > 0 && (byte & 0xC0) == 0x80) {
    --b.utf8Left;
    return;
  }
  b.utf8Left = 0;  // a character cut short ends where the next one starts
  if (byte == Esc) {
    b.scan = OutputScan::Escape;
  } else if (b.utf8 && byte >= 0xC2 && byte <= 0xF4) {
    b.utf8Left = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  }
}

void ScanEscape(OutputBoundary& b, uint8_t byte) {
  if (byte == '[')
    b.scan = OutputScan::Csi;
  else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
    b.scan = OutputScan::String;
  else if (byte >= 0x20 && byte <= 0x2F)
    b.scan = OutputScan::Intermediate;
  else if (byte == Esc)
    b.scan = OutputScan::Escape;
  else if (byte >= 0x30 && byte <= 0x7E)
    b.scan = OutputScan::Ground;  // a two-byte sequence such as ESC 7 or ESC M
}

// Inside a sequence that a byte from `lowestFinal` to 0x7E ends; ESC starts
// a new one.
void ScanToFinal(OutputBoundary& b, uint8_t byte, uint8_t lowestFinal) {
  if (byte == Esc)
    b.scan = OutputScan::Escape;
  else if (byte >= lowestFinal && byte <= 0x7E)
    b.scan = OutputScan::Ground;
}

}  // namespace

OutputBoundary NewOutputBoundary(bool utf8) { return {utf8, OutputScan::Ground, 0}; }

bool OutputBoundaryAfter(OutputBoundary& b, uint8_t byte) {
  if ((byte == Can || byte == Sub) && b.scan != OutputScan::Ground) {
    b.scan = OutputScan::Ground;
    return AtOutputBoundary(b);
  }
  switch (b.scan) {
    case OutputScan::Ground:
      ScanGround(b, byte);
      break;
    case OutputScan::Escape:
      ScanEscape(b, byte);
      break;
    case OutputScan::Intermediate:
      ScanToFinal(b, byte, 0x30);
      break;
    case OutputScan::Csi:
      ScanToFinal(b, byte, 0x40);
      break;
    case OutputScan::String:
      if (byte == Bel)
        b.scan = OutputScan::Ground;
      else if (byte == Esc)
        b.scan = OutputScan::StringEscape;
      break;
    case OutputScan::StringEscape:
      b.scan = byte == '\\' ? OutputScan::Ground : OutputScan::String;
      break;
  }
  return AtOutputBoundary(b);
}

bool AtOutputBoundary(const OutputBoundary& b) {
  return b.scan == OutputScan::Ground && b.utf8Left == 0;
}
