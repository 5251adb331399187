// The real platform: a Linux terminal on standard input and output, the
// monotonic clock, and the keyboard lights of a Linux virtual console.
//
// Sequences sent besides the screen's own (screen/render.h):
//   ESC[?1036h / ESC[?1036l  xterm: Alt sends ESC before the key / back to normal
//   ESC[?25h                 the cursor shown again for the shell, on every way out
//                            and at a stop; the screen's content and colours stay
//   ESC[0m CR ESC[J          before a message on standard error while the screen is
//                            ours: default colours, and the rows from the cursor
//                            down cleared, so that no picture stands beside it
//
// The terminal's own modes (termios) are put back on every way out: the
// program's end, a run-time error, the break exit, SIGHUP, SIGTERM, and a
// terminal that can no longer be written to; and while the program is
// stopped by SIGTSTP.
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "screen/platform.h"

namespace {

constexpr char MetaSendsEscapeOn[] = "\x1b[?1036h";
// What the shell gets back: the cursor shown, and with raw mode xterm's Meta
// mode as it was.
constexpr char ShowCursor[] = "\x1b[?25h";
constexpr char MetaOffShowCursor[] = "\x1b[?1036l\x1b[?25h";

struct TtyRecord {
  bool utf8;
  bool stdoutIsTerminal;
  bool screenTaken;                  // the program draws its screen (and cursor) on the terminal
  bool raw;                          // keys come from the terminal, in raw mode and ours
  int modesFd = -1;                  // the terminal whose modes are ours (-1: none)
  struct termios saved;              // its modes before that
  struct termios rawModes;           // its modes while they are ours
  int signalOutput = STDOUT_FILENO;  // the terminal again, not blocking: for the signal handlers
  bool virtualConsole;               // standard input is a Linux console: lights are real
  bool stdinClosed;                  // descriptor 0 was closed at start (now /dev/null)
};
TtyRecord Tty;
volatile sig_atomic_t Resized = 0;
// The resize handler writes a byte here, so that a resize that comes just
// before the program waits for input still ends the wait.
int ResizePipe[2] = {-1, -1};

// Writes all of `bytes` to `fd`; false when `fd` takes no more.
bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd wait = {fd, POLLOUT, 0};
        poll(&wait, 1, 100);
        continue;
      }
      return false;
    }
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// The line discipline as it was. Async-signal-safe.
void RestoreModes() {
  while (tcsetattr(Tty.modesFd, TCSAFLUSH, &Tty.saved) != 0 && errno == EINTR) {
  }
}

// The modes of a drawing terminal. Async-signal-safe.
void ApplyOurModes() {
  while (tcsetattr(Tty.modesFd, TCSAFLUSH, &Tty.rawModes) != 0 && errno == EINTR) {
  }
}

// The sequence that gives the terminal back, for the state it is in.
const char* LeaveSequence() { return Tty.raw ? MetaOffShowCursor : ShowCursor; }

void RestoreTerminal() {
  if (!Tty.screenTaken) return;
  WriteAll(STDOUT_FILENO, LeaveSequence(), std::strlen(LeaveSequence()));
  Tty.screenTaken = false;
  if (Tty.modesFd < 0) return;
  RestoreModes();
  Tty.modesFd = -1;
  Tty.raw = false;
}

// Output the program cannot go on without. A terminal that has gone away ends
// the program quietly: nobody is left to read anything.
void WriteOrEnd(int fd, std::string_view bytes) {
  if (WriteAll(fd, bytes.data(), bytes.size())) return;
  RestoreTerminal();
  _exit(1);
}

// For the signal handlers, all async-signal-safe. Their writes never block: a
// terminal that has stopped reading must not keep the program from ending.
void SignalWrite(int fd, const char* bytes, size_t count) {
  if (write(fd, bytes, count) < 0) {
  }
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The next present redraws the screen in full, and a wait for input ends.
void AskForRedraw() {
  Resized = 1;
  SignalWrite(ResizePipe[1], "", 1);
}

void OnEndingSignal(int signal) {
  if (Tty.screenTaken) {
    SignalWrite(Tty.signalOutput, LeaveSequence(), std::strlen(LeaveSequence()));
    Tty.screenTaken = false;
  }
  if (Tty.modesFd >= 0) {
    RestoreModes();
    Tty.modesFd = -1;
    Tty.raw = false;
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Stopped from outside (in raw mode Ctrl-Z itself is only code 26): the shell
// gets its terminal back as it was; on continuing, the program's modes return
// and the screen is drawn again in full.
void OnStop(int) {
  const int saved = errno;
  SignalWrite(Tty.signalOutput, LeaveSequence(), std::strlen(LeaveSequence()));
  RestoreModes();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  Catch(SIGTSTP, OnStop);
  ApplyOurModes();
  if (Tty.raw) SignalWrite(Tty.signalOutput, MetaSendsEscapeOn, sizeof MetaSendsEscapeOn - 1);
  AskForRedraw();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  AskForRedraw();
  errno = saved;
}

// Makes `fd`'s terminal ours in `modes`; false when it is no terminal.
bool TakeModes(int fd, void (*change)(struct termios&)) {
  if (!isatty(fd) || tcgetattr(fd, &Tty.saved) != 0) return false;
  Tty.rawModes = Tty.saved;
  change(Tty.rawModes);
  Tty.modesFd = fd;
  if (tcsetattr(fd, TCSAFLUSH, &Tty.rawModes) == 0) return true;
  Tty.modesFd = -1;
  return false;
}

// What the screen is drawn for: bytes reach the terminal as they are (no
// output processing: LF moves down without going to column 1), and nothing
// typed there is echoed over it.
void DrawingModes(struct termios& modes) {
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

// Raw mode, for a terminal the keys come from: the drawing modes, and bytes
// as they are typed, no signal keys (Ctrl-C and Ctrl-Z arrive as codes 3 and
// 26).
void RawModes(struct termios& modes) {
  DrawingModes(modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  modes.c_cflag |= CS8;
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
}

// Appends `text` for `fd` with its line ends as a terminal in raw mode needs
// them: it does not add the CR itself.
void AppendText(std::string& out, int fd, std::string_view text) {
  const bool addReturns = Tty.modesFd >= 0 && isatty(fd);
  for (char character : text) {
    if (character == '\n' && addReturns) out += '\r';
    out += character;
  }
}

// The locale's character set is UTF-8. A locale that names UTF-8 but is not
// installed (setlocale refuses it) still says what the terminal speaks.
bool LocaleIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") != nullptr)
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
      return strcasestr(value, "UTF-8") != nullptr || strcasestr(value, "UTF8") != nullptr;
  }
  return false;
}

// A standard descriptor that is closed at start gets /dev/null, so that the
// program's own descriptors (the resize pipe, the terminal for the signal
// handlers, the application file) never take its number: a pipe on 0 would
// be polled for keys, a file on 2 would receive the messages. Returns whether
// `fd` was closed.
bool FillIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (null >= 0 && null != fd) {
    dup2(null, fd);
    close(null);
  }
  return true;
}

}  // namespace

void PlatformOpen() {
  Tty.stdinClosed = FillIfClosed(STDIN_FILENO);
  FillIfClosed(STDOUT_FILENO);
  FillIfClosed(STDERR_FILENO);
  Tty.utf8 = LocaleIsUtf8();
  Tty.stdoutIsTerminal = isatty(STDOUT_FILENO);
  int flags = 0;
  Tty.virtualConsole = ioctl(STDIN_FILENO, KDGKBLED, &flags) == 0;
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes the write fail (EFBIG, a run-time error) rather
  // than kill the program with its terminal still raw.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool PlatformUtf8() { return Tty.utf8; }

bool PlatformStdoutIsTerminal() { return Tty.stdoutIsTerminal; }

// GNU screen names its session in STY; its windows erase in the default
// colours unless bce is switched on, which a program cannot ask about.
bool PlatformBackgroundErase() { return std::getenv("STY") == nullptr; }

bool PlatformTakeTerminal(std::string& why) {
  if (!Tty.stdoutIsTerminal) {
    why = "standard output is not a terminal";
    return false;
  }
  if (Tty.stdinClosed) {
    why = "standard input is closed, not a terminal";
    return false;
  }
  struct winsize size {};
  // A size the terminal cannot tell (0 x 0, as some BBS doors get) is taken as 80 x 25.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col < 80 || size.ws_row < 25)) {
    why = "the terminal is " + std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
          "; zymapp needs at least 80 x 25";
    return false;
  }
  // The screen and its cursor are the program's from now on, and given back
  // on every way out. When the keys do not come from this terminal (standard
  // input is a pipe or a file), its Meta mode is left alone and only the
  // drawing modes are set on it, so its signal keys still work.
  const char* terminal = ttyname(STDOUT_FILENO);
  const int output = terminal ? open(terminal, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (output >= 0) Tty.signalOutput = output;
  Tty.raw = TakeModes(STDIN_FILENO, RawModes);
  if (!Tty.raw) TakeModes(STDOUT_FILENO, DrawingModes);
  Tty.screenTaken = true;
  std::atexit(RestoreTerminal);
  Catch(SIGHUP, OnEndingSignal);
  Catch(SIGTERM, OnEndingSignal);
  Catch(SIGINT, OnEndingSignal);
  Catch(SIGQUIT, OnEndingSignal);
  if (Tty.modesFd >= 0) Catch(SIGTSTP, OnStop);
  if (Tty.raw) WriteOrEnd(STDOUT_FILENO, MetaSendsEscapeOn);
  // Without the pipe a resize is still redrawn, only at the next wait that ends.
  if (pipe2(ResizePipe, O_NONBLOCK | O_CLOEXEC) != 0) ResizePipe[0] = ResizePipe[1] = -1;
  Catch(SIGWINCH, OnResize);
  return true;
}

void PlatformWriteTerminal(std::string_view bytes) { WriteOrEnd(STDOUT_FILENO, bytes); }

// A serial line counts what it has still to send; a pseudo-terminal counts
// nothing, but takes no more while its reader is full or has stopped it
// (a host serving a slow caller does that).
bool PlatformTerminalBehind() {
  int queued = 0;
  if (ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) == 0 && queued > 0) return true;
  struct pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
  return poll(&ready, 1, 0) == 0;
}

void PlatformWriteStdout(std::string_view text) {
  std::string out;
  AppendText(out, STDOUT_FILENO, text);
  WriteOrEnd(STDOUT_FILENO, out);
}

// A message that standard error does not take changes nothing else: the
// program still ends with its own code, its terminal put back. On the
// program's screen the message starts a row of its own (the cursor stands
// at the start of the row below the last output) and the rest of the screen
// below is cleared, so no picture cell stands beside it, however it wraps.
void PlatformWriteStderr(std::string_view text) {
  std::string out = Tty.modesFd >= 0 && isatty(STDERR_FILENO) ? "\x1b[0m\r\x1b[J" : "";
  AppendText(out, STDERR_FILENO, text);
  WriteAll(STDERR_FILENO, out.data(), out.size());
}

int PlatformReadInput(uint8_t* buffer, int capacity, int timeoutMs) {
  // Standard input, and the resize handler's pipe: a resize ends the wait.
  struct pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {ResizePipe[0], POLLIN, 0}};
  const int ready = poll(waits, 2, timeoutMs);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (waits[1].revents != 0) {
    char drained[64];
    while (read(ResizePipe[0], drained, sizeof drained) > 0) {
    }
  }
  if (waits[0].revents == 0) return 0;
  const ssize_t count = read(STDIN_FILENO, buffer, static_cast<size_t>(capacity));
  if (count < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
  return count == 0 ? -1 : static_cast<int>(count);
}

uint32_t PlatformNowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void PlatformSleepMs(uint16_t milliseconds) {
  struct timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

bool PlatformTakeResize() {
  if (!Resized) return false;
  Resized = 0;
  return true;
}

uint32_t PlatformTimeOfDayHundredths() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  return static_cast<uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 +
                               now.tv_nsec / 10000000);
}

uint8_t PlatformVideoMode() { return 3; }  // a terminal is always a colour text screen

// The console's lock flags (bits 0x01 Scroll, 0x02 Num, 0x04 Caps) against
// the PC status byte (0x10 Scroll, 0x20 Num, 0x40 Caps).
uint8_t PlatformReadKeyboardStatus() {
  char flags = 0;
  if (!Tty.virtualConsole || ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0) return 0;
  return static_cast<uint8_t>((flags & 0x07) << 4);
}

void PlatformShowKeyboardLights(uint8_t status) {
  if (!Tty.virtualConsole) return;
  char flags = 0;
  if (ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0) return;
  const int lock = (status >> 4) & 0x03;  // Scroll and Num; Caps stays as it is
  const int value = (flags & 0x74) | lock;
  ioctl(STDIN_FILENO, KDSKBLED, value);
}

// A host serving the program to callers names its socket in ZYMAPP_NOTIFY_FD:
// the file's name and a new line go there, and one byte comes back once the
// host has its copy. Without the variable, with a descriptor that is not a
// socket of its own (never the terminal), or with the host gone, nothing waits.
void PlatformFileComplete(const std::string& name) {
  const char* variable = std::getenv("ZYMAPP_NOTIFY_FD");
  if (variable == nullptr || *variable < '0' || *variable > '9') return;
  char* end = nullptr;
  const long fd = std::strtol(variable, &end, 10);
  struct stat status {};
  if (*end != '\0' || fd <= STDERR_FILENO || fd > 1024 ||
      fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode))
    return;
  const std::string line = name + "\n";
  if (!WriteAll(static_cast<int>(fd), line.data(), line.size())) return;
  char answer;
  while (read(static_cast<int>(fd), &answer, 1) < 0 && errno == EINTR) {
  }
}

void PlatformExit(int code) {
  RestoreTerminal();
  std::exit(code);
}
