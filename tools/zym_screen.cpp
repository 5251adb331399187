// zym_screen -o SCREEN.bin IMAGE[@CELL]...
//
// Draws crunched images onto a cleared screen (blanks in light grey on black,
// as the program's own screens start) in the order given, and writes the
// screen as a .BIN file: 25 rows of 80 character and attribute byte pairs,
// 4000 bytes, which ANSI viewers and editors open and tools/bin2png.py turns
// into a PNG and an .ANS file.
//
// IMAGE is a built-in picture's name (MainPicture, HelpPicture, ...), a
// picture source (a .pic file, crunched on the spot, so an edit shows without
// a rebuild) or a file holding a raw crunched stream. CELL is the destination
// cell index; it may be negative. Without it a built-in picture, or the source
// of one, lands where its screen shows it in its final frame, and anything
// else at cell 0. Example, the help box over the main menu:
//   zym_screen -o help.bin MainPicture HelpPicture
//
// zym_screen -o SCREEN.bin --run KEYS --at MS [ARGUMENT...]
//
// Runs the whole program headless with the command-line ARGUMENTs, KEYS typed
// at its start (C escapes: \r Enter, \e Esc, \xHH any byte, \\ a backslash;
// "\e[B" is Down, "\eOP" F1, "\ex" Alt-X), and writes the screen as it stood
// MS milliseconds into the run on the virtual clock. Example, the courier form
// with its first answer typed, half a second in:
//   zym_screen -o form.bin --run '\e[B\rQuasar\r' --at 500
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "harness/headless_run.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/pictures.h"
#include "tools/art.h"

namespace {

struct BuiltInPicture {
  std::string_view name;
  const CrunchedImage* image;
  int destination;  // the cell of its final frame on screen
};

const BuiltInPicture BuiltInPictures[] = {
    {"MainPicture", &MainPicture, 0},
    {"HelpPicture", &HelpPicture, 974},
    {"AboutPicture", &AboutPicture, 80},
    {"HiddenPicture", &HiddenPicture, 81},
    {"ClosingPicture", &ClosingPicture, 720},
    {"DistroFormPicture", &DistroFormPicture, 160},
    {"CourierFormPicture", &CourierFormPicture, 160},
    {"ArtistFormPicture", &ArtistFormPicture, 240},
};

const BuiltInPicture* FindBuiltInPicture(std::string_view name) {
  for (const BuiltInPicture& picture : BuiltInPictures)
    if (picture.name == name) return &picture;
  return nullptr;
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "zym_screen: %s\n", message.c_str());
  std::exit(1);
}

// Draws one IMAGE[@CELL] argument.
void DrawImage(std::string_view argument) {
  std::string_view source = argument;
  int destination = 0;
  bool placed = false;
  const size_t at = argument.rfind('@');
  if (at != std::string_view::npos) {
    source = argument.substr(0, at);
    const std::string_view cell = argument.substr(at + 1);
    const auto [end, fault] = std::from_chars(cell.data(), cell.data() + cell.size(), destination);
    if (fault != std::errc() || end != cell.data() + cell.size())
      Fail("'" + std::string(cell) + "' is not a cell index");
    placed = true;
  }
  if (const BuiltInPicture* picture = FindBuiltInPicture(source)) {
    UncrunchImage(*picture->image, placed ? destination : picture->destination);
    return;
  }
  std::ifstream file{std::string(source), std::ios::binary};
  if (!file) Fail(std::string(source) + ": neither a built-in picture nor a readable file");
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  if (source.ends_with(".pic")) {
    ArtPicture art;
    std::string error;
    if (!ParseArtPicture({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, source, art,
                         error))
      Fail(error);
    bytes = CrunchArtPicture(art);
    const BuiltInPicture* picture = FindBuiltInPicture(art.name);
    if (!placed && picture) destination = picture->destination;
  }
  if (bytes.size() > UINT16_MAX) Fail(std::string(source) + ": longer than 65535 bytes");
  UncrunchImage({bytes.data(), static_cast<uint16_t>(bytes.size())}, destination);
}

void WriteScreenBin(const ScreenCell* cells, const std::string& path) {
  std::string bytes;
  for (int index = 0; index < ScreenCellCount; ++index) {
    bytes += static_cast<char>(cells[index].character);
    bytes += static_cast<char>(cells[index].attribute);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) Fail(path + ": cannot be written");
}

// The bytes of a KEYS argument, its escapes decoded.
std::string DecodeKeys(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char escape = text[++i];
    if (escape == 'r') {
      bytes += '\r';
    } else if (escape == 'e') {
      bytes += '\x1b';
    } else if (escape == 'x') {
      const char* digits = text.data() + i + 1;
      const size_t count = std::min<size_t>(2, text.size() - i - 1);
      int value = 0;
      const auto [last, fault] = std::from_chars(digits, digits + count, value, 16);
      if (fault != std::errc()) Fail("a \\x escape in the keys needs hex digits");
      i += static_cast<size_t>(last - digits);
      bytes += static_cast<char>(value);
    } else {
      bytes += escape;
    }
  }
  return bytes;
}

// The screen of a headless run `atMs` into it: the last frame presented by then.
const ScreenCell* ScreenOfRun(std::string_view keys, uint32_t atMs,
                              const std::vector<std::string>& arguments) {
  HeadlessReset();
  HeadlessType(DecodeKeys(keys));
  // Keys for every prompt after the script, late enough to leave the moment alone.
  HeadlessTypeAt(atMs + 1, std::string(64, 'k'));
  HeadlessRunProgram(arguments);
  const HeadlessFrame* shown = nullptr;
  for (const HeadlessFrame& frame : HeadlessTimeline())
    if (frame.atMs <= atMs) shown = &frame;
  if (!shown) Fail("nothing was on the screen by then");
  return shown->cells;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 7 && std::string_view(argv[1]) == "-o" && std::string_view(argv[3]) == "--run" &&
      std::string_view(argv[5]) == "--at") {
    uint32_t atMs = 0;
    const std::string_view at = argv[6];
    if (std::from_chars(at.data(), at.data() + at.size(), atMs).ec != std::errc())
      Fail("'" + std::string(at) + "' is not a time in milliseconds");
    const std::vector<std::string> arguments(argv + 7, argv + argc);
    WriteScreenBin(ScreenOfRun(argv[4], atMs, arguments), argv[2]);
    return 0;
  }
  std::string output;
  std::vector<std::string_view> images;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else {
      images.push_back(argument);
    }
  }
  if (output.empty() || images.empty())
    Fail(
        "usage: zym_screen -o SCREEN.bin IMAGE[@CELL]...\n"
        "       zym_screen -o SCREEN.bin --run KEYS --at MS [ARGUMENT...]");
  HeadlessReset();
  for (std::string_view image : images) DrawImage(image);
  WriteScreenBin(Console.cells, output);
  return 0;
}
