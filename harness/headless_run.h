// Runs the program, or any part of it, over the headless platform (see
// screen/platform_headless.h): the tests, the picture tool and the benchmarks
// all start runs here.
#pragma once

#include <string>
#include <vector>

#include "screen/platform_headless.h"

// Fresh platform, then the set-up steps of start-up: program state cleared,
// console, lights, display.
void HeadlessReset(const HeadlessOptions& options = {});

// The whole program with command-line arguments (without the program name).
// Returns its exit code, or -1 when it returned without ending the process.
int HeadlessRunProgram(const std::vector<std::string>& arguments);
