// The application files: their layouts byte for byte, "NoNE!", creation and
// replacement, and the run-time errors of a file that cannot be made or
// written.
#include "forms/application_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include "forms/answers.h"
#include "tests/application_files.h"
#include "tests/headless.h"

namespace {

using ApplicationFileTest = ApplicationFileDirectoryTest;

std::string Report(int code, int segment, int offset) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", code, segment, offset);
  return text;
}

int OpenDescriptors() {
  int count = 0;
  DIR* directory = opendir("/proc/self/fd");
  while (readdir(directory)) ++count;
  closedir(directory);
  return count;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Every member different, with inner, leading and trailing blanks, code page
// 437 bytes above 127, and 126-character answers (the longest ReadLine gives).
FormAnswersRecord FullAnswers() {
  FormAnswersRecord a;
  a.alias =
      "Dr. \x81"
      "ber \x9a";
  a.realName = std::string(126, 'R');
  a.detail1 = "  Dark Side BBS / Renegade  ";
  a.detail2 = "555-0142 ";
  a.detail3 = " ";
  a.detail4 = "\xb0\xb1\xb2\xdb 2 GiGS \xfe\xff";
  a.detail5 = "300/12";
  a.homeDetail = "12 Elm St.\xf8";
  a.reason1 = std::string(125, '.') + "!";
  a.reason2 = "   i DRAW ";
  return a;
}

TEST_F(ApplicationFileTest, EmptyAnswersGiveTheBareLayouts) {
  const struct {
    int kind;
    size_t size;
    std::string detail3Line;
    std::string detail3After;
  } cases[] = {
      {1, 650, "\r\nNUP     : NoNE!\r\n", "NoNE!"},
      {2, 487, "\r\nAffiliations: \r\n", ""},
      {3, 493, "\r\nVouchers     : NoNE!\r\n", "NoNE!"},
  };
  for (const auto& c : cases) {
    HeadlessReset();
    EXPECT_EQ(HeadlessCall([&] { WriteApplicationFile(static_cast<int16_t>(c.kind)); }),
              std::nullopt);
    const std::optional<std::string> bytes = FileBytes(ApplicationFileName(c.kind));
    ASSERT_TRUE(bytes) << c.kind;
    EXPECT_EQ(*bytes, ExpectedApplicationFile(c.kind, {})) << c.kind;
    EXPECT_EQ(bytes->size(), c.size) << c.kind;
    EXPECT_NE(bytes->find(c.detail3Line), std::string::npos) << c.kind;
    EXPECT_EQ(bytes->substr(bytes->size() - 2), "\r\n") << c.kind;
    EXPECT_EQ(FormAnswers.detail3, c.detail3After) << c.kind;
    EXPECT_EQ(ApplicationFile.descriptor, -1) << c.kind;
  }
}

TEST_F(ApplicationFileTest, AnswersAreWrittenByteForByte) {
  FormAnswersRecord noNup = FullAnswers();
  noNup.detail3.clear();
  for (const FormAnswersRecord& answers : {FullAnswers(), noNup}) {
    for (int kind = 1; kind <= 3; ++kind) {
      HeadlessReset();
      FormAnswers = answers;
      EXPECT_EQ(HeadlessCall([&] { WriteApplicationFile(static_cast<int16_t>(kind)); }),
                std::nullopt);
      EXPECT_EQ(FileBytes(ApplicationFileName(kind)), ExpectedApplicationFile(kind, answers))
          << kind << " detail3 '" << answers.detail3 << "'";
      const bool noneShown = answers.detail3.empty() && kind != 2;
      EXPECT_EQ(FormAnswers.detail3, noneShown ? "NoNE!" : answers.detail3) << kind;
      FormAnswers.detail3 = answers.detail3;
      EXPECT_EQ(FormAnswers.alias, answers.alias);
      EXPECT_EQ(FormAnswers.reason1, answers.reason1);
    }
  }
}

TEST_F(ApplicationFileTest, CreateCutsTheFileAndWriteReplacesItAlone) {
  umask(002);
  WriteFile("COURIER.APP", std::string(2000, 'x'));
  WriteFile("DISTRO.APP", "an older distro file\r\n");
  HeadlessReset();
  const int descriptors = OpenDescriptors();

  EXPECT_EQ(HeadlessCall([] { CreateApplicationFile(2); }), std::nullopt);
  EXPECT_EQ(FileBytes("COURIER.APP"), "");
  EXPECT_TRUE(HeadlessCompletedFiles().empty());  // made, not finished
  EXPECT_GE(ApplicationFile.descriptor, 0);
  EXPECT_EQ(ApplicationFile.name, "COURIER.APP");

  FormAnswers = FullAnswers();
  EXPECT_EQ(HeadlessCall([] { WriteApplicationFile(2); }), std::nullopt);
  EXPECT_EQ(FileBytes("COURIER.APP"), ExpectedApplicationFile(2, FullAnswers()));
  EXPECT_EQ(ApplicationFile.descriptor, -1);
  EXPECT_EQ(OpenDescriptors(), descriptors);  // the file opened first was closed
  EXPECT_EQ(HeadlessCompletedFiles(), std::vector<std::string>{"COURIER.APP"});
  EXPECT_EQ(FileBytes("DISTRO.APP"), "an older distro file\r\n");
  EXPECT_FALSE(FileBytes("ARTIST.APP"));

  // A new file gets 0666 less the umask.
  EXPECT_EQ(HeadlessCall([] { WriteApplicationFile(3); }), std::nullopt);
  struct stat status {};
  ASSERT_EQ(stat("ARTIST.APP", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0664u);
  umask(022);
  // Each file written whole is reported, the same one again when written again.
  EXPECT_EQ(HeadlessCall([] { WriteApplicationFile(2); }), std::nullopt);
  EXPECT_EQ(HeadlessCompletedFiles(),
            (std::vector<std::string>{"COURIER.APP", "ARTIST.APP", "COURIER.APP"}));
}

// A file that cannot be created: the report names the place of the creation,
// the code follows the system's reason.
TEST_F(ApplicationFileTest, CreationFailuresReportDosCodes) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    int code;
    int error;
  } cases[] = {
      {"a directory of that name", [] { mkdir("COURIER.APP", 0777); }, 5, EISDIR},
      {"a symbolic link to itself", [] { symlink("COURIER.APP", "COURIER.APP"); }, 3, ELOOP},
      {"a link into a missing directory", [] { symlink("missing/c.app", "COURIER.APP"); }, 3,
       ENOENT},
      {"a link through a plain file",
       [] {
         WriteFile("plain", "");
         symlink("plain/c.app", "COURIER.APP");
       },
       3, ENOTDIR},
      {"the current directory removed",
       [] {
         const std::string gone = std::filesystem::absolute("gone");
         mkdir(gone.c_str(), 0777);
         (void)!chdir(gone.c_str());
         rmdir(gone.c_str());
       },
       3, ENOENT},
      // Permission bits do not stop root; the directory case covers 5 there.
      {"a read-only file (not as root)",
       [] {
         WriteFile("COURIER.APP", "keep");
         chmod("COURIER.APP", 0444);
       },
       geteuid() == 0 ? -1 : 5, EACCES},
  };
  int number = 0;
  for (const auto& c : cases) {
    if (c.code < 0) continue;
    const std::string place = directory_ / ("case" + std::to_string(++number));
    ASSERT_EQ(mkdir(place.c_str(), 0777), 0);
    ASSERT_EQ(chdir(place.c_str()), 0);
    HeadlessReset();
    c.prepare();
    EXPECT_EQ(HeadlessCall([] { CreateApplicationFile(2); }), c.code) << c.name;
    EXPECT_EQ(HeadlessStdout(), Report(c.code, 1, 0)) << c.name;
    EXPECT_NE(HeadlessStderr().find("COURIER.APP: " + std::string(std::strerror(c.error))),
              std::string::npos)
        << c.name << ": " << HeadlessStderr();
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    ApplicationFile = {};
  }
}

TEST_F(ApplicationFileTest, NoFreeDescriptorIsCode4) {
  HeadlessReset();
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const std::optional<int> code = HeadlessCall([] { CreateApplicationFile(3); });
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(HeadlessStdout(), Report(4, 1, 0));
  EXPECT_NE(HeadlessStderr().find("ARTIST.APP: " + std::string(std::strerror(EMFILE))),
            std::string::npos);
  EXPECT_FALSE(FileBytes("ARTIST.APP"));
}

TEST_F(ApplicationFileTest, AFullDiskIsCode101AtTheLineNotTaken) {
  ASSERT_EQ(symlink("/dev/full", "DISTRO.APP"), 0);
  HeadlessReset();
  EXPECT_EQ(HeadlessCall([] { WriteApplicationFile(1); }), 101);
  EXPECT_EQ(HeadlessStdout(), Report(101, 2, 1));
  EXPECT_NE(HeadlessStderr().find("DISTRO.APP: " + std::string(std::strerror(ENOSPC))),
            std::string::npos)
      << HeadlessStderr();
  EXPECT_TRUE(HeadlessCompletedFiles().empty());  // a file not written whole is never reported
}

// A file size limit makes the disk take part of a line, or none of it: either
// is code 101 at that line at once, and what was written stays.
TEST_F(ApplicationFileTest, AShortWriteIsCode101AndKeepsWhatWasWritten) {
  FormAnswersRecord longAlias;
  longAlias.alias = std::string(126, 'a');
  const struct {
    FormAnswersRecord answers;
    rlim_t limit;
    int line;
    std::string reason;
  } cases[] = {
      {longAlias, 100, 3, "the disk took 62 of 138 bytes"},  // inside line 3
      {{}, 600, 0x1F, "the disk took 1 of 51 bytes"},        // inside line 31
      {{}, 599, 0x1F, std::strerror(EFBIG)},                 // exactly before line 31
  };
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& c : cases) {
    const std::string expected = ExpectedApplicationFile(1, c.answers);
    HeadlessReset();
    FormAnswers = c.answers;
    struct rlimit tight = saved;
    tight.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const std::optional<int> code = HeadlessCall([] { WriteApplicationFile(1); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(code, 101) << c.limit;
    EXPECT_EQ(HeadlessStdout(), Report(101, 2, c.line)) << c.limit;
    EXPECT_EQ(HeadlessStderr(), "zymapp: cannot write line " + std::to_string(c.line) +
                                    " of DISTRO.APP: " + c.reason + "\n")
        << c.limit;
    EXPECT_EQ(FileBytes("DISTRO.APP"), expected.substr(0, c.limit)) << c.limit;
    EXPECT_TRUE(HeadlessCompletedFiles().empty()) << c.limit;
    close(ApplicationFile.descriptor);
    ApplicationFile = {};
  }
  std::signal(SIGXFSZ, savedHandler);
}

}  // namespace
