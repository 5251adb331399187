#include "host/log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

enum class Place { StandardError, File, Syslog };

Place Where = Place::StandardError;
int LogFile = -1;

void Write(int fd, const std::string& text) {
  const std::string line = "zymapp-telnet: " + text + "\n";
  if (write(fd, line.data(), line.size()) < 0) {
  }
}

}  // namespace

void OpenHostLog(const std::string& file, bool standardErrorIsCallers) {
  Where = standardErrorIsCallers || isatty(STDERR_FILENO) ? Place::Syslog : Place::StandardError;
  if (Where == Place::Syslog) openlog("zymapp-telnet", LOG_PID, LOG_DAEMON);
  if (file.empty()) return;
  LogFile = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
  if (LogFile >= 0) {
    Where = Place::File;
    return;
  }
  HostLog("cannot open the log " + file + ": " + std::strerror(errno));
}

void HostLog(const std::string& text) {
  switch (Where) {
    case Place::File:
      Write(LogFile, text);
      return;
    case Place::Syslog:
      syslog(LOG_INFO, "%s", text.c_str());
      return;
    case Place::StandardError:
      Write(STDERR_FILENO, text);
      return;
  }
}
