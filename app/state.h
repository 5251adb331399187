// The program-wide variables the screens share. All are zero, false or empty
// when the program starts (ClearProgramState).
#pragma once

#include <cstdint>
#include <string>

extern int16_t MenuSelection;         // highlighted menu item, 1-3 (0 before the menu draws)
extern bool ExitRequested;            // the menu's exit code was given
extern bool RunNormally;              // no switch has been handled
extern int16_t ClosingRow;            // screen row of the closing picture's top
extern int16_t AboutDropRow;          // frame counter of the about screen's drop-in
extern int16_t HiddenDropRow;         // frame counter of the hidden screen's drop-in
extern std::string DedicationSuffix;  // the last three characters of the hidden switch

// Clears every program-wide variable, the forms' answers and file included.
void ClearProgramState();
