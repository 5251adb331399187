// Application files as text: the bytes through the code page 437 table, line
// by line.
#include "spoolctl/text.h"

#include <cstdint>

#include "screen/cp437.h"

namespace {

void AppendCharacter(std::string& out, uint8_t byte, bool ascii) {
  const uint16_t codePoint = Cp437ToUnicode(byte);
  if (codePoint < 0x80)
    out += static_cast<char>(codePoint);
  else if (ascii)
    out += '?';
  else
    AppendUtf8(out, codePoint);
}

}  // namespace

std::string ApplicationText(std::string_view bytes, std::string_view lineEnd, bool ascii) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      text += lineEnd;
      ++i;
    } else {
      AppendCharacter(text, static_cast<uint8_t>(bytes[i]), ascii);
    }
  }
  return text;
}

std::string ApplicationAlias(std::string_view bytes, bool ascii) {
  for (int line = 0; line < 2; ++line) {
    const size_t end = bytes.find("\r\n");
    if (end == bytes.npos) return "";
    bytes.remove_prefix(end + 2);
  }
  bytes = bytes.substr(0, bytes.find("\r\n"));
  const size_t colon = bytes.find(": ");
  if (colon == bytes.npos) return "";
  bytes.remove_prefix(colon + 2);
  // Blanks on the screen: the space, byte 0 and the no-break space 255.
  const auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\xff'; };
  while (!bytes.empty() && blank(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && blank(bytes.back())) bytes.remove_suffix(1);
  return ApplicationText(bytes, "", ascii);
}

std::string FormLabel(std::string_view form) {
  std::string label(form.substr(0, form.find('.')));
  for (char& c : label)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return label;
}
