// The encoding a caller's terminal type asks for, and the command line.
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HostOptions, EncodingFollowsTheTerminalType) {
  const std::pair<const char*, Encoding> cases[] = {
      {"ANSI", Encoding::Cp437},     {"ansi-bbs", Encoding::Cp437},
      {"SyncTERM", Encoding::Cp437}, {"PCANSI", Encoding::Cp437},
      {"CTERM", Encoding::Cp437},    {"", Encoding::Cp437},
      {"XTERM", Encoding::Utf8},     {"xterm-256color", Encoding::Utf8},
      {"VT100", Encoding::Utf8},     {"TMUX-256COLOR", Encoding::Utf8},
      {"SCREEN", Encoding::Utf8},
  };
  for (const auto& [type, encoding] : cases)
    EXPECT_EQ(EncodingForTerminalType(type), encoding) << type;
}

bool Parse(std::vector<std::string> words, HostOptions& options, std::string& error) {
  words.insert(words.begin(), "zymapp-telnet");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return ParseHostOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(HostOptions, CommandLine) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--door",        "/bbs/DOOR32.SYS",
                     "--spool",       "/s",
                     "--work-dir",    "/w",
                     "--encoding",    "utf-8",
                     "--idle",        "5",
                     "--max-session", "60",
                     "--stall",       "7",
                     "--cpu",         "9",
                     "--memory",      "0",
                     "--program",     "/p/zymapp"},
                    options, error))
      << error;
  EXPECT_EQ(options.mode, HostMode::Door);
  EXPECT_EQ(options.doorFile, "/bbs/DOOR32.SYS");
  EXPECT_EQ(options.spool, "/s");
  EXPECT_EQ(options.workBase, "/w");
  EXPECT_EQ(options.encoding, Encoding::Utf8);
  EXPECT_EQ(options.idleSeconds, 5);
  EXPECT_EQ(options.maxSeconds, 60);
  EXPECT_EQ(options.stallSeconds, 7);
  EXPECT_EQ(options.cpuSeconds, 9);
  EXPECT_EQ(options.memoryMb, 0);
  EXPECT_EQ(options.program, "/p/zymapp");
  EXPECT_EQ(options.logFile, "");

  HostOptions ssh;
  ASSERT_TRUE(Parse({"--ssh", "--log", "/var/log/z.log", "--spool", "/s"}, ssh, error)) << error;
  EXPECT_EQ(ssh.mode, HostMode::Ssh);
  EXPECT_EQ(ssh.logFile, "/var/log/z.log");
  ASSERT_TRUE(Parse({"--web", "--spool", "/s", "--trusted-proxy", "0:0::1"}, options, error))
      << error;
  EXPECT_EQ(options.trustedProxy, "::1");

  const struct {
    std::vector<std::string> words;
    std::string error;
  } refused[] = {
      {{"--spool", "/s", "--idle", "0"}, "bad value for --idle: 0"},
      {{"--spool", "/s", "--idle", "10m"}, "bad value for --idle: 10m"},
      {{"--spool", "/s", "--stall", "0"}, "bad value for --stall: 0"},
      {{"--spool", "/s", "--encoding", "latin1"}, "bad value for --encoding: latin1"},
      {{"--spool"}, "--spool needs a value"},
      {{"--spool", "/s", "--log"}, "--log needs a value"},
      {{"--spool", "/s", "--trusted-proxy", "localhost"},
       "bad value for --trusted-proxy: localhost"},
      {{"--spool", "/s", "--trusted-proxy", "127.0.0.1:80"},
       "bad value for --trusted-proxy: 127.0.0.1:80"},
      {{"--spool", "/s", "--listen", "23"}, "unknown option --listen"},
      {{"--spool", "/s", "--listen"}, "unknown option --listen"},
      {{"--spool", "/s", "--web", "stray"}, "unknown option stray"},
      {{"stray", "--spool", "/s"}, "unknown option stray"},
      {{"-h"}, "unknown option -h"},
      {{"--web", "--door", "/bbs/DOOR32.SYS"}, "--web and --door exclude each other"},
      {{"--door", "/bbs/DOOR32.SYS", "--spool", "/s", "--web"},
       "--door and --web exclude each other"},
      {{"--ssh", "--web"}, "--ssh and --web exclude each other"},
      {{"--door", "/bbs/DOOR32.SYS", "--ssh"}, "--door and --ssh exclude each other"},
  };
  for (const auto& c : refused) {
    HostOptions fresh;
    error = "unset";
    EXPECT_FALSE(Parse(c.words, fresh, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// --help and --version answer at once, whatever else is missing, and win
// over what follows them; a mode given twice is one mode.
TEST(HostOptions, Requests) {
  const struct {
    std::vector<std::string> words;
    HostRequest request;
    HostMode mode;
  } cases[] = {
      {{"--help"}, HostRequest::Help, HostMode::Telnet},
      {{"--version"}, HostRequest::Version, HostMode::Telnet},
      {{"--web", "--version", "--bogus"}, HostRequest::Version, HostMode::Web},
      {{"--spool", "/s", "--web", "--web"}, HostRequest::Serve, HostMode::Web},
      {{"--spool", "/s"}, HostRequest::Serve, HostMode::Telnet},
  };
  for (const auto& c : cases) {
    HostOptions options;
    std::string error;
    EXPECT_TRUE(Parse(c.words, options, error)) << c.words[0] << ": " << error;
    EXPECT_EQ(options.request, c.request) << c.words[0];
    EXPECT_EQ(options.mode, c.mode) << c.words[0];
  }
  EXPECT_EQ(HostOptions().stallSeconds, 60);
  EXPECT_NE(HostUsage().find("--stall SECONDS"), std::string::npos);
  EXPECT_NE(HostUsage().find("--version"), std::string::npos);
  EXPECT_EQ(HostVersion().rfind("zymapp-telnet ", 0), 0u);
}

}  // namespace
