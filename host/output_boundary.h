// Where the host may put bytes of its own into the program's output: only
// between whole escape sequences and whole characters, never inside ESC [
// ... final, ESC ] ... BEL or ESC \, or a UTF-8 character's bytes.
#pragma once

#include <cstdint>

enum class OutputScan : uint8_t {
  Ground,        // between characters and sequences
  Escape,        // after ESC
  Intermediate,  // ESC and intermediate bytes (0x20-0x2F): a final byte comes
  Csi,           // ESC [ and its parameters
  String,        // ESC ] (and P, X, ^, _): until BEL or ESC backslash
  StringEscape,  // ESC inside such a string
};

struct OutputBoundary {
  bool utf8;  // the output is UTF-8 (else one byte is one character)
  OutputScan scan;
  uint8_t utf8Left;  // continuation bytes still due
};

OutputBoundary NewOutputBoundary(bool utf8);

// Takes the next byte of the program's output; true when the output is at a
// boundary after it.
bool OutputBoundaryAfter(OutputBoundary& boundary, uint8_t byte);

// True when the output so far ends at a boundary.
bool AtOutputBoundary(const OutputBoundary& boundary);
