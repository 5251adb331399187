// Picture sources: the parser of art/*.pic files and the encoder that turns a
// picture into the crunched stream UncrunchImage decodes.
#include "tools/art.h"

#include <charconv>
#include <cstdio>

#include "screen/cp437.h"

namespace {

constexpr uint8_t NewLineCode = 24;
constexpr uint8_t BlankRunCode = 25;
constexpr uint8_t CharacterRunCode = 26;
constexpr uint8_t BackgroundCode = 16;
constexpr int MaxRun = 256;
constexpr int MaxNewlines = ScreenRows;

struct SourceLine {
  std::string_view text;
  int number;  // 1-based line number in the file
};

struct Section {
  int headerLine = 0;  // 0: the section was not found
  std::vector<SourceLine> lines;
};

std::vector<SourceLine> SplitLines(std::string_view source) {
  std::vector<SourceLine> lines;
  int number = 1;
  while (!source.empty()) {
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({line, number++});
    if (end == std::string_view::npos) break;
    source.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// Reads one UTF-8 sequence at `at`; returns false when it is malformed.
bool DecodeUtf8(std::string_view text, size_t& at, uint32_t& codePoint) {
  const auto lead = static_cast<uint8_t>(text[at]);
  int extra;
  if (lead < 0x80) {
    codePoint = lead;
    extra = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    codePoint = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    codePoint = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    codePoint = lead & 0x07;
    extra = 3;
  } else {
    return false;
  }
  if (at + extra >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  constexpr uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
  if (codePoint < Smallest[extra]) return false;
  at += static_cast<size_t>(extra) + 1;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string CodePointName(uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", codePoint);
  return name;
}

struct Parser {
  std::string_view fileName;
  std::string& error;

  bool Fail(int line, const std::string& message) {
    error = std::string(fileName) + ":" + std::to_string(line) + ": " + message;
    return false;
  }

  // Header lines: comments, blank lines, "name:" and "newlines:".
  bool ParseHeaderLine(const SourceLine& line, ArtPicture& picture, bool& named, bool& counted) {
    std::string_view text = line.text;
    text = Trim(text.substr(0, text.find('#')));
    if (text.empty()) return true;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
      return Fail(line.number, "expected 'name:', 'newlines:' or '--- text'");
    const std::string_view key = Trim(text.substr(0, colon));
    const std::string_view value = Trim(text.substr(colon + 1));
    if (key == "name") {
      if (named) return Fail(line.number, "a second 'name:' line");
      if (!IsIdentifier(value))
        return Fail(line.number, "the name '" + std::string(value) + "' is not a C++ identifier");
      picture.name = value;
      named = true;
    } else if (key == "newlines") {
      if (counted) return Fail(line.number, "a second 'newlines:' line");
      int count = 0;
      const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), count);
      if (fault != std::errc() || end != value.data() + value.size() || count < 1 ||
          count > MaxNewlines)
        return Fail(line.number, "newlines must be a number from 1 to " +
                                     std::to_string(MaxNewlines) + ", not '" + std::string(value) +
                                     "'");
      picture.newlines = count;
      counted = true;
    } else {
      return Fail(line.number, "unknown setting '" + std::string(key) + "'");
    }
    return true;
  }

  bool ParseText(const SourceLine& line, std::vector<ScreenCell>& cells) {
    size_t at = 0;
    while (at < line.text.size()) {
      uint32_t codePoint;
      if (!DecodeUtf8(line.text, at, codePoint))
        return Fail(line.number, "text cell " + std::to_string(cells.size()) + " is not UTF-8");
      const int character = UnicodeToCp437(codePoint);
      if (character < 0)
        return Fail(line.number, "text cell " + std::to_string(cells.size()) + ": " +
                                     CodePointName(codePoint) + " has no code page 437 character");
      cells.push_back({static_cast<uint8_t>(character), 0});
    }
    return true;
  }

  // Fills one row from its three lines.
  bool ParseRow(const SourceLine& text, const SourceLine& foreground, const SourceLine& background,
                std::vector<ScreenCell>& row) {
    const size_t width = foreground.text.size();
    if (width > ScreenColumns)
      return Fail(foreground.number, "the row is " + std::to_string(width) +
                                         " cells wide; the screen has " +
                                         std::to_string(ScreenColumns) + " columns");
    if (background.text.size() != width)
      return Fail(background.number, "the background line has " +
                                         std::to_string(background.text.size()) +
                                         " cells, its foreground line " + std::to_string(width));
    if (!ParseText(text, row)) return false;
    if (row.size() > width)
      return Fail(text.number, "the text line has " + std::to_string(row.size()) +
                                   " cells, more than its foreground line's " +
                                   std::to_string(width));
    row.resize(width, ScreenCell{' ', 0});
    for (size_t x = 0; x < width; ++x) {
      const int fore = HexDigit(foreground.text[x]);
      if (fore < 0)
        return Fail(foreground.number, "foreground cell " + std::to_string(x) + ": '" +
                                           foreground.text[x] + "' is not a hex digit 0-F");
      const char back = background.text[x];
      if (back < '0' || back > '7')
        return Fail(background.number,
                    "background cell " + std::to_string(x) + ": '" + back + "' is not a digit 0-7");
      row[x].attribute = static_cast<TextAttribute>(fore | (back - '0') << 4);
    }
    return true;
  }

  bool Parse(std::string_view source, ArtPicture& picture) {
    picture = {};
    const std::vector<SourceLine> lines = SplitLines(source);
    constexpr std::string_view Headers[3] = {"--- text", "--- foreground", "--- background"};
    Section sections[3];
    int current = -1;  // the section being read; -1 while in the header
    bool named = false, counted = false;
    for (const SourceLine& line : lines) {
      if (current < 2 && Trim(line.text) == Headers[current + 1]) {
        ++current;
        sections[current].headerLine = line.number;
        if (current == 0 && !named) return Fail(line.number, "no 'name:' line before the rows");
        if (current == 0 && !counted)
          return Fail(line.number, "no 'newlines:' line before the rows");
      } else if (current >= 0) {
        sections[current].lines.push_back(line);
      } else if (line.text.starts_with("---")) {
        return Fail(line.number, "expected '--- text', the first section");
      } else if (!ParseHeaderLine(line, picture, named, counted)) {
        return false;
      }
    }
    const int last = lines.empty() ? 1 : lines.back().number;
    if (current < 2) return Fail(last, "no '" + std::string(Headers[current + 1]) + "' section");
    const size_t rowCount = sections[0].lines.size();
    if (rowCount == 0) return Fail(sections[0].headerLine, "the picture has no rows");
    for (int s = 1; s < 3; ++s)
      if (sections[s].lines.size() != rowCount)
        return Fail(sections[s].headerLine,
                    "the section has " + std::to_string(sections[s].lines.size()) +
                        " lines, the text section " + std::to_string(rowCount));
    picture.rows.resize(rowCount);
    for (size_t y = 0; y < rowCount; ++y)
      if (!ParseRow(sections[0].lines[y], sections[1].lines[y], sections[2].lines[y],
                    picture.rows[y]))
        return false;
    return true;
  }
};

void PutColours(std::vector<uint8_t>& stream, TextAttribute wanted, TextAttribute& current,
                bool always) {
  if (always || (wanted & 0x0F) != (current & 0x0F)) stream.push_back(wanted & 0x0F);
  if (always || (wanted & 0x70) != (current & 0x70))
    stream.push_back(static_cast<uint8_t>(BackgroundCode + ((wanted >> 4) & 7)));
  current = wanted;
}

}  // namespace

bool ParseArtPicture(std::string_view source, std::string_view fileName, ArtPicture& picture,
                     std::string& error) {
  Parser parser{fileName, error};
  return parser.Parse(source, picture);
}

std::vector<uint8_t> CrunchArtPicture(const ArtPicture& picture) {
  std::vector<uint8_t> stream;
  TextAttribute current = 0;
  for (const std::vector<ScreenCell>& row : picture.rows) {
    if (!row.empty()) {
      current = row[0].attribute;
      break;
    }
  }
  PutColours(stream, current, current, true);
  for (const std::vector<ScreenCell>& row : picture.rows) {
    for (size_t x = 0; x < row.size();) {
      const ScreenCell cell = row[x];
      int count = 1;
      while (x + count < row.size() && row[x + count] == cell && count < MaxRun) ++count;
      PutColours(stream, cell.attribute, current, false);
      if (cell.character == ' ' && count >= 2) {
        // Two blanks cost two bytes either way; the run keeps the rule simple.
        stream.push_back(BlankRunCode);
        stream.push_back(static_cast<uint8_t>(count - 1));
      } else if (cell.character < 32 || count >= 3) {
        // Bytes 0-31 are codes, so those characters always travel in a run.
        stream.push_back(CharacterRunCode);
        stream.push_back(static_cast<uint8_t>(count - 1));
        stream.push_back(cell.character);
      } else {
        stream.insert(stream.end(), static_cast<size_t>(count), cell.character);
      }
      x += static_cast<size_t>(count);
    }
    stream.push_back(NewLineCode);
  }
  for (int extra = 1; extra < picture.newlines; ++extra) stream.push_back(NewLineCode);
  return stream;
}
