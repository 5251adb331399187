// render_bytes: what the terminal is sent for each animation, next to what
// ncurses sends for the same frames.
//
// One whole headless run (help box, a highlight move, the about and hidden
// screens, the closing sequence) gives the frames. Each animation's frames
// are replayed, from the screen before it, through RenderScreen and through
// ncurses (libncursesw, TERM=xterm-256color, 80 x 25, insert/delete line
// allowed), and the bytes are counted. A shimmering key prompt is measured
// over 10 s of virtual time from what the run itself sent. Also printed: the
// time RenderScreen takes for one update.
//
//   render_bytes           the table, UTF-8 and code page 437
#include <curses.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/headless_run.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/render.h"

namespace {

// When each step of the run's script is typed (virtual ms).
constexpr uint32_t DownAt = 1000, UpAt = 2000, HelpAt = 3000, HelpEndAt = 14000;
constexpr uint32_t AboutAt = 20000, AboutEndAt = 33000, HiddenAt = 40000, HiddenEndAt = 52000;
constexpr uint32_t ClosingAt = 60000, ClosingEndAt = 76000;
constexpr uint32_t PromptWindowMs = 10000;

struct Run {
  std::vector<HeadlessFrame> frames;
  std::string bytes;
};

Run RecordRun(bool utf8) {
  HeadlessOptions options;
  options.utf8 = utf8;
  HeadlessReset(options);
  // The keys as a terminal sends them: Down, Up, F1, Alt-A, then the hidden
  // screen's code 255 (U+00A0 in UTF-8).
  HeadlessTypeAt(DownAt, "\x1b[B");
  HeadlessTypeAt(UpAt, "\x1b[A");
  HeadlessTypeAt(HelpAt, "\x1bOP");
  HeadlessTypeAt(HelpEndAt, "k");
  HeadlessTypeAt(AboutAt,
                 "\x1b"
                 "a");
  HeadlessTypeAt(AboutEndAt, "k");
  HeadlessTypeAt(HiddenAt, utf8 ? "\xc2\xa0" : "\xff");
  HeadlessTypeAt(HiddenEndAt, "k");
  HeadlessTypeAt(ClosingAt, "-");
  HeadlessTypeAt(ClosingEndAt, "k");
  const int code = HeadlessRunProgram({});
  if (code != 0) {
    std::fprintf(stderr, "render_bytes: the run ended with code %d\n", code);
    std::exit(1);
  }
  return {HeadlessTimeline(), HeadlessTerminalBytes()};
}

// The first frame presented at or after `atMs`.
size_t FirstFrameFrom(const Run& run, uint32_t atMs) {
  for (size_t index = 0; index < run.frames.size(); ++index)
    if (run.frames[index].atMs >= atMs) return index;
  std::fprintf(stderr, "render_bytes: no frame after %u ms\n", atMs);
  std::exit(1);
}

// An animation: frames [first, first + count) of the run; the screen before
// is frame first - 1 (none for the start-up).
struct Animation {
  const char* name;
  size_t first, count;
};

ConsoleState ConsoleOf(const HeadlessFrame& frame) {
  ConsoleState console{};
  std::copy(std::begin(frame.cells), std::end(frame.cells), console.cells);
  console.attribute = 0x07;
  console.cursorX = frame.cursorX;
  console.cursorY = frame.cursorY;
  console.cursorStart = frame.cursorVisible ? 6 : 0x20;
  console.cursorEnd = frame.cursorVisible ? 7 : 0;
  return console;
}

// Our renderer: bytes for the frames, and the time of the slowest update.
size_t OurBytes(const Run& run, const Animation& animation, TerminalEncoding encoding,
                double& longestUs) {
  TerminalState terminal = NewTerminalState(encoding);
  std::string out;
  if (animation.first > 0) RenderScreen(terminal, ConsoleOf(run.frames[animation.first - 1]), out);
  size_t bytes = 0;
  for (size_t index = animation.first; index < animation.first + animation.count; ++index) {
    const ConsoleState console = ConsoleOf(run.frames[index]);
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    RenderScreen(terminal, console, out, RenderEnd::Drawing);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (took.count() > longestUs) longestUs = took.count();
    bytes += out.size();
  }
  return bytes;
}

// ---------------------------------------------------------------- ncurses

const int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Curses {
  FILE* output;
  SCREEN* screen;
};

Curses OpenCurses() {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  Curses curses;
  curses.output = std::tmpfile();
  FILE* input = std::fopen("/dev/null", "r");
  curses.screen = newterm("xterm-256color", curses.output, input);
  if (curses.screen == nullptr || curses.output == nullptr) {
    std::fprintf(stderr, "render_bytes: ncurses could not start on xterm-256color\n");
    std::exit(1);
  }
  set_term(curses.screen);
  start_color();
  idlok(stdscr, TRUE);  // scrolling by insert/delete line and scroll regions
  scrollok(stdscr, FALSE);
  for (int background = 0; background < 8; ++background)
    for (int foreground = 0; foreground < 16; ++foreground)
      init_pair(static_cast<short>(1 + foreground + 16 * background),
                static_cast<short>(AnsiColour[foreground & 7] + (foreground & 8)),
                static_cast<short>(AnsiColour[background]));
  refresh();
  return curses;
}

long CursesWritten(Curses& curses) {
  std::fflush(curses.output);
  struct stat status {};
  fstat(fileno(curses.output), &status);
  return static_cast<long>(status.st_size);
}

void CursesShow(const HeadlessFrame& frame) {
  for (int index = 0; index < ScreenCellCount; ++index) {
    const ScreenCell cell = frame.cells[index];
    const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), 0};
    cchar_t wide;
    const int pair = 1 + (cell.attribute & 0x0F) + 16 * ((cell.attribute >> 4) & 7);
    setcchar(&wide, glyph, (cell.attribute & 0x80) ? A_BLINK : A_NORMAL, static_cast<short>(pair),
             nullptr);
    mvadd_wch(index / ScreenColumns, index % ScreenColumns, &wide);
  }
  curs_set(frame.cursorVisible ? 1 : 0);
  move(frame.cursorY - 1, frame.cursorX - 1);
  refresh();
}

size_t CursesBytes(const Run& run, const Animation& animation) {
  Curses curses = OpenCurses();
  if (animation.first > 0) CursesShow(run.frames[animation.first - 1]);
  const long before = CursesWritten(curses);
  for (size_t index = animation.first; index < animation.first + animation.count; ++index)
    CursesShow(run.frames[index]);
  const long bytes = CursesWritten(curses) - before;
  endwin();
  delscreen(curses.screen);
  std::fclose(curses.output);
  return static_cast<size_t>(bytes);
}

// What the run itself sent from `fromMs` for PromptWindowMs, per second.
double PromptBytesPerSecond(const Run& run, uint32_t fromMs) {
  const size_t first = FirstFrameFrom(run, fromMs);
  const size_t end = FirstFrameFrom(run, fromMs + PromptWindowMs);
  const size_t bytes =
      run.frames[end - 1].terminalBytesEnd - run.frames[first - 1].terminalBytesEnd;
  return static_cast<double>(bytes) * 1000.0 / PromptWindowMs;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  const Run utf8 = RecordRun(true);
  const Run cp437 = RecordRun(false);

  // The start-up is every frame shown before the first key.
  const size_t startup = FirstFrameFrom(utf8, DownAt);
  const Animation animations[] = {
      {"About drop-in", FirstFrameFrom(utf8, AboutAt), 23},
      {"Hidden drop-in", FirstFrameFrom(utf8, HiddenAt), 17},
      {"Help box", FirstFrameFrom(utf8, HelpAt), 1},
      {"Closing rise", FirstFrameFrom(utf8, ClosingAt), 16},
      {"Start-up, whole menu", 0, startup},
      {"One highlight move", FirstFrameFrom(utf8, DownAt), 1},
  };
  if (utf8.frames.size() != cp437.frames.size()) {
    std::fprintf(stderr, "render_bytes: the two encodings' runs differ in frames\n");
    return 1;
  }

  std::printf("%-22s %6s %10s %10s %10s %7s %9s %9s\n", "Screen", "frames", "UTF-8 B", "cp437 B",
              "ncurses B", "ratio", "33.6k s", "56k s");
  double longestUs = 0;
  for (const Animation& animation : animations) {
    const size_t ours = OurBytes(utf8, animation, TerminalEncoding::Utf8, longestUs);
    const size_t ours437 = OurBytes(cp437, animation, TerminalEncoding::Cp437, longestUs);
    const size_t theirs = CursesBytes(utf8, animation);
    // A line of 33,600 or 56,000 bit/s carries a byte in 10 bits.
    std::printf("%-22s %6zu %10zu %10zu %10zu %7.2f %9.3f %9.3f\n", animation.name, animation.count,
                ours, ours437, theirs, static_cast<double>(ours) / static_cast<double>(theirs),
                ours * 10.0 / 33600, ours * 10.0 / 56000);
  }
  std::printf("\nShimmering prompt, 10 s of virtual time (B/s as sent by the run):\n");
  const struct {
    const char* name;
    uint32_t fromMs;
  } prompts[] = {{"Help box (HiT ME!)", HelpAt + 500},
                 {"About screen", AboutAt + 2000},
                 {"Hidden screen", HiddenAt + 1000},
                 {"Closing screen", ClosingAt + 4000}};
  for (const auto& prompt : prompts)
    std::printf("%-22s %8.1f B/s UTF-8 %8.1f B/s code page 437\n", prompt.name,
                PromptBytesPerSecond(utf8, prompt.fromMs),
                PromptBytesPerSecond(cp437, prompt.fromMs));

  // The time of one update, over every frame of the run.
  TerminalState terminal = NewTerminalState(TerminalEncoding::Utf8);
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  for (const HeadlessFrame& frame : utf8.frames) {
    out.clear();
    RenderScreen(terminal, ConsoleOf(frame), out, RenderEnd::Drawing);
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  std::printf("\nOne update: %.1f us on average over the run's %zu frames, %.1f us at most\n",
              took.count() / static_cast<double>(utf8.frames.size()), utf8.frames.size(),
              longestUs);
  return 0;
}
