// The help box, the about screen and the hidden screen. Each returns with the
// main menu redrawn.
#pragma once

void ShowHelpScreen();
void ShowAboutScreen();
void ShowHiddenScreen();
