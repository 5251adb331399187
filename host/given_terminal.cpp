#include "host/given_terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// What a fatal signal's handler puts back (one terminal per host).
int TakenFd = -1;
struct termios TakenModes {};

constexpr int FatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void RestoreAndDie(int signal) {
  if (TakenFd >= 0) tcsetattr(TakenFd, TCSANOW, &TakenModes);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

bool TakeTerminal(int fd, GivenTerminal& terminal) {
  terminal.fd = -1;
  if (!isatty(fd) || tcgetattr(fd, &terminal.saved) != 0) return false;
  terminal.fd = fd;
  TakenModes = terminal.saved;
  TakenFd = fd;
  struct sigaction action {};
  action.sa_handler = RestoreAndDie;
  sigemptyset(&action.sa_mask);
  for (int signal : FatalSignals) sigaction(signal, &action, nullptr);
  struct termios raw = terminal.saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSAFLUSH, &raw);
  return true;
}

void ReleaseTerminal(GivenTerminal& terminal) {
  if (terminal.fd < 0) return;
  tcsetattr(terminal.fd, TCSAFLUSH, &terminal.saved);
  for (int signal : FatalSignals) ::signal(signal, SIG_DFL);
  TakenFd = -1;
  terminal.fd = -1;
}

bool GivenTerminalSize(int fd, int& columns, int& rows) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}
