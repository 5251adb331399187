// The application files and their layouts.
//
// Every line, the last one included, ends in CR LF; answers are written byte
// for byte as typed. The file is opened with open(O_WRONLY | O_CREAT |
// O_TRUNC, 0666), so the umask decides its permissions.
//
// Every step is checked at once. A failure ends the program through
// RunTimeError with a DOS error code and the place "SSSS:OOOO":
//
//   code  when
//   ----  ---------------------------------------------------------------
//     3   creation: path not found (ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP)
//     4   creation: too many open files (EMFILE, ENFILE)
//     5   creation refused (EACCES, EPERM, EROFS, EISDIR, ETXTBSY), and
//         any other creation failure
//   101   a line the disk did not take whole (ENOSPC, EDQUOT, EFBIG, EIO,
//         a short write), and any other write or close failure
//
//   segment 0001 creation, 0002 a line write, 0003 the close; the offset is
//   the number of the line being written (1 for the first), 0 for creation
//   and close. Both are shown in hexadecimal.
//
// A write that a signal interrupted before it wrote anything (EINTR) is made
// again. A write of which the disk takes fewer bytes than given is code 101 at
// once; nothing is retried, and nothing is removed: what was written stays on
// disk.
#include "forms/application_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "forms/answers.h"
#include "screen/console.h"
#include "screen/platform.h"

namespace {

// One line of a layout: a fixed text, then the answer it carries (if any).
struct LayoutLine {
  std::string_view text;
  std::string FormAnswersRecord::*answer;
};

using Answers = FormAnswersRecord;

// The lines from the title to the heading of the reasons.
constexpr LayoutLine DistroHead[] = {
    {"ZYMBRAL DiSTRo SiTE APPLiCATioN...", nullptr},
    {"", nullptr},
    {"ALIAS   : ", &Answers::alias},
    {"NAME    : ", &Answers::realName},
    {"PHONE # : ", &Answers::homeDetail},
    {"BBS     : ", &Answers::detail1},
    {"BBSNum  : ", &Answers::detail2},
    {"NUP     : ", &Answers::detail3},
    {"MEGS    : ", &Answers::detail4},
    {"USERS/LD: ", &Answers::detail5},
    {"", nullptr},
    {"I think I should be a distro site because...", nullptr},
};

constexpr LayoutLine CourierHead[] = {
    {"ZYMBRAL CoURiER APPLiCATioN...", nullptr},
    {"", nullptr},
    {"ALIAS       : ", &Answers::alias},
    {"NAME        : ", &Answers::realName},
    {"PHONE #     : ", &Answers::detail2},
    {"ADDRESS     : ", &Answers::homeDetail},
    {"City/St/zip : ", &Answers::detail1},
    {"Affiliations: ", &Answers::detail3},
    {"            : ", &Answers::detail4},
    {"", nullptr},
    {"I think I should be a courier because...", nullptr},
};

constexpr LayoutLine ArtistHead[] = {
    {"ZYMBRAL ARTiST APPLiCATioN...", nullptr},
    {"", nullptr},
    {"Alias        : ", &Answers::alias},
    {"Name         : ", &Answers::realName},
    {"Address      : ", &Answers::homeDetail},
    {"City/St/zip  : ", &Answers::detail1},
    {"Vouchers     : ", &Answers::detail3},
    {"Years at Work: ", &Answers::detail4},
    {"", nullptr},
    {"I think I should be a ZYMBRAL ANSi artist because...", nullptr},
};

// Every file: a blank line after the heading, then the two reason lines.
constexpr LayoutLine ReasonLines[] = {
    {"", nullptr},
    {"", &Answers::reason1},
    {"", &Answers::reason2},
};

// After the reasons. The distribution-site form asks for no postal address,
// so its file leaves lines for one to be written in by hand.
constexpr LayoutLine DistroTail[] = {
    {"", nullptr},
    {"", nullptr},
    {"HOME ADDRESS:______________________________________", nullptr},
    {"", nullptr},
    {"CITY/STATE  :______________________________________", nullptr},
    {"", nullptr},
    {"ZIP CODE    :_____-____", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"Okay.  You've finished the hard part.  Now, print this application,", nullptr},
    {"write your address on it, and mail it to...", nullptr},
};

constexpr LayoutLine MailItTail[] = {
    {"", nullptr},
    {"", nullptr},
    {"", nullptr},
    {"Okay.  You've finished the hard part.  Now, print this application", nullptr},
    {"and mail it to...", nullptr},
};

// The group's postal address that ends every file.
constexpr LayoutLine AddressLines[] = {
    {"                                 QuillShade", nullptr},
    {"                          ZYMBRAL Public Relations", nullptr},
    {"                             4410 Hollow Pine Rd", nullptr},
    {"                            Cedarville, XX  00000", nullptr},
};

// A file is written as head, ReasonLines, tail, AddressLines.
struct FileKind {
  const char* name;
  std::span<const LayoutLine> head;
  std::span<const LayoutLine> tail;
  bool noneForEmptyDetail3;  // an empty detail3 becomes "NoNE!"
};

constexpr FileKind FileKinds[3] = {
    {"DISTRO.APP", DistroHead, DistroTail, true},
    {"COURIER.APP", CourierHead, MailItTail, false},
    {"ARTIST.APP", ArtistHead, MailItTail, true},
};

constexpr uint16_t CreationSegment = 1;
constexpr uint16_t WriteSegment = 2;
constexpr uint16_t CloseSegment = 3;
constexpr int DiskFull = 101;

int CreationErrorCode(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest
      return 5;
  }
}

[[noreturn]] void Fail(int code, uint16_t segment, uint16_t offset, const std::string& what,
                       const std::string& reason) {
  RunTimeError(code, segment, offset, what + " " + ApplicationFile.name + ": " + reason);
}

// Writes one line in one write, which the disk must take whole.
void WriteLine(const std::string& line, uint16_t number) {
  ssize_t written;
  do {
    written = write(ApplicationFile.descriptor, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) return;
  const std::string reason = written < 0 ? std::strerror(errno)
                                         : "the disk took " + std::to_string(written) + " of " +
                                               std::to_string(line.size()) + " bytes";
  Fail(DiskFull, WriteSegment, number, "cannot write line " + std::to_string(number) + " of",
       reason);
}

// Writes line `number` of `file`'s layout with its CR LF, setting an empty
// detail3 to "NoNE!" first where the file asks for it.
void WriteLayoutLine(const FileKind& file, const LayoutLine& line, uint16_t number) {
  std::string text(line.text);
  if (line.answer) {
    std::string& answer = FormAnswers.*line.answer;
    if (line.answer == &Answers::detail3 && file.noneForEmptyDetail3 && answer.empty()) {
      answer = "NoNE!";
    }
    text += answer;
  }
  WriteLine(text + "\r\n", number);
}

void CloseApplicationFile() {
  const int result = close(ApplicationFile.descriptor);
  const int error = errno;
  ApplicationFile.descriptor = -1;
  if (result != 0) Fail(DiskFull, CloseSegment, 0, "cannot close", std::strerror(error));
}

}  // namespace

void CreateApplicationFile(int16_t kind) {
  if (ApplicationFile.descriptor >= 0) CloseApplicationFile();
  ApplicationFile.name = FileKinds[kind - 1].name;
  ApplicationFile.descriptor =
      open(ApplicationFile.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (ApplicationFile.descriptor < 0) {
    const int error = errno;
    Fail(CreationErrorCode(error), CreationSegment, 0, "cannot create", std::strerror(error));
  }
}

void WriteApplicationFile(int16_t kind) {
  const FileKind& file = FileKinds[kind - 1];
  CreateApplicationFile(kind);
  uint16_t number = 0;
  for (std::span<const LayoutLine> part : {file.head, std::span<const LayoutLine>(ReasonLines),
                                           file.tail, std::span<const LayoutLine>(AddressLines)})
    for (const LayoutLine& line : part) WriteLayoutLine(file, line, ++number);
  CloseApplicationFile();
  PlatformFileComplete(ApplicationFile.name);
}
