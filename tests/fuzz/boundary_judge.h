// The output-boundary scanner judged by the model of a terminal's parser,
// for the fuzz target and the regression cases alike: every boundary the
// scanner reports is a point where the terminal stands in ground state
// between whole characters; and where the terminal does (in code page 437
// always, in UTF-8 up to the first ill-formed byte, past which the scanner
// may wait longer), the scanner reports one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/output_boundary.h"
#include "tests/fuzz/vt_parser_model.h"

// Empty when the scanner and the model agree on `bytes`; else where not.
inline std::string JudgeOutputBoundaries(const uint8_t* bytes, size_t size, bool utf8) {
  OutputBoundary scanner = NewOutputBoundary(utf8);
  VtModel model = NewVtModel(utf8);
  for (size_t index = 0; index < size; ++index) {
    const bool boundary = OutputBoundaryAfter(scanner, bytes[index]);
    VtModelFeed(model, bytes[index]);
    const std::string at = " after byte " + std::to_string(index + 1);
    if (boundary != AtOutputBoundary(scanner)) return "the scanner contradicts itself" + at;
    if (boundary && !VtModelAtGround(model)) return "a boundary inside a sequence" + at;
    if (!boundary && VtModelAtGround(model) && !model.illFormedSeen)
      return "a boundary missed" + at;
  }
  return "";
}
