// What the host puts into the program's output: the boundary scanner that
// decides where, and the file-transfer sequence a web page takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_transfer.h"
#include "host/output_boundary.h"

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
  };
  for (const auto& c : cases) EXPECT_EQ(Boundaries(c.bytes, c.utf8), c.boundaries) << c.name;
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
