// What the host puts into the program's output: the boundary scanner that
// decides where, and the file-transfer sequence a web page takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_transfer.h"
#include "host/output_boundary.h"
#include "tests/fuzz/boundary_judge.h"

namespace {

// The offsets (after byte N) at which `bytes` stands at a boundary.
std::vector<size_t> Boundaries(const std::string& bytes, bool utf8) {
  OutputBoundary boundary = NewOutputBoundary(utf8);
  std::vector<size_t> at;
  for (size_t index = 0; index < bytes.size(); ++index)
    if (OutputBoundaryAfter(boundary, static_cast<uint8_t>(bytes[index]))) at.push_back(index + 1);
  return at;
}

TEST(OutputBoundary, OnlyBetweenWholeSequencesAndCharacters) {
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
    std::vector<size_t> boundaries;
  } cases[] = {
      {"plain text", "ab", true, {1, 2}},
      {"CSI with parameters", "\x1b[0;97;40mx", true, {10, 11}},
      {"private CSI", "\x1b[?25l", true, {6}},
      {"two-byte escapes",
       "\x1b"
       "7\x1bM",
       true,
       {2, 4}},
      {"charset designation", "\x1b(B.", true, {3, 4}},
      {"OSC ended by BEL", "\x1b]0;t\x07z", true, {6, 7}},
      {"OSC ended by ST", "\x1b]0;t\x1b\\z", true, {7, 8}},
      {"CAN cancels a sequence", "\x1b[3\x18y", true, {4, 5}},
      {"ESC restarts a sequence", "\x1b[3\x1b[Hq", true, {6, 7}},
      {"UTF-8 characters whole", "\xe2\x96\x84\xc3\xbc!", true, {3, 5, 6}},
      {"a character cut short", "\xe2\x96z", true, {3}},
      {"code page 437: every byte a character", "\xe2\x96\x84\xff", false, {1, 2, 3, 4}},
      {"ESC inside an OSC ends it and begins a sequence",
       "\x1b]0;t\x1b(\x07"
       "B.",
       true,
       {9, 10}},
      {"DCS ends at ST, not BEL", "\x1bPq#\x07x\x1b\\z", true, {8, 9}},
      {"APC ended by CAN",
       "\x1b_a\x07"
       "b\x18"
       "c",
       true,
       {6, 7}},
      {"SOS and PM end at ST", "\x1bXa\x07\x1b\\\x1b^b\x07\x1b\\", true, {6, 12}},
      {"UTF-8 inside an OSC", "\x1b]0;\xc3\xa9\x07", true, {7}},
      {"C1 controls in UTF-8: CSI, OSC, DCS and ST",
       "\xc2\x9b"
       "31mx\xc2\x9d"
       "0;t\x07\xc2\x90q\xc2\x9cy",
       true,
       {5, 6, 12, 17, 18}},
      {"code page 437: 0x9B is a glyph, not CSI",
       "\x9b"
       "1m",
       false,
       {1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(Boundaries(c.bytes, c.utf8), c.boundaries) << c.name;
}

// Inputs on which the scanner once disagreed with the model of a terminal's
// parser (the output-boundary fuzz target's finds).
TEST(OutputBoundary, AgreesWithTheTerminalModel) {
  const std::string inputs[] = {
      "\x18\xc2\x9e",      // C1 PM in UTF-8 is not a character
      "\x10\x1b\xc2\x8a",  // a C1 control after ESC ends the escape
      "\x1b\xc2\x9b"
      "1m",  // C1 CSI after ESC
      "\x1b]0;t\x1b(\x07"
      "B",  // ESC inside an OSC
      "\x1bPq\x07"
      "x\x1b\\",  // BEL inside a DCS
  };
  for (const std::string& input : inputs)
    for (bool utf8 : {true, false})
      EXPECT_EQ(
          JudgeOutputBoundaries(reinterpret_cast<const uint8_t*>(input.data()), input.size(), utf8),
          "")
          << testing::PrintToString(input) << (utf8 ? " in UTF-8" : " in code page 437");
}

TEST(FileTransfer, Base64OfTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : vectors) EXPECT_EQ(Base64(plain), encoded) << plain;
}

TEST(FileTransfer, SequenceNamesSizesAndCarriesTheFile) {
  const std::string bytes("A\r\n\xff\x00", 5);
  EXPECT_EQ(FileTransferSequence("COURIER.APP", bytes),
            "\x1b]1337;File=name=Q09VUklFUi5BUFA=;size=5;inline=0:QQ0K/wA=\x07");
}

}  // namespace
