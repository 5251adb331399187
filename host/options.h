// The host's command line, and the encoding a caller's terminal type asks for.
#pragma once

#include <string>
#include <string_view>

enum class Encoding { Auto, Cp437, Utf8 };

enum class HostMode {
  Telnet,  // a telnet connection on standard input and output
  Web,     // a browser's WebSocket, as websocketd's pipes in --binary mode
  Door,    // a bulletin-board door, from a DOOR32.SYS drop file
  Ssh,     // an SSH session's terminal on standard input and output (sshd's ForceCommand)
};

// What the command line asks for besides serving a caller.
enum class HostRequest { Serve, Help, Version };

struct HostOptions {
  HostRequest request = HostRequest::Serve;
  HostMode mode = HostMode::Telnet;
  std::string doorFile;                // --door
  std::string logFile;                 // --log (default: syslog or standard error)
  std::string spool;                   // --spool (default $STATE_DIRECTORY/spool)
  std::string workBase;                // --work-dir (default $TMPDIR or /tmp)
  std::string program;                 // --program (default: zymapp next to this binary)
  Encoding encoding = Encoding::Auto;  // --encoding
  int idleSeconds = 600;               // --idle: no key for this long ends the session
  int maxSeconds = 3600;               // --max-session
  int stallSeconds = 60;               // --stall: output that moves no byte this long ends it
  int cpuSeconds = 300;                // --cpu: the program's CPU time
  int memoryMb = 256;                  // --memory: the program's address space (0: no limit)
  std::string trustedProxy;            // --trusted-proxy: whose forwarded addresses are logged
};

// Parses argv. Returns false with `error` when it is wrong. --help and
// --version end the parsing with options.request set.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

// The usage text, and the line --version prints.
std::string HostUsage();
std::string HostVersion();

// Code page 437 for the ANSI-BBS family of terminal types (ANSI, ANSI-BBS,
// PCANSI, SYNCTERM, CTERM and the like), and for a caller that names no type;
// UTF-8 for everything else (XTERM, VT100, SCREEN, TMUX-256COLOR, ...).
Encoding EncodingForTerminalType(std::string_view type);

const char* EncodingName(Encoding encoding);
