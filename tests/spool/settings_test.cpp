// The configuration file, and the addresses that reach a header and the mail
// agent's command line.
#include "spoolctl/settings.h"

#include <gtest/gtest.h>

namespace {

// Tables of good and bad text pin down which addresses and host names are accepted, and small
// configuration texts show what the parser stores or which line it complains about.
TEST(SpoolSettings, MailAddresses) {
  for (const char* good :
       {"pr@example.org", "a.b+apps@mail.example.org", "x@localhost", "o'neil_{1}@a-b.example"})
    EXPECT_TRUE(IsMailAddress(good)) << good;
  // Options, other headers, more recipients, spaces, names and brackets:
  // nothing from outside may change what the agent does.
  for (const char* bad :
       {"", "@example.org", "pr@", "-oQ/tmp@example.org", ".pr@example.org", "pr@-example.org",
        "pr@example.org\nBcc: x@y.z", "pr@example.org\r", "pr@exa mple.org", "p r@example.org",
        "pr@example.org,x@y.z", "Ann <pr@example.org>", "pr\"@example.org", "pr@exa\x01mple.org",
        "pr@.example.org"})
    EXPECT_FALSE(IsMailAddress(bad)) << bad;
  EXPECT_TRUE(IsHostName("board-1.example.org"));
  // The underscore is refused in a host name, though the part of an address before the '@' may
  // have one.
  for (const char* bad : {"", "-x", "a b", "a\nb", "a_b", "a@b"}) EXPECT_FALSE(IsHostName(bad));
}

TEST(SpoolSettings, ConfigurationFile) {
  Settings settings;
  std::string error;
  // The sample mixes a comment, a blank line, uneven spacing and a CR LF end; the values must come
  // out without any of it.
  ASSERT_TRUE(
      ParseSettings("# the group\n\n  to = pr@example.org  \r\nfrom=z@board.example\n"
                    "sendmail = /usr/bin/msmtp-wrapper\nspool = /srv/spool\n",
                    settings, error))
      << error;
  EXPECT_EQ(settings.to, "pr@example.org");
  EXPECT_EQ(settings.from, "z@board.example");
  EXPECT_EQ(settings.sendmail, "/usr/bin/msmtp-wrapper");
  EXPECT_EQ(settings.spool, "/srv/spool");

  // A fresh object is needed, since the parsed one has had both of these paths replaced.
  const Settings defaults;
  EXPECT_EQ(defaults.sendmail, "/usr/sbin/sendmail");
  EXPECT_EQ(defaults.spool, "/var/lib/zymapp-telnet/spool");

  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {Case{"to = a@b\ncc = c@d\n", "line 2: unknown key \"cc\""},
                        Case{"\n\nto a@b\n", "line 3: not \"key = value\""}}) {
    Settings parsed;
    EXPECT_FALSE(ParseSettings(c.text, parsed, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
