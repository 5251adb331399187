// The program's entry: start-up, the command line, and the interactive run.
#pragma once

#include <string>

// The hidden switch's first five characters; start-up keeps the other three
// in DedicationSuffix and joins the two only when it tests the argument.
inline constexpr char DedicationPrefix[] = "/SAFF";
inline constexpr char DedicationSuffixText[] = "RON";

// Argument 1 of a command tail: the first run of characters above code 32.
std::string FirstArgument(const std::string& commandTail);

// The whole program; never returns (it ends through EndProgram).
[[noreturn]] void ZymMain(int argc, char** argv);

// The interactive run: the main menu picture, the menu, the closing sequence.
void RunInteractive();
