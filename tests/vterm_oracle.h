// A real terminal emulator (libvterm) as the judge of what the program sends:
// the bytes of a headless run are replayed into an 80 x 25 libvterm frame by
// frame, and after each frame its cells (character, foreground, background)
// and its cursor must equal the console model as it was presented (a hidden
// cursor's place only after the last frame), and no scroll region may be
// left set at the end.
#pragma once

#include <string>

// Empty when every frame of the headless timeline matches; otherwise a
// description of the first difference.
std::string CompareTerminalWithTimeline(bool utf8);
