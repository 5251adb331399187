// Delivery into the spool: whole files in new/ under names that never
// collide, nothing left in tmp/, and only the program's own files read.
#include "spool/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Real files are made below a fresh root, the spool code is run on them, and Names and Read then
// look at the result by path. Delivery builds a name from a stem and a form, and the parsing test
// takes such names apart again, so writer and reader must agree on one format. The other tests
// cover the limits on reading: which files may be read as applications, and what a reader accepts
// as a spool without creating anything.
class SpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zymapp-spool-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0); }

  std::set<std::string> Names(const std::string& directory) {
    std::set<std::string> names;
    DIR* listing = opendir((root_ + "/" + directory).c_str());
    // A directory that cannot be opened looks the same as an empty one. The check that tmp/ is
    // empty therefore relies on the earlier listing, which showed that it exists.
    if (listing == nullptr) return names;
    // Skipping names with a leading dot drops "." and "..", and any hidden file with them.
    while (const dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') names.insert(entry->d_name);
    closedir(listing);
    return names;
  }

  std::string Read(const std::string& path) {
    std::ifstream in(root_ + "/" + path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string root_;
};

TEST_F(SpoolTest, DeliversWholeFilesUnderNamesThatNeverCollide) {
  std::string error;
  const int spool = OpenSpool(root_ + "/spool", error);
  ASSERT_GE(spool, 0) << error;
  EXPECT_EQ(Names("spool"), (std::set<std::string>{"cur", "new", "tmp"}));

  const std::string stem = DeliveryStem(1766396712, "s4711-n3", 2);
  EXPECT_EQ(stem, "20251222T094512Z.s4711-n3.2");
  // The length is given because the last byte is zero: 9 characters, then \xff and \x00, make 11.
  // Built from the bare literal, the string would stop at 10.
  const std::string bytes("ZYMBRAL\r\n\xff\x00", 11);
  std::string first, second;
  ASSERT_TRUE(DeliverToSpool(spool, stem, "COURIER.APP", bytes, first, error)) << error;
  // The same stem and form again: the second file gets "-2" after the sequence, and the first must
  // keep its bytes.
  ASSERT_TRUE(DeliverToSpool(spool, stem, "COURIER.APP", "other", second, error)) << error;
  EXPECT_EQ(first, "20251222T094512Z.s4711-n3.2.COURIER.APP");
  EXPECT_EQ(second, "20251222T094512Z.s4711-n3.2-2.COURIER.APP");
  EXPECT_EQ(Names("spool/new"), (std::set<std::string>{first, second}));
  EXPECT_EQ(Read("spool/new/" + first), bytes);
  EXPECT_EQ(Read("spool/new/" + second), "other");
  EXPECT_TRUE(Names("spool/tmp").empty());
  struct stat status {};
  ASSERT_EQ(stat((root_ + "/spool/new/" + first).c_str(), &status), 0);
  // The mask removes the file type bits. What is left lets the owner write, the group read and
  // others do nothing.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  close(spool);

  // An existing spool opens as it is.
  const int again = OpenSpool(root_ + "/spool", error);
  EXPECT_GE(again, 0) << error;
  close(again);
}

TEST_F(SpoolTest, ReadsOnlyTheProgramsOwnRegularFiles) {
  // Names are looked up relative to this descriptor, so the working directory of the test plays no
  // part.
  const int work = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(work, 0);
  std::ofstream(root_ + "/ARTIST.APP", std::ios::binary) << "artist\r\n";
  std::ofstream(root_ + "/secret", std::ios::binary) << "no";
  // The link has an accepted name and leads to a readable regular file, so only refusing to follow
  // links can make the read fail.
  ASSERT_EQ(symlink((root_ + "/secret").c_str(), (root_ + "/COURIER.APP").c_str()), 0);
  // Here the name is accepted too, but it belongs to a directory.
  ASSERT_EQ(mkdir((root_ + "/DISTRO.APP").c_str(), 0700), 0);
  std::string bytes, error;
  EXPECT_TRUE(ReadApplicationFile(work, "ARTIST.APP", bytes, error)) << error;
  EXPECT_EQ(bytes, "artist\r\n");
  // The first two fail by what they are. The others fail by name, although "secret" is a regular
  // file that could be read.
  for (const char* name : {"COURIER.APP", "DISTRO.APP", "secret", "../ARTIST.APP", ""}) {
    EXPECT_FALSE(ReadApplicationFile(work, name, bytes, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  close(work);
}

}  // namespace

namespace {

TEST(SpoolNames, ParsedBackAsDelivered) {
  struct Case {
    const char* name;
    time_t when;
    const char* session;
    const char* sequence;
    const char* form;
  };
  // The second name shows where the dashes belong: "-n3" is part of the session, while the "-2"
  // added on a collision stays with the sequence. The third has time 0, which must not be taken
  // for a failure.
  for (const Case& c :
       {Case{"20251222T094512Z.s4711.1.COURIER.APP", 1766396712, "s4711", "1", "COURIER.APP"},
        Case{"20251222T094512Z.s4711-n3.12-2.DISTRO.APP", 1766396712, "s4711-n3", "12-2",
             "DISTRO.APP"},
        Case{"19700101T000000Z.s1.1.ARTIST.APP", 0, "s1", "1", "ARTIST.APP"}}) {
    SpoolName parsed;
    ASSERT_TRUE(ParseSpoolName(c.name, parsed)) << c.name;
    EXPECT_EQ(parsed.when, c.when) << c.name;
    EXPECT_EQ(parsed.session, c.session) << c.name;
    EXPECT_EQ(parsed.sequence, c.sequence) << c.name;
    EXPECT_EQ(parsed.form, c.form) << c.name;
  }
  SpoolName parsed;
  // Most of these are a valid name with one thing wrong, such as a leading dot, an added ending,
  // an unknown form, a session without digits, a dash with nothing after it, month 13, a date one
  // digit short, or a slash.
  for (const char* bad :
       {"", "COURIER.APP", ".20251222T094512Z.s4711.1.COURIER.APP",
        "20251222T094512Z.s4711.1.COURIER.APP.swp", "20251222T094512Z.s4711.1.OTHER.APP",
        "20251222T094512Z.x4711.1.COURIER.APP", "20251222T094512Z.s.1.COURIER.APP",
        "20251222T094512Z.s4711-3.1.COURIER.APP", "20251222T094512Z.s4711.1-.COURIER.APP",
        "20251322T094512Z.s4711.1.COURIER.APP", "20251222X094512Z.s4711.1.COURIER.APP",
        "2025122T094512Z.s4711.1.COURIER.APP", "20251222T094512Z.s4711.1./COURIER.APP",
        "20251222T094512Z.s4711.1.COURIER.APP/x"})
    EXPECT_FALSE(ParseSpoolName(bad, parsed)) << bad;
  // Every name the host makes parses.
  EXPECT_TRUE(ParseSpoolName(DeliveryStem(1766396712, "s4711-n3", 2) + "-3.ARTIST.APP", parsed));
}

// The spool is built up step by step, and `missing` tells one that is not there yet from one that
// is there but cannot be used.
TEST_F(SpoolTest, ReaderOpensOnlyAnExistingSpool) {
  bool missing = false;
  std::string error;
  EXPECT_LT(OpenSpoolToRead(root_ + "/spool", missing, error), 0);
  EXPECT_TRUE(missing);
  // The empty name lists the root itself, where a spool made by the failed call would show up.
  EXPECT_TRUE(Names("").empty()) << "the reader made the spool";
  ASSERT_EQ(mkdir((root_ + "/spool").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root_ + "/spool/new").c_str(), 0700), 0);
  EXPECT_LT(OpenSpoolToRead(root_ + "/spool", missing, error), 0);
  EXPECT_TRUE(missing) << "a spool without cur/";
  // The stream is a temporary, so the file is closed by the end of this line and stands where the
  // folder should be.
  std::ofstream(root_ + "/spool/cur") << "not a folder";
  EXPECT_LT(OpenSpoolToRead(root_ + "/spool", missing, error), 0);
  // It was true after the call before, so the call has to clear it and not merely leave it alone.
  EXPECT_FALSE(missing);
  EXPECT_NE(error.find("cur/"), std::string::npos) << error;
  // The file has to go first, as mkdir fails on a name that exists.
  ASSERT_EQ(unlink((root_ + "/spool/cur").c_str()), 0);
  ASSERT_EQ(mkdir((root_ + "/spool/cur").c_str(), 0700), 0);
  const int spool = OpenSpoolToRead(root_ + "/spool", missing, error);
  EXPECT_GE(spool, 0) << error;
  // A reader does without tmp/ and does not create it.
  EXPECT_EQ(Names("spool"), (std::set<std::string>{"cur", "new"}));
  close(spool);
}

}  // namespace
