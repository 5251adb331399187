// Claims on the files in new/ and their move into cur/.
#include "spool/claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "spool/spool.h"

namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool SyncDirectory(int spool, const char* part) {
  const int directory = openat(spool, part, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  const bool synced = fsync(directory) == 0;
  close(directory);
  return synced;
}

}  // namespace

bool ListApplications(int spool, const std::string& part, std::vector<std::string>& names,
                      std::string& error) {
  names.clear();
  const int directory = openat(spool, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = directory < 0 ? nullptr : fdopendir(directory);
  if (listing == nullptr) {
    error = Reason("cannot read " + part + "/");
    if (directory >= 0) close(directory);
    return false;
  }
  SpoolName parsed;
  while (const dirent* entry = readdir(listing))
    if (ParseSpoolName(entry->d_name, parsed)) names.push_back(entry->d_name);
  closedir(listing);
  std::sort(names.begin(), names.end());
  return true;
}

ClaimResult ClaimApplication(int spool, const std::string& name, Claim& claim, std::string& error) {
  SpoolName parsed;
  if (!ParseSpoolName(name, parsed)) {
    error = name + " is not the name of an application in the spool";
    return ClaimResult::Failed;
  }
  const std::string path = "new/" + name;
  const int fd = openat(spool, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return ClaimResult::Gone;
  if (fd < 0) {
    error = Reason("cannot open " + path);
    return ClaimResult::Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    close(fd);
    if (lockError == EWOULDBLOCK) return ClaimResult::Taken;
    errno = lockError;
    error = Reason("cannot lock " + path);
    return ClaimResult::Failed;
  }
  // Another reader may have filed the file away between our open and our
  // lock: the claim holds only while new/NAME is still this very file.
  struct stat held {
  }, listed{};
  if (fstat(fd, &held) != 0 || fstatat(spool, path.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != listed.st_dev || held.st_ino != listed.st_ino) {
    close(fd);
    return ClaimResult::Gone;
  }
  claim.fd = fd;
  claim.name = name;
  return ClaimResult::Claimed;
}

bool FileAway(int spool, Claim& claim, std::string& error) {
  const std::string from = "new/" + claim.name;
  const std::string to = "cur/" + claim.name;
  if (renameat2(spool, from.c_str(), spool, to.c_str(), RENAME_NOREPLACE) != 0) {
    error = Reason("cannot move " + from + " into cur/");
    return false;
  }
  // Both folders synced: after a crash the file is in cur/, or still in
  // new/ (and is sent once more), never in neither.
  if (!SyncDirectory(spool, "cur") || !SyncDirectory(spool, "new")) {
    error = Reason("cannot sync the spool after filing " + claim.name + " away");
    ReleaseClaim(claim);
    return false;
  }
  ReleaseClaim(claim);
  return true;
}

void ReleaseClaim(Claim& claim) {
  if (claim.fd >= 0) close(claim.fd);
  claim.fd = -1;
}
