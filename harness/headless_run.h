// Runs the program, or any part of it, over the headless platform (see
// screen/platform_headless.h): the tests, the picture tool and the benchmarks
// all start runs here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/platform_headless.h"

// Fresh platform, then the set-up steps of start-up: program state cleared,
// console, lights, display.
void HeadlessReset(const HeadlessOptions& options = {});

// The whole program with command-line arguments (without the program name).
// Returns its exit code, or -1 when it returned without ending the process.
int HeadlessRunProgram(const std::vector<std::string>& arguments);

// Key byte sequences a terminal sends.
namespace Keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view AltA =
    "\x1b"
    "a";
inline constexpr std::string_view AltX = "\x1bx";
inline constexpr std::string_view Hidden = "\xc2\xa0";  // U+00A0, code 255
}  // namespace Keys
