// Where the host's lines go (each session's log line, a delivery that
// failed, a drop file that is wrong): never to a caller. A file given with
// --log; else syslog (the journal on systemd machines) when standard error
// is a terminal, as it is the caller's for a door on a board's terminal, or
// when it is the caller's anyway (an SSH session's, terminal or not); else
// standard error (the journal of a systemd service, websocketd's log).
#pragma once

#include <string>

// Chooses the place once, before the first line. A file that cannot be
// opened leaves the default place, which is told so.
void OpenHostLog(const std::string& file, bool standardErrorIsCallers);

// One line, without its "zymapp-telnet: " and its new line.
void HostLog(const std::string& text);
