// The message of one application: base64, encoded words for a non-ASCII
// alias, folded headers, the date, and the whole message's parts.
#include "spoolctl/message.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// An independent base64 decoder for reading what was encoded.
std::string Unbase64(std::string_view text) {
  // A character's position in this string is its six-bit value.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0, count = 0;
  for (const char c : text) {
    const size_t value = alphabet.find(c);
    // Line feeds and the '=' padding are not in the alphabet and are skipped, so wrapped text can
    // be passed in whole.
    if (value == std::string::npos) continue;
    // Only the low `count` bits are still to be written; older ones shift out of the top. For
    // "Zg==", 25 and 32 give 1632 with 12 bits held; shifting right by 4 gives 102, 'f', and the
    // four bits left over are dropped.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line feed and adds no empty line after a final one, so the lengths checked
  // below are without line ends.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SpoolMessage, Base64InLinesOf76) {
  // RFC 4648's test vectors.
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg==\n"},
                                                         {"fo", "Zm8=\n"},
                                                         {"foo", "Zm9v\n"},
                                                         {"foob", "Zm9vYg==\n"},
                                                         {"fooba", "Zm9vYmE=\n"},
                                                         {"foobar", "Zm9vYmFy\n"}};
  for (const auto& [bytes, encoded] : vectors) EXPECT_EQ(Base64Lines(bytes), encoded) << bytes;
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  // 512 bytes make 171 groups of four, which is 684 characters or nine lines of 76. Two bytes are
  // left for the last group, so padding is covered as well.
  all += all;
  const std::string encoded = Base64Lines(all);
  const std::vector<std::string> lines = Lines(encoded);
  // The last line is left out because it may be shorter. Writing i + 1 on the left keeps an empty
  // list from wrapping below zero.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u);
  EXPECT_EQ(Unbase64(encoded), all);
}

TEST(SpoolMessage, NonAsciiHeaderTextAsEncodedWords) {
  EXPECT_EQ(HeaderText("Ann Lee"), "Ann Lee");
  EXPECT_EQ(HeaderText("Dr. Überfuß"), "=?UTF-8?B?RHIuIMOcYmVyZnXDnw==?=");
  // Text that looks like an encoded word, and controls, are encoded too.
  EXPECT_EQ(HeaderText("=?x?="), "=?UTF-8?B?PT94Pz0=?=");
  // A bare line feed would end the header line, so this text is encoded although it is all ASCII.
  EXPECT_EQ(HeaderText("a\nb"), "=?UTF-8?B?YQpi?=");
  // A long alias: words of at most 75 characters, each whole UTF-8.
  std::string text;
  // 30 times 3 + 2 bytes is 150. A word of 75 characters has 63 left for base64, so 60 in whole
  // groups, or 45 bytes: at least four words are needed.
  for (int i = 0; i < 30; ++i) text += "░ü";
  const std::string encoded = HeaderText(text);
  std::string decoded;
  std::istringstream words(encoded);
  // Extraction splits at any white space, so it does not matter whether words are parted by a
  // space or by a fold.
  for (std::string word; words >> word;) {
    EXPECT_LE(word.size(), 75u);
    ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
    ASSERT_EQ(word.substr(word.size() - 2), "?=") << word;
    // The opening "=?UTF-8?B?" is 10 characters and the closing "?=" 2, hence the 12.
    const std::string piece = Unbase64(word.substr(10, word.size() - 12));
    // A word that began inside a character would start with a continuation byte and match neither
    // of the two.
    EXPECT_TRUE(piece.rfind("\xe2\x96\x91", 0) == 0 || piece.rfind("\xc3\xbc", 0) == 0) << word;
    // The pieces are joined with nothing between them, as a mail reader drops the white space
    // between neighbouring encoded words.
    decoded += piece;
  }
  EXPECT_EQ(decoded, text);
}

TEST(SpoolMessage, FoldedHeadersUnfoldToTheirValue) {
  EXPECT_EQ(FoldedHeader("To", "pr@example.org"), "To: pr@example.org\n");
  const std::string value =
      "ZYMBRAL courier application: " + HeaderText(std::string(60, 'x') + "ü  and  two  spaces");
  const std::string folded = FoldedHeader("Subject", value);
  const std::vector<std::string> lines = Lines(folded);
  // Without at least one fold the checks on continuation lines would have nothing to look at.
  EXPECT_GT(lines.size(), 1u);
  std::string unfolded;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 78u) << line;
    // Only the line feeds are gone here. The space that starts a continuation line must be one the
    // value already had, or the comparison below would find one too many.
    unfolded += line;
  }
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i][0], ' ') << lines[i];
  EXPECT_EQ(unfolded, "Subject: " + value);
  EXPECT_EQ(folded.back(), '\n');
}

TEST(SpoolMessage, DatesInUtc) {
  EXPECT_EQ(MailDate(0), "Thu, 1 Jan 1970 00:00:00 +0000");
  EXPECT_EQ(MailDate(1766396712), "Mon, 22 Dec 2025 09:45:12 +0000");
  // Hours and minutes keep their leading zero, while the day in the first date has none.
  EXPECT_EQ(MailDate(1798171525), "Fri, 25 Dec 2026 04:05:25 +0000");
}

TEST(SpoolMessage, TheWholeMessage) {
  MessageInput input;
  input.from = "zymapp@board.example";
  input.to = "pr@example.org";
  input.host = "board.example";
  input.spoolName = "20251222T094512Z.s4711.1.COURIER.APP";
  input.form = "COURIER.APP";
  // The form is in code page 437, where \x81 is ü and \xe1 is ß. The literal is split after \x81
  // because the "be" that follows are hex digits and would be read into the escape.
  input.bytes =
      "ZYMBRAL CoURiER APPLiCATioN...\r\n\r\nALIAS       : Dr. \x81"
      "berfu\xe1\r\n"
      "\xb0\xb1\xb2 \x07\xff\r\n";
  // One unbroken line of 200 blocks, 600 bytes as UTF-8, could not stay within the 78 characters
  // checked below unless it were encoded.
  input.bytes += std::string(200, '\xdb') + "\r\n";
  input.date = 1766396712;
  const std::string message = BuildMessage(input);
  // The form's own CR LF pairs are inside the base64, so no carriage return may show in the
  // message.
  EXPECT_EQ(message.find('\r'), std::string::npos) << "LF line ends for sendmail's input";
  const std::vector<std::string> lines = Lines(message);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;

  const size_t end = message.find("\n\n");
  ASSERT_NE(end, std::string::npos);
  // The + 1 keeps the line feed of the last header and leaves out the blank line.
  const std::string headers = message.substr(0, end + 1);
  // Base64 has no '_', so no encoded line can be mistaken for this boundary.
  const std::string boundary = "=_zymapp_" + input.spoolName;
  EXPECT_EQ(headers,
            "From: zymapp@board.example\n"
            "To: pr@example.org\n"
            "Subject: ZYMBRAL courier application: =?UTF-8?B?RHIuIMO8YmVyZnXDnw==?=\n"
            "Date: Mon, 22 Dec 2025 09:45:12 +0000\n"
            "Message-ID: <20251222T094512Z.s4711.1.COURIER.APP@board.example>\n"
            "MIME-Version: 1.0\n"
            "Content-Type: multipart/mixed;\n boundary=\"" +
                boundary + "\"\n");

  // The parts between the boundaries: the text, then the attachment.
  std::vector<std::string> parts;
  // The line feed before the dashes belongs to the delimiter, not to the part, and it keeps the
  // boundary named in the Content-Type header from matching.
  const std::string delimiter = "\n--" + boundary;
  size_t at = message.find(delimiter);
  ASSERT_NE(at, std::string::npos);
  while (true) {
    at += delimiter.size();
    // `at` is now just past a boundary: "--" there closes the message, anything else starts a part
    // that must have another delimiter after it.
    if (message.compare(at, 3, "--\n") == 0) {
      EXPECT_EQ(at + 3, message.size()) << "nothing after the closing boundary";
      break;
    }
    const size_t next = message.find(delimiter, at);
    ASSERT_NE(next, std::string::npos);
    // at + 1 skips the line feed ending the boundary line, and the length stops just before the
    // next delimiter.
    parts.push_back(message.substr(at + 1, next - at - 1));
    at = next;
  }
  ASSERT_EQ(parts.size(), 2u);
  const auto body = [](const std::string& part) { return part.substr(part.find("\n\n") + 2); };
  const auto head = [](const std::string& part) { return part.substr(0, part.find("\n\n") + 1); };
  EXPECT_EQ(head(parts[0]),
            "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n");
  EXPECT_EQ(
      Unbase64(body(parts[0])),
      "ZYMBRAL CoURiER APPLiCATioN...\r\n\r\nALIAS       : Dr. überfuß\r\n░▒▓ •\u00a0\r\n" +
          [] {
            std::string blocks;
            for (int i = 0; i < 200; ++i) blocks += "█";
            return blocks;
          }() +
          "\r\n");
  EXPECT_EQ(head(parts[1]),
            "Content-Type: application/octet-stream; name=\"COURIER.APP\"\n"
            "Content-Transfer-Encoding: base64\n"
            "Content-Disposition: attachment; filename=\"COURIER.APP\"\n");
  // The attachment gives back the original bytes, code page and all, where the text part was
  // converted to UTF-8.
  EXPECT_EQ(Unbase64(body(parts[1])), input.bytes);

  // No alias: the subject says so.
  input.bytes = "ZYMBRAL CoURiER APPLiCATioN...\r\n\r\nALIAS       : \r\n";
  // The ALIAS line is there but holds only blanks, which counts as having no alias.
  EXPECT_NE(BuildMessage(input).find("Subject: ZYMBRAL courier application: (no alias)\n"),
            std::string::npos);
}

}  // namespace
