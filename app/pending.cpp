// Screens and effects still to come; each is removed from here as it is built.
#include "app/closing.h"
#include "app/side_screens.h"
#include "app/version.h"
#include "effects/flash.h"
#include "effects/key_prompt.h"
#include "forms/form_entry.h"

void ShowHelpScreen() {}
void ShowAboutScreen() {}
void ShowHiddenScreen() {}
void ClosingSequence() {}
void ShowVersionText() {}
void ShowDedication() {}
void RunForm(int16_t) {}
void FlashText(uint8_t, uint8_t, std::string_view, uint8_t, uint8_t, uint8_t) {}
void TypeInLine(uint8_t, uint8_t, uint8_t, uint8_t, uint16_t, std::string_view) {}
void KeyPrompt(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, std::string_view) {}
