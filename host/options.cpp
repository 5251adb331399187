#include "host/options.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/web_peer.h"

namespace {

bool Number(const char* text, int low, int& value) {
  const char* end = text + std::strlen(text);
  const auto [stop, problem] = std::from_chars(text, end, value);
  return problem == std::errc() && stop == end && value >= low;
}

// The directory of this program's own binary, with its slash.
std::string OwnDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string self(path, static_cast<size_t>(length));
  return self.substr(0, self.rfind('/') + 1);
}

std::string Upper(std::string_view text) {
  std::string upper;
  for (char character : text)
    upper += static_cast<char>(std::toupper(static_cast<uint8_t>(character)));
  return upper;
}

}  // namespace

std::string HostUsage() {
  return "usage: zymapp-telnet [--web | --ssh | --door DOOR32.SYS] [--spool DIR]\n"
         "                     [--work-dir DIR] [--log FILE]\n"
         "                     [--program PATH] [--encoding auto|cp437|utf-8]\n"
         "                     [--idle SECONDS] [--max-session SECONDS] [--stall SECONDS]\n"
         "                     [--cpu SECONDS] [--memory MB] [--trusted-proxy ADDRESS]\n"
         "       zymapp-telnet --help | --version\n"
         "Serves one caller on standard input and output (inetd, systemd Accept=yes).\n";
}

std::string HostVersion() { return std::string("zymapp-telnet ") + ZYM_VERSION + "\n"; }

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  std::string modeWord;  // the option that chose the mode
  for (int index = 1; index < argc; ++index) {
    const std::string word = argv[index];
    const bool hasValue = index + 1 < argc;
    const char* value = hasValue ? argv[index + 1] : "";
    bool takesValue = true, good = true;
    if (word == "--help" || word == "--version") {
      options.request = word == "--help" ? HostRequest::Help : HostRequest::Version;
      return true;
    }
    if (word == "--web" || word == "--ssh" || word == "--door") {
      if (!modeWord.empty() && modeWord != word) {
        error = modeWord + " and " + word + " exclude each other";
        return false;
      }
      modeWord = word;
    }
    if (word == "--web" || word == "--ssh") {
      options.mode = word == "--web" ? HostMode::Web : HostMode::Ssh;
      takesValue = false;
    } else if (word == "--door") {
      options.mode = HostMode::Door;
      options.doorFile = value;
    } else if (word == "--log") {
      options.logFile = value;
    } else if (word == "--spool") {
      options.spool = value;
    } else if (word == "--work-dir") {
      options.workBase = value;
    } else if (word == "--program") {
      options.program = value;
    } else if (word == "--encoding") {
      const std::string name = value;
      options.encoding = name == "cp437"   ? Encoding::Cp437
                         : name == "utf-8" ? Encoding::Utf8
                                           : Encoding::Auto;
      good = name == "cp437" || name == "utf-8" || name == "auto";
    } else if (word == "--idle") {
      good = Number(value, 1, options.idleSeconds);
    } else if (word == "--max-session") {
      good = Number(value, 1, options.maxSeconds);
    } else if (word == "--stall") {
      good = Number(value, 1, options.stallSeconds);
    } else if (word == "--cpu") {
      good = Number(value, 1, options.cpuSeconds);
    } else if (word == "--memory") {
      good = Number(value, 0, options.memoryMb);
    } else if (word == "--trusted-proxy") {
      options.trustedProxy = CanonicalAddress(value);
      good = !options.trustedProxy.empty();
    } else {
      error = "unknown option " + word;
      return false;
    }
    if (takesValue && !hasValue) {
      error = word + " needs a value";
      return false;
    }
    if (!good) {
      error = "bad value for " + word + ": " + value;
      return false;
    }
    if (takesValue) ++index;
  }
  if (options.spool.empty()) {
    const char* state = std::getenv("STATE_DIRECTORY");
    if (state == nullptr || *state == '\0') {
      error = "no spool: give --spool DIR (under systemd, StateDirectory= gives one)";
      return false;
    }
    options.spool = std::string(state) + "/spool";
  }
  if (options.workBase.empty()) {
    const char* temporary = std::getenv("TMPDIR");
    options.workBase = temporary != nullptr && *temporary == '/' ? temporary : "/tmp";
  }
  // zymapp next to this binary (a build directory), else in bin/ or games/
  // beside its sbin/ (an install; Debian keeps games in /usr/games).
  if (options.program.empty()) {
    const std::string directory = OwnDirectory();
    options.program = directory + "zymapp";
    for (const char* place : {"../bin/zymapp", "../games/zymapp"}) {
      if (access(options.program.c_str(), X_OK) == 0) break;
      options.program = directory + place;
    }
  }
  return true;
}

Encoding EncodingForTerminalType(std::string_view type) {
  const std::string name = Upper(type);
  if (name.empty()) return Encoding::Cp437;
  for (const char* family : {"ANSI", "PCANSI", "SYNCTERM", "CTERM"})
    if (name.rfind(family, 0) == 0) return Encoding::Cp437;
  return Encoding::Utf8;
}

const char* EncodingName(Encoding encoding) {
  return encoding == Encoding::Utf8 ? "utf-8" : "cp437";
}
