// Test helpers for the application files: each test in its own fresh
// temporary directory, the files read back whole, and the bytes each file
// must hold, built here line by line from the layouts independently of
// forms/application_file.cpp.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "forms/answers.h"

// Runs each test in a new empty directory, made current for the test and
// removed afterwards; the working directory is put back.
class ApplicationFileDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "zymapp-forms-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    if (ApplicationFile.descriptor >= 0) close(ApplicationFile.descriptor);
    ApplicationFile = {};
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(directory_, ignored);
  }
  std::filesystem::path directory_;

 private:
  std::filesystem::path saved_;
};

// The whole content of a file, or nothing when it cannot be opened.
inline std::optional<std::string> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline const char* ApplicationFileName(int kind) {
  return kind == 1 ? "DISTRO.APP" : kind == 2 ? "COURIER.APP" : "ARTIST.APP";
}

// The bytes of form `kind`'s file written from `a`: every line ends in CR LF;
// the distribution-site and artist files show an empty detail3 as "NoNE!".
inline std::string ExpectedApplicationFile(int kind, const FormAnswersRecord& a) {
  const std::string none = a.detail3.empty() ? "NoNE!" : a.detail3;
  const std::string underscores(38, '_');
  std::vector<std::string> lines;
  if (kind == 1) {
    lines = {"ZYMBRAL DiSTRo SiTE APPLiCATioN...",
             "",
             "ALIAS   : " + a.alias,
             "NAME    : " + a.realName,
             "PHONE # : " + a.homeDetail,
             "BBS     : " + a.detail1,
             "BBSNum  : " + a.detail2,
             "NUP     : " + none,
             "MEGS    : " + a.detail4,
             "USERS/LD: " + a.detail5,
             "",
             "I think I should be a distro site because..."};
  } else if (kind == 2) {
    lines = {"ZYMBRAL CoURiER APPLiCATioN...",
             "",
             "ALIAS       : " + a.alias,
             "NAME        : " + a.realName,
             "PHONE #     : " + a.detail2,
             "ADDRESS     : " + a.homeDetail,
             "City/St/zip : " + a.detail1,
             "Affiliations: " + a.detail3,
             std::string(12, ' ') + ": " + a.detail4,
             "",
             "I think I should be a courier because..."};
  } else {
    lines = {"ZYMBRAL ARTiST APPLiCATioN...",
             "",
             "Alias        : " + a.alias,
             "Name         : " + a.realName,
             "Address      : " + a.homeDetail,
             "City/St/zip  : " + a.detail1,
             "Vouchers     : " + none,
             "Years at Work: " + a.detail4,
             "",
             "I think I should be a ZYMBRAL ANSi artist because..."};
  }
  lines.insert(lines.end(), {"", a.reason1, a.reason2, "", ""});
  if (kind == 1) {
    lines.insert(lines.end(),
                 {"HOME ADDRESS:" + underscores, "", "CITY/STATE  :" + underscores, "",
                  "ZIP CODE    :_____-____", "", "", "",
                  "Okay.  You've finished the hard part.  Now, print this application,",
                  "write your address on it, and mail it to..."});
  } else {
    lines.insert(lines.end(),
                 {"", "Okay.  You've finished the hard part.  Now, print this application",
                  "and mail it to..."});
  }
  lines.push_back(std::string(33, ' ') + "QuillShade");
  lines.push_back(std::string(26, ' ') + "ZYMBRAL Public Relations");
  lines.push_back(std::string(29, ' ') + "4410 Hollow Pine Rd");
  lines.push_back(std::string(28, ' ') + "Cedarville, XX  00000");
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}
