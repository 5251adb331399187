// Display detection, the cursor's shape and the keyboard's lock lights.
//
// The lock states live in KeyboardStatus, the program's copy of the PC's
// keyboard status byte. The lights follow it only when a status request is
// made (after NumLockOn and ScrollLockOn), as they follow the BIOS byte; that
// request is also where a waiting Ctrl-C breaks the program.
#include "screen/display.h"

#include <cstddef>

#include "screen/console.h"
#include "screen/platform.h"

DisplayAdapterRecord DisplayAdapter;
uint8_t KeyboardStatus;

namespace {

constexpr uint8_t BreakCode = 3;

// The status request: lights brought in line, then the break check on the
// first key in the keyboard buffer. The scan code that ReadKey holds back after
// an extended key's 0 has left that buffer already, so the check looks past it.
void StatusRequest() {
  PlatformShowKeyboardLights(KeyboardStatus);
  PollKeyboard();
  const size_t first = Console.scanCodeNext ? 1 : 0;
  if (Console.keys.size() > first && Console.keys[first] == BreakCode) {
    Console.keys.erase(Console.keys.begin() + static_cast<std::ptrdiff_t>(first));
    EndProgram(255);
  }
}

}  // namespace

void KeyboardLightSetUp() { KeyboardStatus = PlatformReadKeyboardStatus(); }

void DetectDisplayAdapter() {
  DisplayAdapter.textSegment = PlatformVideoMode() == 7 ? 0xB000 : 0xB800;
}

void MouseCheck() {}

void CursorSetUp() {}

void SetCursorShape(uint8_t start, uint8_t end) {
  Console.cursorStart = start;
  Console.cursorEnd = end;
}

void CursorOn() {
  if (DisplayAdapter.textSegment == 0xB000)
    SetCursorShape(12, 13);
  else
    SetCursorShape(6, 7);
}

void CursorOff() { SetCursorShape(14, 0); }

void NumLockOn() {
  KeyboardStatus |= NumLockBit;
  StatusRequest();
}

void NumLockOff() { KeyboardStatus &= static_cast<uint8_t>(~NumLockBit); }

void ScrollLockOn() {
  KeyboardStatus |= ScrollLockBit;
  StatusRequest();
}

void ScrollLockOff() { KeyboardStatus &= static_cast<uint8_t>(~ScrollLockBit); }
