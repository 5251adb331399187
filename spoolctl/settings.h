// What `zymapp-spool` works with: the spool, the addresses and the mail
// agent, from /etc/zymapp/spool.conf and the command line.
#pragma once

#include <string>
#include <string_view>

struct Settings {
  std::string spool = "/var/lib/zymapp-telnet/spool";
  std::string to;
  std::string from;
  std::string sendmail = "/usr/sbin/sendmail";
};

// Takes the configuration file's text into `settings`: lines "key = value"
// for the keys spool, to, from and sendmail, blank lines and lines starting
// with '#'. False with `error` (naming the line) for anything else.
bool ParseSettings(std::string_view text, Settings& settings, std::string& error);

// A mail address that may stand in a header and be handed to a mail agent:
// local@domain, the local part of letters, digits and !#$%&'*+-/=?^_`{|}~.
// (not first a '-' or a '.'), the domain of letters, digits, '-' and '.'.
// No spaces, no controls, nothing a command line or a header could take for
// more.
bool IsMailAddress(std::string_view address);

// A name this machine may give in a Message-ID: letters, digits, '-' and '.'.
bool IsHostName(std::string_view name);
