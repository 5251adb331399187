// crunch OUTPUT.cpp PICTURE.pic...
//
// Build step: reads picture sources and writes one C++ source that defines
// each picture as a CrunchedImage over a read-only byte array. A fault in a
// source is reported as "file:line: message" and fails the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/art.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

void WriteDefinition(std::ostream& out, const std::string& name,
                     const std::vector<uint8_t>& stream) {
  out << "\nextern const CrunchedImage " << name << ";\n";
  out << "static const uint8_t " << name << "Bytes[" << stream.size() << "] = {";
  for (size_t i = 0; i < stream.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(stream[i]) << ',';
  }
  out << "\n};\n";
  out << "const CrunchedImage " << name << " = {" << name << "Bytes, " << stream.size() << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: crunch OUTPUT.cpp PICTURE.pic...");
  const std::filesystem::path output = argv[1];
  std::ostringstream code;
  code << "// Made by tools/crunch from the picture sources under art/. Do not edit.\n"
          "#include <cstdint>\n\n#include \"screen/pictures.h\"\n";
  std::set<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(path.string() + ": cannot be read");
    std::ostringstream source;
    source << file.rdbuf();
    ArtPicture picture;
    std::string error;
    if (!ParseArtPicture(source.str(), path.string(), picture, error)) return Fail(error);
    if (picture.name != path.stem().string())
      return Fail(path.string() + ":1: the picture is named " + picture.name +
                  "; its file must be " + picture.name + ".pic");
    if (!names.insert(picture.name).second)
      return Fail(path.string() + ":1: a second picture named " + picture.name);
    const std::vector<uint8_t> stream = CrunchArtPicture(picture);
    if (stream.size() > UINT16_MAX)
      return Fail(path.string() + ":1: the stream is " + std::to_string(stream.size()) +
                  " bytes, more than a picture's 65535");
    WriteDefinition(code, picture.name, stream);
  }
  // Written whole or not at all, so a failed run leaves no half-made source.
  const std::filesystem::path partial = output.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << code.str();
    if (!out.flush()) return Fail(partial.string() + ": cannot be written");
  }
  std::error_code renameFault;
  std::filesystem::rename(partial, output, renameFault);
  if (renameFault) return Fail(output.string() + ": " + renameFault.message());
  return 0;
}
