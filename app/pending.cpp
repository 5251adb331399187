// Screens still to come; each is removed from here as it is built.
#include "app/closing.h"
#include "app/side_screens.h"
#include "app/version.h"
#include "forms/form_entry.h"

void ShowHelpScreen() {}
void ShowAboutScreen() {}
void ShowHiddenScreen() {}
void ClosingSequence() {}
void ShowVersionText() {}
void ShowDedication() {}
void RunForm(int16_t) {}
