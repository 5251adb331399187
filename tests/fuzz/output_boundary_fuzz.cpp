// libFuzzer target for the output-boundary scanner against the model of a
// terminal's parser (tests/fuzz/boundary_judge.h), in UTF-8 and in code
// page 437.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "tests/fuzz/boundary_judge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  for (bool utf8 : {true, false})
    if (!JudgeOutputBoundaries(bytes, size, utf8).empty()) std::abort();
  return 0;
}
