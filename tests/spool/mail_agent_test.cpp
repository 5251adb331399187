// The mail agent as a program run without a shell: exactly "-oi -t", the
// message whole on its standard input, and its exit status the verdict.
#include "spoolctl/mail_agent.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class MailAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // as zymapp-spool runs
    std::string pattern = (std::filesystem::temp_directory_path() / "zymapp-agent-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string Agent(const std::string& name, const std::string& script) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << script;
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string root_;
};

TEST_F(MailAgentTest, AcceptedOnlyWhenTheAgentExitsZero) {
  // A name a shell would take apart: it is run as it is.
  const std::string agent = Agent("send mail;$(touch x)",
                                  "printf '%s|' \"$#\" \"$@\" > \"$0.args\"\n"
                                  "cat > \"$0.message\"\n");
  std::string message(300000, 'm');
  message += "\n.\nend\n";
  std::string error;
  ASSERT_TRUE(HandToMailAgent(agent, message, error)) << error;
  EXPECT_EQ(Read("send mail;$(touch x).args"), "2|-oi|-t|");
  EXPECT_EQ(Read("send mail;$(touch x).message"), message);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/x"));

  struct Case {
    std::string agent;
    std::string said;
  };
  const Case cases[] = {
      {Agent("refuses", "cat >/dev/null\nexit 75\n"), "exited with status 75"},
      {Agent("dies", "cat >/dev/null\nkill -TERM $$\n"), "ended by signal 15"},
      // Stops reading at once: the message is not taken even with exit 0.
      {Agent("deaf", "exit 0\n"), "before it took the whole message"},
      {root_ + "/missing", "cannot run the mail agent " + root_ + "/missing"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(HandToMailAgent(c.agent, message, error)) << c.agent;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

}  // namespace
