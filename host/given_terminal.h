// A caller on a terminal the host was given rather than a connection: a
// door's caller on the board's terminal (comm type 0), an SSH caller on the
// terminal sshd made for the session. Its bytes are the caller's keys as
// they come, so the terminal is put into raw mode for the session (no echo,
// no line editing, no signal keys, no output translation), and its modes are
// put back on every way out: after the session, and on a fatal signal
// before the host dies of it.
#pragma once

#include <termios.h>

struct GivenTerminal {
  int fd = -1;           // -1: not taken
  struct termios saved;  // its modes as they were
};

// Puts the terminal `fd` into raw mode; false when `fd` is no terminal.
bool TakeTerminal(int fd, GivenTerminal& terminal);

// Its modes as they were.
void ReleaseTerminal(GivenTerminal& terminal);

// The terminal's window size; false when it tells none.
bool GivenTerminalSize(int fd, int& columns, int& rows);
