// One caller's session: the program on a pseudo-terminal of its own, in a
// fresh private working directory, between the caller's connection and it.
//
//   caller -> telnet (commands out, replies back) -> the program's terminal
//   program -> IAC doubled (and, for the web, finished files) -> caller
//
// A caller on a terminal the host was given (a door's comm type 0, SSH)
// speaks no telnet: its bytes go to the program as they come, 255 among
// them, and the program's go back unchanged.
//
// The program tells the host each file it has finished through the
// descriptor named in ZYMAPP_NOTIFY_FD (a socket: it writes the name and a
// new line, and waits for one byte back); the host copies that file into the
// spool before answering, so the program cannot change it meanwhile.
//
// The session ends when the program ends, when the caller hangs up (the
// connection ends, or SIGHUP from a board's terminal: the program's process
// group is killed at once), at the idle or length limit (the caller is told
// why), or when the host is told to stop (SIGTERM, SIGINT). In every case the
// program is reaped and its working directory removed before RunSession
// returns.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"

struct SessionConfig {
  const HostOptions* options;
  int input, output;  // the caller's connection (the same socket, or two pipes)
  bool negotiate;     // telnet negotiation (a board's door: the board did it)
  bool web;           // finished files are also sent to the caller's page
  Encoding encoding;  // Auto: from the caller's terminal type
  int columns, rows;  // the caller's size before any NAWS (0: unknown)
  int limitSeconds;   // the session's length limit
  std::string label;  // in the delivered files' names: "s4711", "s4711-n3"
  int spool;          // the spool directory

  // No telnet at all: the caller is on a terminal (SSH, a door's comm type 0).
  bool plain;
  // The caller's terminal type when it is known beforehand (SSH: $TERM).
  std::string terminalType;
};

struct SessionResult {
  std::string terminalType;            // as the caller named it ("" if it did not)
  Encoding encoding;                   // what the program spoke
  std::vector<std::string> delivered;  // spool names of the delivered files
  int failedDeliveries;                // finished files the spool did not take
  std::string ended;                   // how the session ended
  long seconds;                        // its length
};

SessionResult RunSession(const SessionConfig& config);
