// The configuration file and the checks on what it and the command line give.
#include "spoolctl/settings.h"

#include <string>

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsHostName(std::string_view name) {
  if (name.empty() || name.size() > 253 || name.front() == '-' || name.front() == '.') return false;
  for (const char c : name)
    if (!IsLetterOrDigit(c) && c != '-' && c != '.') return false;
  return true;
}

bool IsMailAddress(std::string_view address) {
  const size_t at = address.rfind('@');
  if (at == address.npos || at == 0 || address.size() > 254) return false;
  const std::string_view local = address.substr(0, at);
  if (local.front() == '-' || local.front() == '.') return false;
  for (const char c : local)
    if (!IsLetterOrDigit(c) && std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) == local.npos)
      return false;
  return IsHostName(address.substr(at + 1));
}

bool ParseSettings(std::string_view text, Settings& settings, std::string& error) {
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    const std::string where = "line " + std::to_string(number) + ": ";
    if (equals == line.npos) {
      error = where + "not \"key = value\"";
      return false;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string value(Trimmed(line.substr(equals + 1)));
    if (key == "spool")
      settings.spool = value;
    else if (key == "to")
      settings.to = value;
    else if (key == "from")
      settings.from = value;
    else if (key == "sendmail")
      settings.sendmail = value;
    else {
      error = where + "unknown key \"" + std::string(key) + "\"";
      return false;
    }
  }
  return true;
}
