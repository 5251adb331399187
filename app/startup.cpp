// Start-up: the set-up steps in their order, the two switch tests, then the
// interactive run or a switch's output, and the orderly end.
#include "app/startup.h"

#include "app/closing.h"
#include "app/menu.h"
#include "app/state.h"
#include "app/version.h"
#include "screen/console.h"
#include "screen/crunch.h"
#include "screen/display.h"
#include "screen/pictures.h"

std::string FirstArgument(const std::string& commandTail) {
  size_t start = 0;
  while (start < commandTail.size() && static_cast<uint8_t>(commandTail[start]) <= 32) ++start;
  size_t end = start;
  while (end < commandTail.size() && static_cast<uint8_t>(commandTail[end]) > 32) ++end;
  return commandTail.substr(start, end - start);
}

void ZymMain(int argc, char** argv) {
  ClearProgramState();
  ConsoleSetUp();
  KeyboardLightSetUp();
  DetectDisplayAdapter();
  MouseCheck();
  CursorSetUp();
  DedicationSuffix = DedicationSuffixText;
  // Ctrl-Break checking is off from here on: the terminal's signal keys are
  // switched off whenever the screen is ours, and Ctrl-C reads as code 3.
  RunNormally = true;

  // The shell has split the command line already; joined again, it is the
  // command tail that the program's own splitting rule applies to.
  std::string commandTail;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) commandTail += ' ';
    commandTail += argv[index];
  }
  const std::string argument = FirstArgument(commandTail);

  if (argument == "/?") {
    RunNormally = false;
    ShowVersionText();
  }
  if (argument == DedicationPrefix + DedicationSuffix) {
    RunNormally = false;
    ShowDedication();
  }
  if (RunNormally) RunInteractive();
  EndProgram(0);
}

void RunInteractive() {
  TakeOverScreen();
  CursorOff();
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  UncrunchImage(MainPicture, 0);
  RunMainMenu();
  ClosingSequence();
}
