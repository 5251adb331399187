// The closing sequence that plays after the main menu ends.
#pragma once

void ClosingSequence();
void ShowSloganAndVersion();
