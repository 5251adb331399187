// The "/?" version text and the dedication screen of the hidden switch.
#pragma once

// The version number and the coder's credit line, shared by the version text
// and the closing sequence.
inline constexpr char VersionNumber[] = "1.0 - REViSiON D";
inline constexpr char CreditLine[] = "Coded by QuillShade";

void ShowVersionText();
void ShowDedication();
