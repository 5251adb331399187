// Application files as text: code page 437 as a PC screen shows it, CR LF as
// the reader's line end, and the alias from each form's own layout.
#include "spoolctl/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "forms/answers.h"
#include "forms/application_file.h"

namespace {

TEST(ApplicationText, ShowsCodePage437AsUnicodeLineByLine) {
  struct Case {
    std::string bytes;
    std::string lineEnd;
    bool ascii;
    std::string text;
  };
  const Case cases[] = {
      {"A\r\nB\r\n", "\n", false, "A\nB\n"},
      {"A\r\nB\r\n", "\r\n", false, "A\r\nB\r\n"},
      // The accented letters, the shades and blocks, the no-break space.
      {"\x81\xe1\xb0\xb1\xb2\xdb\xff\r\n", "\n", false, "üß░▒▓█\u00a0\n"},
      // Controls are shown as their glyphs, never sent: ESC, BEL, NUL, a lone CR or LF.
      {std::string("\x1b[2J\x07\0\r", 7) + "x\ny", "\n", false, "←[2J• ♪x◙y"},
      {"\x81"
       "ber \xb0\r\n",
       "\n", true, "?ber ?\n"},
      {"", "\n", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApplicationText(c.bytes, c.lineEnd, c.ascii), c.text) << c.text;
}

// Each form's file as the program writes it.
std::string WrittenFile(int16_t kind, const std::string& alias) {
  const auto saved = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "zymapp-text-XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  EXPECT_EQ(chdir(pattern.c_str()), 0);
  FormAnswers = {};
  FormAnswers.alias = alias;
  FormAnswers.realName = "ALIAS : not this";
  WriteApplicationFile(kind);
  const char* names[] = {"", "DISTRO.APP", "COURIER.APP", "ARTIST.APP"};
  std::ifstream in(names[kind], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(pattern);
  return bytes;
}

TEST(ApplicationText, FindsTheAliasInEveryForm) {
  for (int16_t kind = 1; kind <= 3; ++kind) {
    EXPECT_EQ(ApplicationAlias(WrittenFile(kind,
                                           "  Dr. \x81"
                                           "berfu\xe1 : x \xff ")),
              "Dr. überfuß : x")
        << kind;
    EXPECT_EQ(ApplicationAlias(WrittenFile(kind, "")), "") << kind;
  }
  EXPECT_EQ(ApplicationAlias(WrittenFile(2, "\x81"), true), "?");
  // Not an application's layout.
  for (const char* bytes : {"", "one\r\ntwo\r\n", "one\r\ntwo\r\nno colon\r\n"})
    EXPECT_EQ(ApplicationAlias(bytes), "") << bytes;
}

TEST(ApplicationText, FormLabels) {
  EXPECT_EQ(FormLabel("COURIER.APP"), "courier");
  EXPECT_EQ(FormLabel("DISTRO.APP"), "distro");
  EXPECT_EQ(FormLabel("ARTIST.APP"), "artist");
}

}  // namespace
