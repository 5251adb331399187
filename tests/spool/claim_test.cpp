// Claims on the applications in new/: one reader at a time, a claim that
// dies with its process, and filing away into cur/ that never loses a file.
#include "spool/claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "spool/spool.h"

namespace {

// Each test works on a spool of its own in a temporary directory, which Deliver fills through
// new/. Claiming, releasing and filing away go by spool descriptor and file name, while In looks
// the file up by path, so the outcome is judged from the disk and not from what the calls report.
// A Claim is spent by FileAway or ReleaseClaim and the same object then takes the next one. The
// last test forks, because a claim must also hold between processes and end with the one that held
// it.
class ClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zymapp-claim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::string error;
    spool_ = OpenSpool(root_ + "/spool", error);
    ASSERT_GE(spool_, 0) << error;
  }
  void TearDown() override {
    close(spool_);
    std::filesystem::remove_all(root_);
  }
  std::string Deliver(int sequence) {
    std::string delivered, error;
    // Time and session are fixed, so names differ only by the sequence, and a repeated sequence
    // asks for the same name again.
    EXPECT_TRUE(DeliverToSpool(spool_, DeliveryStem(1766396712, "s42", sequence), "COURIER.APP",
                               "bytes", delivered, error))
        << error;
    return delivered;
  }
  bool In(const std::string& part, const std::string& name) {
    return std::filesystem::exists(root_ + "/spool/" + part + "/" + name);
  }

  std::string root_;
  int spool_ = -1;
};

TEST_F(ClaimTest, ListsOnlyApplicationsOldestFirst) {
  // The higher sequence is delivered first, so a list in order of delivery would come out reversed
  // and fail.
  const std::string second = Deliver(2), first = Deliver(1);
  std::ofstream(root_ + "/spool/new/notes.txt") << "x";
  std::ofstream(root_ + "/spool/new/.hidden.COURIER.APP") << "x";
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(ListApplications(spool_, "new", names, error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{first, second}));
  ASSERT_TRUE(ListApplications(spool_, "cur", names, error)) << error;
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(ListApplications(spool_, "missing", names, error));
}

TEST_F(ClaimTest, OneReaderAtATimeAndFiledAwayOnce) {
  const std::string name = Deliver(1);
  Claim first, second;
  std::string error;
  ASSERT_EQ(ClaimApplication(spool_, name, first, error), ClaimResult::Claimed) << error;
  // Both claims come from one process, so a lock owned by the process, as fcntl record locks are,
  // would let this one through.
  EXPECT_EQ(ClaimApplication(spool_, name, second, error), ClaimResult::Taken);
  ASSERT_TRUE(FileAway(spool_, first, error)) << error;
  EXPECT_EQ(first.fd, -1);
  EXPECT_FALSE(In("new", name));
  EXPECT_TRUE(In("cur", name));
  EXPECT_EQ(ClaimApplication(spool_, name, second, error), ClaimResult::Gone);

  // A claim given up leaves the file in new/ for the next reader.
  const std::string other = Deliver(2);
  ASSERT_EQ(ClaimApplication(spool_, other, first, error), ClaimResult::Claimed);
  ReleaseClaim(first);
  EXPECT_TRUE(In("new", other));
  EXPECT_EQ(ClaimApplication(spool_, other, second, error), ClaimResult::Claimed);
  ReleaseClaim(second);

  // A name filed away is not delivered under again.
  EXPECT_EQ(Deliver(1), name.substr(0, name.size() - 12) + "-2.COURIER.APP");

  // A malformed name is Failed, not Gone: Gone is for a proper name whose file has left new/.
  for (const char* bad : {"../cur/x", "COURIER.APP", ""})
    EXPECT_EQ(ClaimApplication(spool_, bad, first, error), ClaimResult::Failed) << bad;
}

TEST_F(ClaimTest, AReaderThatDiesLeavesItsFileInNew) {
  const std::string name = Deliver(1);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    Claim claim;
    std::string error;
    const char claimed =
        ClaimApplication(spool_, name, claim, error) == ClaimResult::Claimed ? 'y' : 'n';
    // The byte goes out only after the claim was tried, so the parent's read cannot return too
    // early.
    if (write(ready[1], &claimed, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char claimed = 0;
  ASSERT_EQ(read(ready[0], &claimed, 1), 1);
  EXPECT_EQ(claimed, 'y');
  Claim claim;
  std::string error;
  EXPECT_EQ(ClaimApplication(spool_, name, claim, error), ClaimResult::Taken);
  // SIGKILL lets no more code run in the child, so nothing there can release the claim.
  kill(reader, SIGKILL);
  // Waiting makes sure the child has ended; a claim tried sooner could still find the file Taken.
  waitpid(reader, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(In("new", name));
  EXPECT_EQ(ClaimApplication(spool_, name, claim, error), ClaimResult::Claimed) << error;
  ReleaseClaim(claim);
}

}  // namespace
