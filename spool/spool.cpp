// The spool: tmp/ for copies being written, new/ for delivered files, cur/
// for a reader that files them away (as mail tools do).
#include "spool/spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t LargestFile = 64 * 1024;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool MakeDirectory(int at, const char* name, std::string& error) {
  if (mkdirat(at, name, 0750) == 0 || errno == EEXIST) return true;
  error = Reason(std::string("cannot make ") + name);
  return false;
}

// Whether `text` is `head`, optionally followed by `tail`, where each '#' in
// the patterns stands for one or more decimal digits.
bool Matches(std::string_view text, std::string_view head, std::string_view tail) {
  const auto take = [&text](std::string_view pattern) {
    for (const char expected : pattern) {
      if (expected != '#') {
        if (text.empty() || text.front() != expected) return false;
        text.remove_prefix(1);
        continue;
      }
      size_t digits = 0;
      while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
      if (digits == 0 || digits > 9) return false;
      text.remove_prefix(digits);
    }
    return true;
  };
  if (!take(head)) return false;
  return text.empty() || (take(tail) && text.empty());
}

// "20261222T094512Z" into `utc`, each field within its range.
bool ParseStamp(std::string_view stamp, struct tm& utc) {
  const auto number = [stamp](size_t at, size_t length, int low, int high, int& out) {
    out = 0;
    for (size_t i = at; i < at + length; ++i) {
      if (stamp[i] < '0' || stamp[i] > '9') return false;
      out = out * 10 + (stamp[i] - '0');
    }
    return out >= low && out <= high;
  };
  int year = 0, month = 0;
  if (stamp[8] != 'T' || stamp[15] != 'Z' || !number(0, 4, 1970, 9999, year) ||
      !number(4, 2, 1, 12, month) || !number(6, 2, 1, 31, utc.tm_mday) ||
      !number(9, 2, 0, 23, utc.tm_hour) || !number(11, 2, 0, 59, utc.tm_min) ||
      !number(13, 2, 0, 60, utc.tm_sec))
    return false;
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  return true;
}

bool ReadFileAt(int directory, const std::string& path, std::string& bytes, std::string& error) {
  const int fd = openat(directory, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason("cannot open " + path);
    return false;
  }
  const bool read = ReadOpenApplicationFile(fd, path, bytes, error);
  close(fd);
  return read;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool IsApplicationFileName(std::string_view name) {
  return name == "DISTRO.APP" || name == "COURIER.APP" || name == "ARTIST.APP";
}

int OpenSpool(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0750) != 0 && errno != EEXIST) {
    error = Reason("cannot make the spool " + path);
    return -1;
  }
  const int spool = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (spool < 0) {
    error = Reason("cannot open the spool " + path);
    return -1;
  }
  for (const char* part : {"tmp", "new", "cur"}) {
    if (!MakeDirectory(spool, part, error)) {
      close(spool);
      return -1;
    }
  }
  return spool;
}

int OpenSpoolToRead(const std::string& path, bool& missing, std::string& error) {
  missing = false;
  const int spool = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (spool < 0) {
    missing = errno == ENOENT;
    error = Reason("cannot open the spool " + path);
    return -1;
  }
  for (const char* part : {"new", "cur"}) {
    struct stat status {};
    const bool found = fstatat(spool, part, &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found || !S_ISDIR(status.st_mode)) {
      missing = !found && errno == ENOENT;
      error = path + " is not a spool: it has no folder " + part + "/";
      close(spool);
      return -1;
    }
  }
  return spool;
}

bool ReadApplicationFile(int directory, const std::string& name, std::string& bytes,
                         std::string& error) {
  if (!IsApplicationFileName(name)) {
    error = "not an application file name";
    return false;
  }
  return ReadFileAt(directory, name, bytes, error);
}

bool ReadDeliveredFile(int spool, const std::string& part, const std::string& name,
                       std::string& bytes, std::string& error) {
  SpoolName parsed;
  if (!ParseSpoolName(name, parsed)) {
    error = name + " is not the name of an application in the spool";
    return false;
  }
  return ReadFileAt(spool, part + "/" + name, bytes, error);
}

bool ReadOpenApplicationFile(int fd, const std::string& name, std::string& bytes,
                             std::string& error) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<size_t>(status.st_size) > LargestFile) {
    error = name + " is not a regular file of at most 64 KB";
    return false;
  }
  bytes.clear();
  char buffer[8192];
  for (off_t offset = 0;;) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = Reason("cannot read " + name);
      return false;
    }
    if (count == 0) return true;
    bytes.append(buffer, static_cast<size_t>(count));
    offset += count;
    if (bytes.size() > LargestFile) {
      error = name + " grew beyond 64 KB";
      return false;
    }
  }
}

std::string DeliveryStem(time_t when, const std::string& session, int sequence) {
  struct tm utc {};
  gmtime_r(&when, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(stamp) + "." + session + "." + std::to_string(sequence);
}

bool ParseSpoolName(std::string_view name, SpoolName& parsed) {
  // STAMP.SESSION.SEQUENCE.FORM, FORM itself holding one dot.
  const size_t first = name.find('.');
  const size_t second = name.find('.', first == name.npos ? first : first + 1);
  const size_t third = name.find('.', second == name.npos ? second : second + 1);
  if (third == name.npos) return false;
  const std::string_view stamp = name.substr(0, first);
  const std::string_view session = name.substr(first + 1, second - first - 1);
  const std::string_view sequence = name.substr(second + 1, third - second - 1);
  const std::string_view form = name.substr(third + 1);
  struct tm utc {};
  if (stamp.size() != 16 || !IsApplicationFileName(form) || !Matches(session, "s#", "-n#") ||
      !Matches(sequence, "#", "-#") || !ParseStamp(stamp, utc))
    return false;
  parsed.when = timegm(&utc);
  parsed.session = session;
  parsed.sequence = sequence;
  parsed.form = form;
  return true;
}

bool DeliverToSpool(int spool, const std::string& stem, const std::string& form,
                    std::string_view bytes, std::string& delivered, std::string& error) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    delivered = (attempt == 1 ? stem : stem + "-" + std::to_string(attempt)) + "." + form;
    const std::string temporary = "tmp/" + delivered;
    const std::string target = "new/" + delivered;
    if (faccessat(spool, ("cur/" + delivered).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) continue;
    const int fd = openat(spool, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = Reason("cannot create " + temporary);
      return false;
    }
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
      if (!written) errno = writeError;
      error = Reason("cannot write " + temporary);
      unlinkat(spool, temporary.c_str(), 0);
      return false;
    }
    if (renameat2(spool, temporary.c_str(), spool, target.c_str(), RENAME_NOREPLACE) == 0) {
      const int newDirectory = openat(spool, "new", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (newDirectory >= 0) {
        fsync(newDirectory);
        close(newDirectory);
      }
      return true;
    }
    const int renameError = errno;
    unlinkat(spool, temporary.c_str(), 0);
    if (renameError != EEXIST) {
      errno = renameError;
      error = Reason("cannot move " + temporary + " into new/");
      return false;
    }
  }
  error = "no free name for " + stem + "." + form;
  return false;
}
