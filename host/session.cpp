// The session loop: one poll over the caller's connection, the program's
// pseudo-terminal, its notification socket and the host's signals.
#include "host/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/file_transfer.h"
#include "host/given_terminal.h"
#include "host/log.h"
#include "host/output_boundary.h"
#include "host/telnet.h"
#include "host/words.h"
#include "spool/spool.h"

namespace {

constexpr int NegotiationMs = 3000;  // how long the caller may take to name its type and size
constexpr int FlushMs = 30000;       // how long the last output may take to reach a slow caller
constexpr int FlushStallMs = 5000;   // ... and how long it waits while not a byte moves
constexpr int ProgramEndMs = 2000;   // a program that closed its terminal has this long to exit
constexpr size_t OutputHighWater = 64 * 1024;  // the program waits while this much is unsent
constexpr size_t InputHighWater = 4096;        // the caller waits while this much is untyped
constexpr rlim_t CpuGraceSeconds = 5;          // SIGXCPU at --cpu, SIGKILL this much later
constexpr rlim_t FileSizeLimit = 1 << 20;
constexpr rlim_t OpenFileLimit = 64;

// The signal handler writes the signal's number here; the loop reads it.
int SignalPipe[2] = {-1, -1};

void OnSignal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  if (write(SignalPipe[1], &number, 1) < 0) {
  }
  errno = saved;
}

void Catch(int signal) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

long NowMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

std::string Span(int seconds) {
  if (seconds % 60 == 0)
    return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

enum class Phase {
  Negotiating,     // waiting for the caller's terminal type and size
  WaitingForSize,  // the caller's window is too small; told so
  Running,         // the program runs
  Done,
};

struct Session {
  const SessionConfig* config;
  TelnetState telnet;
  OutputBoundary boundary;
  Phase phase = Phase::Negotiating;
  std::string toCaller;       // bytes on their way to the caller
  std::string toProgram;      // typed bytes on their way to the program's terminal
  std::string pendingInsert;  // the host's own bytes, waiting for an output boundary
  std::string notifyLine;     // a notification being read
  int master = -1;            // the program's pseudo-terminal
  int notify = -1;            // the host's end of the notification socket
  pid_t child = -1;
  bool childExited = false;
  int childStatus = 0;
  bool masterClosed = false;
  bool callerGone = false;
  std::string workPath;  // the program's private working directory
  int work = -1;
  long startMs = 0, lastInputMs = 0, programEndDeadline = 0;
  long outputMovedMs = 0;  // when output last reached the caller, or had nothing waiting
  int columns = 0, rows = 0;
  SessionResult result{};
  int sequence = 0;
};

// ------------------------------------------------------------ the caller

void Queue(Session& s, std::string_view data) {
  if (s.config->plain)
    s.toCaller += data;
  else
    TelnetEscape(data, s.toCaller);
}

// The host's own words to the caller, never inside a sequence of the
// program's: if its output stopped in one, CAN cancels it first. Below the
// program's screen, once it has drawn one.
void Say(Session& s, const std::string& text) {
  if (!AtOutputBoundary(s.boundary)) s.toCaller += '\x18';
  s.boundary = NewOutputBoundary(s.boundary.utf8);
  Queue(s, std::string(s.child > 0 ? "\x1b[0m\x1b[25;1H\r\n" : "\x1b[0m\r\n") + text + "\r\n");
}

// Sends what is queued; false when the caller is gone.
bool SendQueued(Session& s) {
  while (!s.toCaller.empty()) {
    const ssize_t written = write(s.config->output, s.toCaller.data(), s.toCaller.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) return true;
    if (written <= 0) {
      s.callerGone = true;
      s.toCaller.clear();
      return false;
    }
    s.toCaller.erase(0, static_cast<size_t>(written));
    s.outputMovedMs = NowMs();
  }
  return true;
}

// Bytes sent on the caller's connection that have not reached the other
// end yet: a TCP socket's unacknowledged bytes, a terminal's output queue,
// what a pipe holds unread.
int Unacknowledged(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) == 0 || ioctl(fd, FIONREAD, &queued) == 0) return queued;
  return 0;
}

// Sends the rest and waits until the caller has it, at most FlushMs for a
// slow caller, and no longer than FlushStallMs while not a byte moves (a
// caller who has stopped reading), until the caller hangs up. Keys typed
// meanwhile are read and dropped: a socket closed with unread input is
// reset, and the reset would throw away what the caller has not been sent.
void Flush(Session& s) {
  const int input = s.config->input, output = s.config->output;
  const long deadline = NowMs() + FlushMs;
  s.outputMovedMs = NowMs();
  for (int before = Unacknowledged(output); !s.callerGone;) {
    const int queued = Unacknowledged(output);
    if (s.toCaller.empty() && queued == 0) return;
    if (queued < before) s.outputMovedMs = NowMs();
    before = queued;
    const long left = std::min(deadline, s.outputMovedMs + FlushStallMs) - NowMs();
    if (left <= 0) return;
    // The queue's shrinking wakes no poll: it is looked at every few ms.
    struct pollfd waits[2] = {{output, static_cast<short>(s.toCaller.empty() ? 0 : POLLOUT), 0},
                              {input, POLLIN, 0}};
    const long wait = s.toCaller.empty() ? std::min(left, 10L) : left;
    if (poll(waits, 2, static_cast<int>(wait)) < 0 && errno != EINTR) return;
    if (waits[1].revents) {
      char dropped[4096];
      const ssize_t count = read(input, dropped, sizeof dropped);
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) s.callerGone = true;
    }
    if (waits[0].revents) SendQueued(s);
  }
}

// ------------------------------------------------------------ the program

bool SizeAdequate(const Session& s) {
  return (s.columns == 0 || s.columns >= 80) && (s.rows == 0 || s.rows >= 25);
}

struct winsize WindowSize(const Session& s) {
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(s.columns == 0 ? 80 : s.columns);
  size.ws_row = static_cast<unsigned short>(s.rows == 0 ? 25 : s.rows);
  return size;
}

// In lines a column short of the window's width, so that no terminal wraps
// them on its own (some wrap as soon as the last column is written).
void SayTooSmall(Session& s) {
  Say(s, WrapWords("Your window is " + std::to_string(s.columns) + " x " + std::to_string(s.rows) +
                       ". zymapp needs at least 80 x 25: please make the window larger, and "
                       "zymapp starts as soon as it is (or hang up).",
                   (s.columns == 0 ? 80 : s.columns) - 1));
}

// The program's environment: its encoding through the locale, the caller's
// terminal type, and the notification descriptor; nothing of the host's.
std::vector<std::string> ProgramEnvironment(const Session& s) {
  std::string type;
  for (char character : s.result.terminalType)
    type += static_cast<char>(character >= 'A' && character <= 'Z' ? character + 32 : character);
  if (type.empty()) type = s.result.encoding == Encoding::Utf8 ? "xterm" : "ansi";
  const char* locale = s.result.encoding == Encoding::Utf8 ? "C.UTF-8" : "C";
  return {std::string("LANG=") + locale,
          std::string("LC_ALL=") + locale,
          "TERM=" + type,
          "HOME=" + s.workPath,
          "PATH=/usr/bin:/bin",
          "ZYMAPP_NOTIFY_FD=3"};
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit limit = {soft, hard};
  setrlimit(resource, &limit);
}

// Puts `from` at `to` in the child, open across exec.
void Place(int from, int to) {
  if (from == to)
    fcntl(to, F_SETFD, 0);
  else
    dup2(from, to);
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(const Session& s, int slave, int notifyEnd, const char* program,
                                char* const* argv, char* const* environment) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  const int notifyAt = notifyEnd < 3 ? dup(notifyEnd) : notifyEnd;
  for (int fd = 0; fd < 3; ++fd) Place(slave, fd);
  Place(notifyAt, 3);
  close_range(4, UINT_MAX, 0);
  if (chdir(s.workPath.c_str()) != 0) _exit(127);
  const HostOptions& options = *s.config->options;
  // SIGXCPU at the soft limit, which ends the program and can be told as
  // such; SIGKILL at the hard one, should it be caught.
  const auto cpu = static_cast<rlim_t>(options.cpuSeconds);
  Limit(RLIMIT_CPU, cpu, cpu + CpuGraceSeconds);
  if (options.memoryMb > 0) {
    const rlim_t bytes = static_cast<rlim_t>(options.memoryMb) << 20;
    Limit(RLIMIT_AS, bytes, bytes);
  }
  Limit(RLIMIT_FSIZE, FileSizeLimit, FileSizeLimit);
  Limit(RLIMIT_NOFILE, OpenFileLimit, OpenFileLimit);
  Limit(RLIMIT_CORE, 0, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGPIPE})
    ::signal(signal, SIG_DFL);
  execve(program, argv, environment);
  static const char failed[] = "zymapp-telnet: cannot start the program\r\n";
  if (write(2, failed, sizeof failed - 1) < 0) {
  }
  _exit(127);
}

bool OpenTerminal(Session& s, int& slave, std::string& error) {
  s.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (s.master < 0 || grantpt(s.master) != 0 || unlockpt(s.master) != 0 ||
      ptsname_r(s.master, name, sizeof name) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // No echo and no signal keys before the program takes the terminal itself.
  struct termios modes {};
  tcgetattr(slave, &modes);
  cfmakeraw(&modes);
  modes.c_oflag |= OPOST | ONLCR;
  tcsetattr(slave, TCSANOW, &modes);
  const struct winsize size = WindowSize(s);
  ioctl(s.master, TIOCSWINSZ, &size);
  fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
  return true;
}

bool StartProgram(Session& s, std::string& error) {
  std::string pattern = s.config->options->workBase + "/zymapp-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a working directory in " + s.config->options->workBase + ": " +
            std::strerror(errno);
    return false;
  }
  s.workPath = pattern;
  s.work = open(s.workPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int slave = -1;
  int pair[2];
  if (s.work < 0 || !OpenTerminal(s, slave, error)) {
    if (error.empty()) error = std::string("cannot open ") + s.workPath + ": " + strerror(errno);
    if (slave >= 0) close(slave);
    return false;
  }
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make the notification socket: ") + std::strerror(errno);
    close(slave);
    return false;
  }
  const std::string& program = s.config->options->program;
  std::vector<std::string> environment = ProgramEnvironment(s);
  std::vector<char*> environmentPointers;
  for (std::string& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);
  char programName[] = "zymapp";
  char* argv[] = {programName, nullptr};
  s.child = fork();
  if (s.child == 0)
    BecomeProgram(s, slave, pair[1], program.c_str(), argv, environmentPointers.data());
  const int forkError = errno;
  close(slave);
  close(pair[1]);
  s.notify = pair[0];
  if (s.child < 0) {
    error = std::string("cannot start the program: ") + std::strerror(forkError);
    return false;
  }
  return true;
}

void StopProgram(Session& s) {
  if (s.child > 0 && !s.childExited) {
    kill(-s.child, SIGKILL);
    kill(s.child, SIGKILL);
    while (waitpid(s.child, &s.childStatus, 0) < 0 && errno == EINTR) {
    }
    s.childExited = true;
  }
}

// Removes everything inside the directory `directory`, never following a link.
void RemoveContents(int directory) {
  const int listing = dup(directory);
  DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (unlinkat(directory, name.c_str(), 0) == 0) continue;
    const int inner = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (inner < 0) continue;
    RemoveContents(inner);
    close(inner);
    unlinkat(directory, name.c_str(), AT_REMOVEDIR);
  }
  closedir(entries);
}

void RemoveWorkDirectory(Session& s) {
  if (s.work >= 0) {
    RemoveContents(s.work);
    close(s.work);
    s.work = -1;
  }
  if (!s.workPath.empty()) rmdir(s.workPath.c_str());
  s.workPath.clear();
}

// ------------------------------------------------------------ delivery

void Deliver(Session& s, const std::string& name) {
  std::string bytes, error, delivered;
  const std::string stem = DeliveryStem(time(nullptr), s.config->label, s.sequence + 1);
  if (!ReadApplicationFile(s.work, name, bytes, error) ||
      !DeliverToSpool(s.config->spool, stem, name, bytes, delivered, error)) {
    ++s.result.failedDeliveries;
    HostLog(s.config->label + ": " + name + " not delivered: " + error);
    return;
  }
  ++s.sequence;
  s.result.delivered.push_back(delivered);
  if (!s.config->web) return;
  s.pendingInsert += FileTransferSequence(name, bytes);
  if (AtOutputBoundary(s.boundary)) {
    Queue(s, s.pendingInsert);
    s.pendingInsert.clear();
  }
}

void ReadNotifications(Session& s) {
  char buffer[256];
  const ssize_t count = read(s.notify, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    close(s.notify);
    s.notify = -1;
    return;
  }
  s.notifyLine.append(buffer, static_cast<size_t>(count));
  for (size_t end; (end = s.notifyLine.find('\n')) != std::string::npos;) {
    Deliver(s, s.notifyLine.substr(0, end));
    s.notifyLine.erase(0, end + 1);
    if (write(s.notify, "\n", 1) < 0) {  // the program goes on
    }
  }
  if (s.notifyLine.size() > 64) s.notifyLine.clear();  // no name is that long
}

// ------------------------------------------------------------ the loop

// The program's output to the caller, the host's pending bytes put in at
// the first boundary.
void ForwardOutput(Session& s, const char* bytes, size_t count) {
  size_t from = 0;
  for (size_t index = 0; index < count; ++index) {
    const bool boundary = OutputBoundaryAfter(s.boundary, static_cast<uint8_t>(bytes[index]));
    if (boundary && !s.pendingInsert.empty()) {
      Queue(s, std::string_view(bytes + from, index + 1 - from));
      Queue(s, s.pendingInsert);
      s.pendingInsert.clear();
      from = index + 1;
    }
  }
  Queue(s, std::string_view(bytes + from, count - from));
}

void ApplySize(Session& s, int columns, int rows) {
  s.columns = columns;
  s.rows = rows;
  if (s.phase == Phase::Running) {
    const struct winsize size = WindowSize(s);
    ioctl(s.master, TIOCSWINSZ, &size);
  } else if (s.phase == Phase::WaitingForSize && !SizeAdequate(s)) {
    SayTooSmall(s);
  }
}

void ReadCaller(Session& s) {
  uint8_t buffer[4096];
  const ssize_t count = read(s.config->input, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    s.callerGone = true;
    return;
  }
  TelnetEvents events{};
  if (s.config->plain)
    events.data.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
  else
    TelnetReceive(s.telnet, buffer, static_cast<size_t>(count), events);
  s.toCaller += events.reply;
  // Only keys count against the idle limit: a window resized to and fro
  // is not a caller at the keyboard.
  if (!events.data.empty()) {
    s.lastInputMs = NowMs();
    if (s.phase == Phase::Running) s.toProgram += events.data;
  }
  if (events.sizeChanged) ApplySize(s, s.telnet.columns, s.telnet.rows);
}

void ReadProgram(Session& s) {
  char buffer[16384];
  const ssize_t count = read(s.master, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {  // EIO: every descriptor of the terminal's other side is closed
    s.masterClosed = true;
    if (s.programEndDeadline == 0) s.programEndDeadline = NowMs() + ProgramEndMs;
    return;
  }
  ForwardOutput(s, buffer, static_cast<size_t>(count));
}

void WriteProgram(Session& s) {
  const ssize_t written = write(s.master, s.toProgram.data(), s.toProgram.size());
  if (written > 0) s.toProgram.erase(0, static_cast<size_t>(written));
}

// The program's end, by itself.
std::string ProgramEnded(int status) {
  if (WIFEXITED(status)) return "program ended (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const std::string name = signal == SIGXCPU ? " (CPU limit)" : "";
    return "program killed by signal " + std::to_string(signal) + name;
  }
  return "program ended";
}

// What the caller is told when the program ends by itself.
std::string ProgramEndedWords(int status) {
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
    return "zymapp has used up the computing time a session may take: this session ends.";
  return "";
}

void ReadSignals(Session& s, std::string& stopped) {
  char numbers[32];
  const ssize_t count = read(SignalPipe[0], numbers, sizeof numbers);
  for (ssize_t index = 0; index < count; ++index) {
    const int signal = numbers[index];
    // The program has ended: whatever else of its group is left goes (while
    // the group's number is still its own, before the reaping), so that its
    // terminal closes once its last output is read.
    siginfo_t ended{};
    if (signal == SIGCHLD && s.child > 0 && !s.childExited &&
        waitid(P_PID, static_cast<id_t>(s.child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == s.child) {
      kill(-s.child, SIGKILL);
      waitpid(s.child, &s.childStatus, 0);
      s.childExited = true;
    }
    // A board's terminal hangs up with SIGHUP; a service manager stops with SIGTERM.
    if (signal == SIGHUP) s.callerGone = true;
    if (signal == SIGTERM || signal == SIGINT)
      stopped = "host stopped by signal " + std::to_string(signal);
    int columns = 0, rows = 0;
    if (signal == SIGWINCH && GivenTerminalSize(s.config->input, columns, rows))
      ApplySize(s, columns, rows);
  }
}

void ChooseEncoding(Session& s) {
  s.result.terminalType =
      s.config->terminalType.empty() ? s.telnet.terminalType : s.config->terminalType;
  s.result.encoding = s.config->encoding != Encoding::Auto
                          ? s.config->encoding
                          : EncodingForTerminalType(s.result.terminalType);
  s.boundary = NewOutputBoundary(s.result.encoding == Encoding::Utf8);
}

// Ends the session: the program stopped and reaped, the caller told `why`
// (unless it has gone), the last output sent, the working directory removed.
void End(Session& s, const std::string& how, const std::string& why) {
  // Ended before the caller named its type: logged as the encoding it would
  // have got.
  if (s.phase == Phase::Negotiating) ChooseEncoding(s);
  StopProgram(s);
  if (!s.callerGone && !why.empty()) Say(s, why);
  if (!s.callerGone) Flush(s);
  RemoveWorkDirectory(s);
  s.result.ended = how;
  s.phase = Phase::Done;
}

// Starts the program once the window is large enough.
void Begin(Session& s) {
  if (!SizeAdequate(s)) {
    s.phase = Phase::WaitingForSize;
    SayTooSmall(s);
    return;
  }
  std::string error;
  if (!StartProgram(s, error)) {
    HostLog(error);
    End(s, "host failed: " + error,
        "Sorry, zymapp cannot start just now. Please call again later.");
    return;
  }
  s.phase = Phase::Running;
}

void Step(Session& s) {
  const SessionConfig& config = *s.config;
  const HostOptions& options = *config.options;
  const long now = NowMs();
  const long sessionDeadline = s.startMs + config.limitSeconds * 1000L;
  const long idleDeadline = s.lastInputMs + options.idleSeconds * 1000L;
  const long stallDeadline = s.outputMovedMs + options.stallSeconds * 1000L;
  const bool outputWaiting = !s.toCaller.empty();
  if (s.callerGone) return End(s, "caller hung up", "");
  if (s.phase == Phase::Running && s.childExited && s.masterClosed)
    return End(s, ProgramEnded(s.childStatus), ProgramEndedWords(s.childStatus));
  if (s.programEndDeadline != 0 && now >= s.programEndDeadline && !s.childExited)
    return End(s, "program closed its terminal", "");
  if (now >= sessionDeadline)
    return End(s, "session limit",
               "Time is up: a session lasts at most " + Span(config.limitSeconds) +
                   ". Thank you for calling!");
  if (outputWaiting && now >= stallDeadline)
    return End(s, "caller stopped reading",
               "Nothing sent to you has been read for " + Span(options.stallSeconds) +
                   ": this session ends.");
  if (s.phase != Phase::Negotiating && now >= idleDeadline)
    return End(s, "idle limit",
               "No key for " + Span(options.idleSeconds) + ": this session ends. Call again!");
  if (s.phase == Phase::Negotiating &&
      ((s.telnet.typeSettled && s.telnet.sizeSettled) || now >= s.startMs + NegotiationMs)) {
    ChooseEncoding(s);
    return Begin(s);
  }
  if (s.phase == Phase::WaitingForSize && SizeAdequate(s)) return Begin(s);

  long deadline = std::min(
      sessionDeadline, s.phase == Phase::Negotiating ? s.startMs + NegotiationMs : idleDeadline);
  if (s.programEndDeadline != 0 && !s.childExited)
    deadline = std::min(deadline, s.programEndDeadline);
  if (outputWaiting) deadline = std::min(deadline, stallDeadline);
  const bool running = s.phase == Phase::Running;
  struct pollfd waits[5] = {
      // A caller who does not read what is sent (telnet answers included) is
      // not read from either, so nothing piles up without bound.
      {config.input,
       static_cast<short>(
           s.toProgram.size() < InputHighWater && s.toCaller.size() < OutputHighWater ? POLLIN : 0),
       0},
      {config.output, static_cast<short>(s.toCaller.empty() ? 0 : POLLOUT), 0},
      {running && !s.masterClosed ? s.master : -1,
       static_cast<short>((s.toCaller.size() < OutputHighWater ? POLLIN : 0) |
                          (s.toProgram.empty() ? 0 : POLLOUT)),
       0},
      {s.notify, POLLIN, 0},
      {SignalPipe[0], POLLIN, 0},
  };
  const long wait = std::clamp(deadline - now, 0L, static_cast<long>(INT_MAX));
  const int ready = poll(waits, 5, static_cast<int>(wait));
  // Nothing was waiting to go until now: the stall clock starts here.
  if (!outputWaiting) s.outputMovedMs = NowMs();
  if (ready < 0) return;
  std::string stopped;
  if (waits[4].revents) ReadSignals(s, stopped);
  if (!stopped.empty()) return End(s, stopped, "The service is stopping: good bye.");
  if (waits[3].revents) ReadNotifications(s);
  if (waits[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadProgram(s);
  if (waits[2].revents & POLLOUT) WriteProgram(s);
  if (waits[0].revents) ReadCaller(s);
  if (waits[1].revents & POLLOUT) SendQueued(s);
  if (waits[1].revents & (POLLERR | POLLHUP) && !(waits[1].revents & POLLOUT)) s.callerGone = true;
}

}  // namespace

SessionResult RunSession(const SessionConfig& config) {
  if (pipe2(SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) SignalPipe[0] = SignalPipe[1] = -1;
  for (int signal : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGWINCH}) Catch(signal);
  ::signal(SIGPIPE, SIG_IGN);
  // Not blocking while the session runs; as they were afterwards (a board's
  // terminal is the board's again).
  const int inputFlags = fcntl(config.input, F_GETFL);
  const int outputFlags = fcntl(config.output, F_GETFL);
  for (int fd : {config.input, config.output}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

  Session s;
  s.config = &config;
  s.telnet = NewTelnetState(config.negotiate);
  s.startMs = s.lastInputMs = s.outputMovedMs = NowMs();
  s.columns = config.columns;
  s.rows = config.rows;
  if (config.negotiate) {
    s.toCaller += TelnetOpening(s.telnet);
  } else {
    ChooseEncoding(s);
    Begin(s);
  }
  while (s.phase != Phase::Done) Step(s);
  if (s.master >= 0) close(s.master);
  if (s.notify >= 0) close(s.notify);
  if (inputFlags >= 0) fcntl(config.input, F_SETFL, inputFlags);
  if (outputFlags >= 0) fcntl(config.output, F_SETFL, outputFlags);
  s.result.seconds = (NowMs() - s.startMs + 500) / 1000;
  return s.result;
}
