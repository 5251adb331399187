#include "tests/vterm_oracle.h"

#include "tests/headless.h"
#include "tests/vterm_screen.h"

std::string CompareTerminalWithTimeline(bool utf8) {
  VtermTerminal terminal;
  OpenVterm(terminal, ScreenRows, ScreenColumns, utf8);
  const std::string& bytes = HeadlessTerminalBytes();
  size_t fed = 0;
  std::string verdict;
  const std::vector<HeadlessFrame>& timeline = HeadlessTimeline();
  for (size_t index = 0; index < timeline.size() && verdict.empty(); ++index) {
    const HeadlessFrame& frame = timeline[index];
    FeedVterm(terminal, std::string_view(bytes).substr(fed, frame.terminalBytesEnd - fed));
    fed = frame.terminalBytesEnd;
    // A hidden cursor's place counts only after the last frame.
    const bool last = index + 1 == timeline.size();
    verdict =
        CompareVtermScreen(terminal, {frame.cells, frame.cursorVisible, frame.cursorVisible || last,
                                      frame.cursorX, frame.cursorY});
    if (!verdict.empty())
      verdict = "frame " + std::to_string(index) + " at " + std::to_string(frame.atMs) +
                " ms: " + verdict;
  }
  if (verdict.empty()) verdict = CheckWholeScreenScrolls(terminal);
  CloseVterm(terminal);
  return verdict;
}
