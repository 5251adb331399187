// Starting runs of the program over the headless platform.
#include "harness/headless_run.h"

#include "app/startup.h"
#include "app/state.h"
#include "screen/display.h"

void HeadlessReset(const HeadlessOptions& options) {
  HeadlessPlatformReset(options);
  ClearProgramState();
  ConsoleSetUp();
  KeyboardLightSetUp();
  DetectDisplayAdapter();
}

int HeadlessRunProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"zymapp"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::optional<int> code =
      HeadlessCall([&] { ZymMain(static_cast<int>(words.size()), argv.data()); });
  return code.value_or(-1);
}
