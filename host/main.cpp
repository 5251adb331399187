// zymapp-telnet: one caller's zymapp session on the connection that inetd,
// xinetd or systemd (Accept=yes) hands over as standard input and output, a
// browser's WebSocket through websocketd (--web), or a bulletin-board door
// (--door DOOR32.SYS). It never listens itself. One line on standard error
// (the journal) tells each session's peer, terminal type, encoding, length,
// delivered files and end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/connection.h"
#include "host/door_file.h"
#include "host/options.h"
#include "host/session.h"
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

  SessionConfig config{};
  config.options = &options;
  config.input = STDIN_FILENO;
  config.output = STDOUT_FILENO;
  config.negotiate = options.mode != HostMode::Door;
  config.web = options.mode == HostMode::Web;
  config.encoding = options.mode == HostMode::Web ? Encoding::Utf8 : options.encoding;
  config.limitSeconds = options.maxSeconds;
  config.label = "s" + std::to_string(getpid());
  int node = -1;

  // A door's drop file is read, and its connection checked, before anything
  // reaches the caller.
  if (options.mode == HostMode::Door) {
    std::string text;
    DoorInfo door{};
    if (!ReadWholeFile(options.doorFile, text, error) || !ParseDoorFile(text, door, error)) {
      Complain(error.rfind("cannot", 0) == 0 ? error : options.doorFile + ": " + error);
      return 2;
    }
    if (door.commType == 2) {
      if (!IsSocket(door.handle)) {
        Complain(options.doorFile + ": line 2: descriptor " + std::to_string(door.handle) +
                 " is not an open socket");
        return 2;
      }
      config.input = config.output = door.handle;
    }
    if (door.minutesLeft == 0) {
      Complain(options.doorFile + ": line 9: the caller has no time left");
      return 2;
    }
    if (door.emulation == 0 && options.encoding == Encoding::Auto) {
      Complain(options.doorFile + ": line 10: the caller's terminal is ASCII; zymapp needs ANSI");
      return 2;
    }
    // A board converts code page 437 for callers who need something else.
    if (config.encoding == Encoding::Auto) config.encoding = Encoding::Cp437;
    config.limitSeconds = std::min(options.maxSeconds, door.minutesLeft * 60);
    node = door.node;
    config.label += "-n" + std::to_string(node);
  }

  config.spool = OpenSpool(options.spool, error);
  if (config.spool < 0) {
    Complain(error);
    return 1;
  }

  // A door on the board's terminal: its bytes as they come, no echo. An
  // ANSI screen is 80 x 25 unless a larger size is known.
  struct termios saved {};
  const bool onTerminal =
      !config.negotiate && isatty(config.input) && tcgetattr(config.input, &saved) == 0;
  if (onTerminal) {
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(config.input, TCSAFLUSH, &raw);
    struct winsize size {};
    if (ioctl(config.input, TIOCGWINSZ, &size) == 0 && size.ws_col >= 80 && size.ws_row >= 25) {
      config.columns = size.ws_col;
      config.rows = size.ws_row;
    }
  }

  PrepareConnection(config.output);
  // websocketd names the browser's address, and a proxy's headers, in the environment.
  std::string peer;
  if (options.mode == HostMode::Web) {
    const WebPeer web = WebPeerOf(WebConnectionFromEnvironment(), options.trustedProxy);
    peer = web.proxy.empty() ? web.peer : web.peer + " proxy=" + web.proxy;
  } else {
    peer = PeerOf(config.input);
  }
  const SessionResult result = RunSession(config);
  if (onTerminal) tcsetattr(config.input, TCSAFLUSH, &saved);
  // The log line goes before the connection closes: a web server that sees
  // the output end may stop the host, and the line would be lost.
  Complain(LogLine(peer, config.label, options, result, node));
  close(config.output);
  return 0;
}
