// Delivery of finished application files into a spool directory the Maildir
// way: the copy is written under tmp/, synced, and renamed into new/, so a
// reader of new/ only ever sees whole files. Each name says when, which
// session and which form:
//   20261222T094512Z.s4711.1.COURIER.APP      a telnet or web session, pid 4711
//   20261222T094512Z.s4711-n3.2.DISTRO.APP    a door on node 3
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Writes all of `bytes` to `fd`, again after a signal; false when a write
// fails or takes nothing (a pipe whose reader has gone, a full disk).
bool WriteAll(int fd, std::string_view bytes);

// The files the program writes: only these names are ever read and delivered.
bool IsApplicationFileName(std::string_view name);

// Opens the spool directory, making it and its tmp/, new/ and cur/ when they
// are missing. Returns the directory's descriptor, or -1 with `error` set.
int OpenSpool(const std::string& path, std::string& error);

// Opens an existing spool to read and file away: its tmp/, new/ and cur/
// are never made here, as a reader may run as another user than the host's.
// Returns -1 with `error` set, and `missing` when there is no spool yet.
int OpenSpoolToRead(const std::string& path, bool& missing, std::string& error);

// Reads `name` (an application file name) from the directory `directory`
// without following a link, a regular file of at most 64 KB.
bool ReadApplicationFile(int directory, const std::string& name, std::string& bytes,
                         std::string& error);

// A spool name taken apart: when it was delivered, by which session, and
// which form it holds.
struct SpoolName {
  time_t when = 0;
  std::string session;   // "s4711" or "s4711-n3"
  std::string sequence;  // "1", or "1-2" for a second file under one stem
  std::string form;      // "COURIER.APP"
};

// Parses a name that DeliveryStem and DeliverToSpool make; false for any
// other name.
bool ParseSpoolName(std::string_view name, SpoolName& parsed);

// Reads the delivered file `name` (a spool name) in `part` ("new" or "cur")
// of the spool, as ReadApplicationFile does.
bool ReadDeliveredFile(int spool, const std::string& part, const std::string& name,
                       std::string& bytes, std::string& error);

// Reads the open file `fd` (named `name` in messages): a regular file of at
// most 64 KB.
bool ReadOpenApplicationFile(int fd, const std::string& name, std::string& bytes,
                             std::string& error);

// The start of the spool name of delivery number `sequence` of `session` at
// `when`: "20261222T094512Z.s4711.1".
std::string DeliveryStem(time_t when, const std::string& session, int sequence);

// Writes `bytes` into spool/tmp/, syncs it and renames it into new/ as
// STEM.FORM, or STEM-2.FORM and so on when that name is taken in new/ or
// cur/: a delivered file is never replaced, nor one filed away. Returns false with `error` on any
// failure; nothing is left in tmp/ then.
bool DeliverToSpool(int spool, const std::string& stem, const std::string& form,
                    std::string_view bytes, std::string& delivered, std::string& error);
