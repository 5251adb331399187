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

// The files the program writes: only these names are ever read and delivered.
bool IsApplicationFileName(std::string_view name);

// Opens the spool directory, making it and its tmp/, new/ and cur/ when they
// are missing. Returns the directory's descriptor, or -1 with `error` set.
int OpenSpool(const std::string& path, std::string& error);

// Reads `name` (an application file name) from the directory `directory`
// without following a link, a regular file of at most 64 KB.
bool ReadApplicationFile(int directory, const std::string& name, std::string& bytes,
                         std::string& error);

// The start of the spool name of delivery number `sequence` of `session` at
// `when`: "20261222T094512Z.s4711.1".
std::string DeliveryStem(time_t when, const std::string& session, int sequence);

// Writes `bytes` into spool/tmp/, syncs it and renames it into new/ as
// STEM.FORM, or STEM-2.FORM and so on when that name is taken: a delivered
// file is never replaced. Returns false with `error` on any failure; nothing
// is left in tmp/ then.
bool DeliverToSpool(int spool, const std::string& stem, const std::string& form,
                    std::string_view bytes, std::string& delivered, std::string& error);
