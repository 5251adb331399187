// Reading the headless timeline: what the screen showed at a virtual time,
// and what a picture frame should look like.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/console.h"
#include "screen/crunch.h"
#include "tests/headless.h"

using ScreenCells = std::array<ScreenCell, ScreenCellCount>;

// The frame the terminal showed at `atMs`: the last one presented at or
// before that time.
inline const HeadlessFrame& FrameAt(uint32_t atMs) {
  const std::vector<HeadlessFrame>& timeline = HeadlessTimeline();
  const HeadlessFrame* shown = nullptr;
  for (const HeadlessFrame& frame : timeline)
    if (frame.atMs <= atMs) shown = &frame;
  if (shown == nullptr) throw std::runtime_error("no frame at " + std::to_string(atMs) + " ms");
  return *shown;
}

// The first frame for which `test` holds, or nullptr.
template <typename Test>
const HeadlessFrame* FirstFrameWhere(Test test) {
  for (const HeadlessFrame& frame : HeadlessTimeline())
    if (test(frame)) return &frame;
  return nullptr;
}

inline ScreenCell CellOf(const HeadlessFrame& frame, int x, int y) {
  return frame.cells[(y - 1) * ScreenColumns + (x - 1)];
}

inline std::string TextOf(const HeadlessFrame& frame, int x, int y, int length) {
  std::string text;
  for (int index = 0; index < length; ++index)
    text += static_cast<char>(CellOf(frame, x + index, y).character);
  return text;
}

inline ScreenCells CellsOf(const HeadlessFrame& frame) {
  ScreenCells cells;
  std::copy(std::begin(frame.cells), std::end(frame.cells), cells.begin());
  return cells;
}

inline ScreenCells CellsOfConsole() {
  ScreenCells cells;
  std::copy(std::begin(Console.cells), std::end(Console.cells), cells.begin());
  return cells;
}

// Runs `draw` on a scratch copy of the console, off the terminal, and returns
// the cells it leaves; the console is put back as it was.
template <typename Draw>
ScreenCells ScratchScreen(Draw draw) {
  const ConsoleState saved = Console;
  Console.fullScreen = false;
  draw();
  const ScreenCells cells = CellsOfConsole();
  Console = saved;
  return cells;
}

// A cleared screen in `clear` with `image` drawn at `destination`: one frame
// of a drop-in or rising animation.
inline ScreenCells PictureFrame(const CrunchedImage& image, int destination, TextAttribute clear) {
  return ScratchScreen([&] {
    Console.attribute = clear;
    ClearScreen();
    UncrunchImage(image, destination);
  });
}

// Row `y` of `cells` holds nothing but blanks.
inline bool RowBlank(const ScreenCells& cells, int y) {
  for (int x = 1; x <= ScreenColumns; ++x)
    if (cells[(y - 1) * ScreenColumns + (x - 1)].character != ' ') return false;
  return true;
}
