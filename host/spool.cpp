// The spool: tmp/ for copies being written, new/ for delivered files, cur/
// for a reader that files them away (as mail tools do).
#include "host/spool.h"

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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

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

bool ReadApplicationFile(int directory, const std::string& name, std::string& bytes,
                         std::string& error) {
  if (!IsApplicationFileName(name)) {
    error = "not an application file name";
    return false;
  }
  const int fd = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason("cannot open " + name);
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<size_t>(status.st_size) > LargestFile) {
    error = name + " is not a regular file of at most 64 KB";
    close(fd);
    return false;
  }
  bytes.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = Reason("cannot read " + name);
      close(fd);
      return false;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
    if (bytes.size() > LargestFile) {
      error = name + " grew beyond 64 KB";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

std::string DeliveryStem(time_t when, const std::string& session, int sequence) {
  struct tm utc {};
  gmtime_r(&when, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(stamp) + "." + session + "." + std::to_string(sequence);
}

bool DeliverToSpool(int spool, const std::string& stem, const std::string& form,
                    std::string_view bytes, std::string& delivered, std::string& error) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    delivered = (attempt == 1 ? stem : stem + "-" + std::to_string(attempt)) + "." + form;
    const std::string temporary = "tmp/" + delivered;
    const std::string target = "new/" + delivered;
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
