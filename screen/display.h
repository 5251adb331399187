// Display and keyboard services beyond the console: which display there is,
// the cursor's shape, and the keyboard's Num Lock and Scroll Lock states with
// their lights.
#pragma once

#include <cstdint>

struct DisplayAdapterRecord {
  uint16_t textSegment;  // 0xB000 monochrome (video mode 7), 0xB800 otherwise
};
extern DisplayAdapterRecord DisplayAdapter;

// The keyboard status byte as the program keeps it.
constexpr uint8_t NumLockBit = 0x20;
constexpr uint8_t ScrollLockBit = 0x10;
extern uint8_t KeyboardStatus;

void KeyboardLightSetUp();  // reads the keyboard's lock states
void DetectDisplayAdapter();
void MouseCheck();   // no mouse driver on this platform: does nothing
void CursorSetUp();  // reads nothing the program uses: does nothing

void SetCursorShape(uint8_t start, uint8_t end);
void CursorOn();   // 12, 13 on a monochrome display, 6, 7 otherwise
void CursorOff();  // 14, 0: hidden

// Each changes one bit of KeyboardStatus. The two On operations then make the
// status request that brings the lights in line and checks for a break: a
// Ctrl-C (code 3) first among the waiting keys is removed and the program ends
// at once with exit code 255.
void NumLockOn();
void NumLockOff();
void ScrollLockOn();
void ScrollLockOff();
