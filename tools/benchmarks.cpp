// Benchmarks: decoding a crunched picture, and one terminal update.
#include <benchmark/benchmark.h>

#include <vector>

#include "harness/headless_run.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/render.h"

namespace {

// A 1,000-byte stream shaped like the built-in pictures: colour changes,
// single characters, runs and new lines.
std::vector<uint8_t> ThousandByteStream() {
  std::vector<uint8_t> stream = {15, 16};
  while (stream.size() < 1000 - 8) {
    stream.insert(stream.end(), {25, 6, 7, 0xDB, 0xDB, 8, 0xDF, 26, 20, 0xDC, 11, 'Z', 'Y', 24});
  }
  while (stream.size() < 1000) stream.push_back('.');
  stream.resize(1000);
  return stream;
}

void BM_UncrunchImage1000Bytes(benchmark::State& state) {
  HeadlessReset();
  const std::vector<uint8_t> stream = ThousandByteStream();
  const CrunchedImage image = {stream.data(), static_cast<uint16_t>(stream.size())};
  for (auto _ : state) {
    UncrunchImage(image, 0);
    benchmark::DoNotOptimize(Console.cells);
  }
}
BENCHMARK(BM_UncrunchImage1000Bytes);

// Every cell changed: the worst update the program can cause.
void BM_RenderFullyChangedScreen(benchmark::State& state) {
  ConsoleState a{}, b{};
  for (int index = 0; index < ScreenCellCount; ++index) {
    a.cells[index] = {static_cast<uint8_t>(index % 224 + 32),
                      static_cast<TextAttribute>(index % 128)};
    b.cells[index] = {static_cast<uint8_t>((index + 7) % 224 + 32),
                      static_cast<TextAttribute>((index + 3) % 128)};
  }
  a.cursorX = b.cursorX = a.cursorY = b.cursorY = 1;
  TerminalState terminal = NewTerminalState(TerminalEncoding::Utf8);
  std::string out;
  RenderScreen(terminal, a, out);
  bool flip = false;
  size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    RenderScreen(terminal, flip ? a : b, out);
    bytes = out.size();
    flip = !flip;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderFullyChangedScreen);

}  // namespace

BENCHMARK_MAIN();
