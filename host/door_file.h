// The drop file a bulletin-board system writes for a door: DOOR32.SYS, one
// field a line, CR LF or LF line ends. The fields the host uses:
//   line 1   comm type: 0 local (the caller on standard input and output),
//            1 serial (not served), 2 telnet (a socket handle)
//   line 2   the comm or socket handle
//   line 9   the caller's time left, in minutes
//   line 10  emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
//   line 11  the node number
// The other lines (baud rate, board software, user record, names, security
// level) must be there but are not read.
#pragma once

#include <string>
#include <string_view>

struct DoorInfo {
  int commType;     // 0 local, 2 telnet
  int handle;       // the socket's descriptor for comm type 2
  int minutesLeft;  // the caller's time on the board
  int emulation;    // 0 ASCII, 1 ANSI and up
  int node;         // the board's node number
};

// Parses the text of a drop file. Returns false with `error` saying which
// line is wrong and how when the file is not a usable DOOR32.SYS.
bool ParseDoorFile(std::string_view text, DoorInfo& door, std::string& error);
