// Where the host may put bytes of its own into the program's output: only
// between whole escape sequences and whole characters, never inside a
// control sequence (ESC [ ... final), a control string (ESC ] ... BEL or ST,
// ESC P / X / ^ / _ ... ST), or a UTF-8 character's bytes.
#pragma once

#include <cstdint>

enum class OutputScan : uint8_t {
  Ground,        // between characters and sequences
  Escape,        // after ESC
  Intermediate,  // ESC and intermediate bytes (0x20-0x2F): a final byte comes
  Csi,           // ESC [ and its parameters
  Osc,           // ESC ]: until BEL or ST
  String,        // ESC P, X, ^ or _ (DCS, SOS, PM, APC): until ST
};

struct OutputBoundary {
  bool utf8;  // the output is UTF-8 (else one byte is one character)
  OutputScan scan;
  uint8_t lead;      // the first byte of the UTF-8 character under way (0: none)
  uint8_t utf8Left;  // its continuation bytes still due
};

OutputBoundary NewOutputBoundary(bool utf8);

// Takes the next byte of the program's output; true when the output is at a
// boundary after it.
bool OutputBoundaryAfter(OutputBoundary& boundary, uint8_t byte);

// True when the output so far ends at a boundary.
bool AtOutputBoundary(const OutputBoundary& boundary);
