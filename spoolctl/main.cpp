// zymapp-spool: the group's side of the spool. Lists, shows and files away
// the applications the host delivered, and mails them to the group through
// the system's mail agent.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "spool/claim.h"
#include "spool/spool.h"
#include "spoolctl/mail_agent.h"
#include "spoolctl/message.h"
#include "spoolctl/settings.h"
#include "spoolctl/text.h"

namespace {

constexpr const char* DefaultConfig = "/etc/zymapp/spool.conf";

const char* Usage =
    "usage: zymapp-spool [--config FILE] [--spool DIR] list [--all]\n"
    "       zymapp-spool [--config FILE] [--spool DIR] show NAME\n"
    "       zymapp-spool [--config FILE] [--spool DIR] mark NAME\n"
    "       zymapp-spool [--config FILE] [--spool DIR] mail [--to ADDRESS] [--from ADDRESS]\n"
    "                    [--sendmail PATH]\n";

struct Command {
  std::string verb;
  std::string name;
  bool all = false;
  Settings settings;
};

void Say(const std::string& text) { std::fprintf(stderr, "zymapp-spool: %s\n", text.c_str()); }

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) error = "cannot read " + path;
  return !failed;
}

// The command line, over the configuration file (the one named by --config,
// or /etc/zymapp/spool.conf when it exists).
bool ParseCommandLine(int argc, char** argv, Command& command, std::string& error) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string config;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "--config") config = words[i + 1];
  std::string text;
  if (!config.empty() || access(DefaultConfig, F_OK) == 0) {
    const std::string path = config.empty() ? DefaultConfig : config;
    if (!ReadWholeFile(path, text, error)) return false;
    if (!ParseSettings(text, command.settings, error)) {
      error = path + ", " + error;
      return false;
    }
  }
  std::vector<std::string> plain;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--all") {
      command.all = true;
      continue;
    }
    if (word.rfind("--", 0) != 0) {
      plain.push_back(word);
      continue;
    }
    if (i + 1 == words.size()) {
      error = word + " needs a value";
      return false;
    }
    const std::string& value = words[++i];
    if (word == "--spool")
      command.settings.spool = value;
    else if (word == "--to")
      command.settings.to = value;
    else if (word == "--from")
      command.settings.from = value;
    else if (word == "--sendmail")
      command.settings.sendmail = value;
    else if (word != "--config") {
      error = "unknown option " + word;
      return false;
    }
  }
  if (plain.empty()) {
    error = "no command";
    return false;
  }
  command.verb = plain[0];
  const bool named = command.verb == "show" || command.verb == "mark";
  if (command.verb != "list" && command.verb != "mail" && !named) {
    error = "unknown command " + command.verb;
    return false;
  }
  if (plain.size() != (named ? 2u : 1u)) {
    error = command.verb + (named ? " takes one NAME" : " takes no NAME");
    return false;
  }
  if (named) command.name = plain[1];
  if (command.all && command.verb != "list") {
    error = "--all is for list";
    return false;
  }
  return true;
}

// Whether what is shown goes to a terminal that reads UTF-8.
bool Utf8Locale() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Whether `part`/`name` has gone (filed away by another run meanwhile).
bool Gone(int spool, const std::string& part, const std::string& name) {
  return faccessat(spool, (part + "/" + name).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
         errno == ENOENT;
}

int List(int spool, bool all) {
  const bool ascii = !Utf8Locale();
  int status = 0;
  for (const std::string part : {"new", "cur"}) {
    if (part == "cur" && !all) break;
    std::vector<std::string> names;
    std::string error;
    if (!ListApplications(spool, part, names, error)) {
      Say(error);
      return 1;
    }
    for (const std::string& name : names) {
      SpoolName parsed;
      ParseSpoolName(name, parsed);
      std::string bytes;
      if (!ReadDeliveredFile(spool, part, name, bytes, error)) {
        if (Gone(spool, part, name)) continue;
        Say(error);
        status = 1;
      }
      struct tm utc {};
      gmtime_r(&parsed.when, &utc);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
      std::printf("%s%s%s  %s  %-7s  %-9s  %s\n", all ? part.c_str() : "", all ? "  " : "",
                  name.c_str(), when, FormLabel(parsed.form).c_str(), parsed.session.c_str(),
                  ApplicationAlias(bytes, ascii).c_str());
    }
  }
  return status;
}

int Show(int spool, const std::string& name) {
  SpoolName parsed;
  if (!ParseSpoolName(name, parsed)) {
    Say(name + " is not the name of an application in the spool (see zymapp-spool list)");
    return 2;
  }
  std::string bytes, error;
  if (!ReadDeliveredFile(spool, "new", name, bytes, error) &&
      !ReadDeliveredFile(spool, "cur", name, bytes, error)) {
    Say(error);
    return 1;
  }
  const std::string text = ApplicationText(bytes, "\n", !Utf8Locale());
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Mark(int spool, const std::string& name) {
  Claim claim;
  std::string error;
  switch (ClaimApplication(spool, name, claim, error)) {
    case ClaimResult::Claimed:
      break;
    case ClaimResult::Taken:
      Say(name + " is being mailed by another run; it will be in cur/ when that is done");
      return 1;
    case ClaimResult::Gone:
      Say(name + " is not in new/");
      return 1;
    case ClaimResult::Failed:
      Say(error);
      return 1;
  }
  if (!FileAway(spool, claim, error)) {
    ReleaseClaim(claim);
    Say(error);
    return 1;
  }
  return 0;
}

std::string ThisHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0 && IsHostName(name)) return name;
  return "localhost";
}

// Mails one claimed application and files it away; false with `error`.
bool MailOne(int spool, Claim& claim, const Settings& settings, std::string& error) {
  MessageInput input;
  if (!ReadOpenApplicationFile(claim.fd, claim.name, input.bytes, error)) return false;
  SpoolName parsed;
  ParseSpoolName(claim.name, parsed);
  input.from = settings.from.empty() ? "zymapp@" + ThisHost() : settings.from;
  input.to = settings.to;
  input.host = ThisHost();
  input.spoolName = claim.name;
  input.form = parsed.form;
  input.date = std::time(nullptr);
  if (!HandToMailAgent(settings.sendmail, BuildMessage(input), error)) {
    error = "not sent, left in new/ for the next run: " + error;
    return false;
  }
  if (!FileAway(spool, claim, error)) {
    error = "mailed, but stays in new/ and will be mailed again: " + error;
    return false;
  }
  return true;
}

// Every application in new/, those that arrive meanwhile too, each once.
int Mail(int spool, const Settings& settings) {
  if (!IsMailAddress(settings.to)) {
    Say(settings.to.empty() ? "mail needs --to ADDRESS (or \"to =\" in the configuration)"
                            : "not a mail address: --to " + settings.to);
    return 2;
  }
  if (!settings.from.empty() && !IsMailAddress(settings.from)) {
    Say("not a mail address: --from " + settings.from);
    return 2;
  }
  if (settings.sendmail.empty() || settings.sendmail.front() != '/') {
    Say("the mail agent must be an absolute path: " + settings.sendmail);
    return 2;
  }
  std::set<std::string> tried;
  int sent = 0, failed = 0;
  for (;;) {
    std::vector<std::string> names;
    std::string error;
    if (!ListApplications(spool, "new", names, error)) {
      Say(error);
      return 1;
    }
    bool any = false;
    for (const std::string& name : names) {
      if (!tried.insert(name).second) continue;
      any = true;
      Claim claim;
      const ClaimResult result = ClaimApplication(spool, name, claim, error);
      if (result == ClaimResult::Taken || result == ClaimResult::Gone) continue;
      if (result == ClaimResult::Claimed && MailOne(spool, claim, settings, error)) {
        std::printf("mailed %s to %s\n", name.c_str(), settings.to.c_str());
        ++sent;
        continue;
      }
      ReleaseClaim(claim);
      Say(name + ": " + error);
      ++failed;
    }
    if (!any) break;
  }
  std::fflush(stdout);
  if (failed > 0) Say(std::to_string(failed) + " not mailed, " + std::to_string(sent) + " mailed");
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A mail agent that stops reading is an error to report, not our end.
  signal(SIGPIPE, SIG_IGN);
  Command command;
  std::string error;
  if (!ParseCommandLine(argc, argv, command, error)) {
    Say(error);
    std::fputs(Usage, stderr);
    return 2;
  }
  bool missing = false;
  const int spool = OpenSpoolToRead(command.settings.spool, missing, error);
  if (spool < 0 && missing && command.verb == "mail") {
    // No caller has finished a form on this machine yet.
    std::printf("no spool at %s yet: nothing to mail\n", command.settings.spool.c_str());
    return 0;
  }
  if (spool < 0) {
    Say(error);
    return 1;
  }
  if (command.verb == "list") return List(spool, command.all);
  if (command.verb == "show") return Show(spool, command.name);
  if (command.verb == "mark") return Mark(spool, command.name);
  return Mail(spool, command.settings);
}
