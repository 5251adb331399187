// zymapp-telnet: one caller's zymapp session on the connection that inetd,
// xinetd or systemd (Accept=yes) hands over as standard input and output, a
// browser's WebSocket through websocketd (--web), or a bulletin-board door
// (--door DOOR32.SYS), or an SSH session's terminal as sshd's ForceCommand
// hands it over (--ssh). It never listens itself. One log line (host/log.h:
// never on the caller's screen) tells each session's peer, terminal type,
// encoding, length, delivered files and end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/connection.h"
#include "host/door_file.h"
#include "host/given_terminal.h"
#include "host/log.h"
#include "host/options.h"
#include "host/session.h"
#include "host/telnet.h"
#include "host/web_peer.h"
#include "spool/spool.h"

namespace {

void Complain(const std::string& text) {
  const std::string line = "zymapp-telnet: " + text + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
  }
}

// "address:port" of a network socket's other end, "local" for anything else.
std::string PeerOf(int fd) {
  struct sockaddr_storage address {};
  socklen_t length = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "local";
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* inet = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(inet->sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &inet6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(inet6->sin6_port));
  }
  return "local";
}

// sshd names the caller's address and port first in SSH_CONNECTION.
std::string SshPeer() {
  const char* connection = std::getenv("SSH_CONNECTION");
  std::string address, port;
  std::string* field = &address;
  for (const char* at = connection ? connection : ""; *at != '\0'; ++at) {
    if (*at == ' ') {
      if (field == &port) break;
      field = &port;
    } else if (std::isxdigit(static_cast<unsigned char>(*at)) || *at == '.' || *at == ':') {
      *field += *at;
    }
  }
  if (address.empty()) return "ssh";
  if (address.find(':') != std::string::npos) address = "[" + address + "]";
  return port.empty() ? address : address + ":" + port;
}

// The caller's words when an SSH session asks for what this account does not
// give: they go to the caller's own output.
void Refuse(const char* words) {
  const std::string line = std::string(words) + "\r\n";
  if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
  }
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read the drop file " + path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536)
    text.append(buffer, static_cast<size_t>(count));
  close(fd);
  return true;
}

bool IsSocket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

std::string LogLine(const std::string& peer, const std::string& label, const HostOptions& options,
                    const SessionResult& result, int node) {
  const char* mode = options.mode == HostMode::Web    ? "web"
                     : options.mode == HostMode::Door ? "door"
                     : options.mode == HostMode::Ssh  ? "ssh"
                                                      : "telnet";
  std::string files;
  for (const std::string& name : result.delivered) files += (files.empty() ? "" : ",") + name;
  std::string line = "session=" + label + " mode=" + mode + " peer=" + peer;
  if (node >= 0) line += " node=" + std::to_string(node);
  line += " terminal=" + (result.terminalType.empty() ? "-" : result.terminalType) +
          " encoding=" + EncodingName(result.encoding) +
          " seconds=" + std::to_string(result.seconds) +
          " delivered=" + std::to_string(result.delivered.size());
  if (!files.empty()) line += " files=" + files;
  if (result.failedDeliveries > 0)
    line += " undelivered=" + std::to_string(result.failedDeliveries);
  return line + " end=\"" + result.ended + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    Complain(error);
    std::fputs(HostUsage().c_str(), stderr);
    return 2;
  }
  if (options.request != HostRequest::Serve) {
    const std::string text = options.request == HostRequest::Help ? HostUsage() : HostVersion();
    std::fputs(text.c_str(), stdout);
    return 0;
  }

  OpenHostLog(options.logFile, options.mode == HostMode::Ssh);
  SessionConfig config{};
  config.options = &options;
  config.input = STDIN_FILENO;
  config.output = STDOUT_FILENO;
  config.negotiate = options.mode == HostMode::Telnet || options.mode == HostMode::Web;
  config.plain = options.mode == HostMode::Ssh;
  config.web = options.mode == HostMode::Web;
  config.encoding = options.mode == HostMode::Web ? Encoding::Utf8 : options.encoding;
  config.limitSeconds = options.maxSeconds;
  config.label = "s" + std::to_string(getpid());
  int node = -1;
  // A door's caller at a board's terminal, whose size counts once it is
  // large enough (an ANSI screen is 80 x 25 when it is not); an SSH
  // caller's window as it is.
  bool largeSizeOnly = false;

  // A door's drop file is read, and its connection checked, before anything
  // reaches the caller.
  if (options.mode == HostMode::Door) {
    std::string text;
    DoorInfo door{};
    if (!ReadWholeFile(options.doorFile, text, error) || !ParseDoorFile(text, door, error)) {
      HostLog(error.rfind("cannot", 0) == 0 ? error : options.doorFile + ": " + error);
      return 2;
    }
    if (door.commType == 2) {
      if (!IsSocket(door.handle)) {
        HostLog(options.doorFile + ": line 2: descriptor " + std::to_string(door.handle) +
                " is not an open socket");
        return 2;
      }
      config.input = config.output = door.handle;
    }
    if (door.minutesLeft == 0) {
      HostLog(options.doorFile + ": line 9: the caller has no time left");
      return 2;
    }
    if (door.emulation == 0 && options.encoding == Encoding::Auto) {
      HostLog(options.doorFile + ": line 10: the caller's terminal is ASCII; zymapp needs ANSI");
      return 2;
    }
    // A board converts code page 437 for callers who need something else.
    if (config.encoding == Encoding::Auto) config.encoding = Encoding::Cp437;
    config.limitSeconds = std::min(options.maxSeconds, door.minutesLeft * 60);
    config.plain = door.commType == 0;
    largeSizeOnly = true;
    node = door.node;
    config.label += "-n" + std::to_string(node);
  }

  // An SSH caller names its terminal type in TERM, and gets the menu and
  // nothing else: a command (or a subsystem such as sftp, which sshd runs
  // through the forced command) and a session without a terminal are
  // refused in words.
  const char* refused = nullptr;
  const char* words = nullptr;
  if (options.mode == HostMode::Ssh) {
    const char* type = std::getenv("TERM");
    config.terminalType = CleanTerminalType(type ? type : "");
    if (std::getenv("SSH_ORIGINAL_COMMAND") != nullptr) {
      refused = "a command";
      words = "This account serves zymapp only: no commands, no file transfers.";
    } else if (!isatty(config.input) || !isatty(config.output)) {
      refused = "no terminal";
      words = "zymapp needs a terminal: call with ssh -t.";
    }
  }

  PrepareConnection(config.output);
  // websocketd names the browser's address, and a proxy's headers, in the
  // environment; sshd the caller's.
  std::string peer;
  if (options.mode == HostMode::Web) {
    const WebPeer web = WebPeerOf(WebConnectionFromEnvironment(), options.trustedProxy);
    peer = web.proxy.empty() ? web.peer : web.peer + " proxy=" + web.proxy;
  } else {
    peer = options.mode == HostMode::Ssh ? SshPeer() : PeerOf(config.input);
  }
  if (refused != nullptr) {
    Refuse(words);
    SessionResult result{};
    result.terminalType = config.terminalType;
    result.encoding = config.encoding != Encoding::Auto
                          ? config.encoding
                          : EncodingForTerminalType(config.terminalType);
    result.ended = std::string("refused ") + refused;
    HostLog(LogLine(peer, config.label, options, result, node));
    return 1;
  }

  config.spool = OpenSpool(options.spool, error);
  if (config.spool < 0) {
    HostLog(error);
    return 1;
  }

  // A caller on a terminal: its bytes as they come, no echo, for as long as
  // the session runs.
  GivenTerminal terminal{};
  if (config.plain && TakeTerminal(config.input, terminal)) {
    int columns = 0, rows = 0;
    if (GivenTerminalSize(config.input, columns, rows) &&
        (!largeSizeOnly || (columns >= 80 && rows >= 25))) {
      config.columns = columns;
      config.rows = rows;
    }
  }

  const SessionResult result = RunSession(config);
  ReleaseTerminal(terminal);
  // The log line goes before the connection closes: a web server that sees
  // the output end may stop the host, and the line would be lost.
  HostLog(LogLine(peer, config.label, options, result, node));
  close(config.output);
  return 0;
}
