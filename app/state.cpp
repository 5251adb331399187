#include "app/state.h"

#include "forms/answers.h"

int16_t MenuSelection;
bool ExitRequested;
bool RunNormally;
int16_t ClosingRow;
int16_t AboutDropRow;
int16_t HiddenDropRow;
std::string DedicationSuffix;

void ClearProgramState() {
  MenuSelection = 0;
  ExitRequested = false;
  RunNormally = false;
  ClosingRow = 0;
  AboutDropRow = 0;
  HiddenDropRow = 0;
  DedicationSuffix.clear();
  FormAnswers = {};
  ApplicationFile = {};
}
