// Taking applications out of the spool: a reader lists new/, claims one file
// at a time, and files it away into cur/ once it has done with it. The claim
// is an exclusive flock(2) on the file in new/, so two readers never work on
// one file, and a reader that dies loses its claims with its descriptors:
// the file is still in new/ and the next reader takes it.
#pragma once

#include <string>
#include <vector>

// The application files in `part` ("new" or "cur") of the spool, by name
// (oldest first, as the names begin with their time). Other names are left
// out. False with `error` when the folder cannot be read.
bool ListApplications(int spool, const std::string& part, std::vector<std::string>& names,
                      std::string& error);

struct Claim {
  int fd = -1;
  std::string name;
};

enum class ClaimResult {
  Claimed,  // `claim` holds new/NAME for this process alone
  Taken,    // another reader holds it
  Gone,     // it is no longer in new/ (filed away by another reader)
  Failed,   // `error` says why
};

// Claims new/NAME.
ClaimResult ClaimApplication(int spool, const std::string& name, Claim& claim, std::string& error);

// Moves the claimed file from new/ into cur/, makes the move durable, and
// releases the claim. On failure the file stays in new/, claimed until
// ReleaseClaim.
bool FileAway(int spool, Claim& claim, std::string& error);

// Gives the claim up: the file stays where it is.
void ReleaseClaim(Claim& claim);
