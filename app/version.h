// The "/?" version text and the dedication screen of the hidden switch.
#pragma once

void ShowVersionText();
void ShowDedication();
