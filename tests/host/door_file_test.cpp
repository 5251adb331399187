// DOOR32.SYS: the fields the host takes, and every way a drop file is refused.
#include "host/door_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string DropFile(const std::string& comm, const std::string& minutes,
                     const std::string& emulation, const std::string& node,
                     const std::string& end = "\r\n") {
  const std::string fields[] = {comm,     "5",  "38400", "A Board 1.0", "12", "Ann Lee",
                                "Quasar", "30", minutes, emulation,     node};
  std::string text;
  for (const std::string& field : fields) text += field + end;
  return text;
}

TEST(DoorFile, TakesTheFieldsItUses) {
  for (const char* end : {"\r\n", "\n"}) {
    DoorInfo door{};
    std::string error;
    ASSERT_TRUE(ParseDoorFile(DropFile("2", "45", "1", " 3 ", end), door, error)) << error;
    EXPECT_EQ(door.commType, 2);
    EXPECT_EQ(door.handle, 5);
    EXPECT_EQ(door.minutesLeft, 45);
    EXPECT_EQ(door.emulation, 1);
    EXPECT_EQ(door.node, 3);
  }
  // Lines after the eleventh (some boards write more) change nothing; the
  // last line may lack its line end.
  DoorInfo door{};
  std::string error;
  EXPECT_TRUE(ParseDoorFile(DropFile("0", "1", "4", "9") + "extra\r\n", door, error)) << error;
  std::string unterminated = DropFile("0", "1", "4", "9");
  unterminated.resize(unterminated.size() - 2);
  EXPECT_TRUE(ParseDoorFile(unterminated, door, error)) << error;
  EXPECT_EQ(door.node, 9);
}

TEST(DoorFile, RefusesWhatItCannotServe) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "it has 0 lines; DOOR32.SYS has 11"},
      {"2\r\n5\r\n", "it has 2 lines; DOOR32.SYS has 11"},
      {DropFile("1", "45", "1", "3"), "line 1: comm type 1 (a serial port) is not served"},
      {DropFile("3", "45", "1", "3"), "line 1 is not the comm type"},
      {DropFile("telnet", "45", "1", "3"), "line 1 is not the comm type"},
      {DropFile("2", "", "1", "3"), "line 9 is not the time left in minutes"},
      {DropFile("2", "4 5", "1", "3"), "line 9 is not the time left in minutes"},
      {DropFile("2", "-1", "1", "3"), "line 9 is not the time left in minutes"},
      {DropFile("2", "45", "5", "3"), "line 10 is not the emulation"},
      {DropFile("2", "45", "1", "x3"), "line 11 is not the node number"},
      {DropFile("2", "45", "1", "99999999999"), "line 11 is not the node number"},
  };
  for (const auto& c : cases) {
    DoorInfo door{};
    std::string error;
    EXPECT_FALSE(ParseDoorFile(c.text, door, error)) << c.error;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

}  // namespace
