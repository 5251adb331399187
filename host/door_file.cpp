// DOOR32.SYS: checked field by field before anything is sent to the caller.
#include "host/door_file.h"

#include <charconv>
#include <vector>

namespace {

constexpr size_t FieldCount = 11;

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < FieldCount) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A whole decimal number in [low, high], blanks around it allowed.
bool Number(std::string_view field, int low, int high, int& value) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  if (field.empty()) return false;
  const auto [end, problem] = std::from_chars(field.data(), field.data() + field.size(), value);
  return problem == std::errc() && end == field.data() + field.size() && value >= low &&
         value <= high;
}

}  // namespace

bool ParseDoorFile(std::string_view text, DoorInfo& door, std::string& error) {
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < FieldCount) {
    error = "it has " + std::to_string(lines.size()) + " lines; DOOR32.SYS has " +
            std::to_string(FieldCount);
    return false;
  }
  struct Field {
    size_t line;
    const char* what;
    int low, high;
    int* value;
  };
  const Field fields[] = {
      {1, "the comm type (0 local, 1 serial, 2 telnet)", 0, 2, &door.commType},
      {2, "the comm handle", 0, 1 << 20, &door.handle},
      {9, "the time left in minutes", 0, 100000, &door.minutesLeft},
      {10, "the emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics)", 0, 4,
       &door.emulation},
      {11, "the node number", 0, 1 << 20, &door.node},
  };
  for (const Field& field : fields) {
    if (!Number(lines[field.line - 1], field.low, field.high, *field.value)) {
      error = "line " + std::to_string(field.line) + " is not " + field.what + ": \"" +
              std::string(lines[field.line - 1].substr(0, 40)) + "\"";
      return false;
    }
  }
  if (door.commType == 1) {
    error = "line 1: comm type 1 (a serial port) is not served; a door needs comm type 0 or 2";
    return false;
  }
  return true;
}
