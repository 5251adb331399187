// The seam between the program and the machine it runs on. Two files
// implement these functions and the build links one of them:
//   platform_tty.cpp       the real terminal, clock, keyboard lights
//   platform_headless.cpp  an in-memory terminal, scripted input and a
//                          virtual clock, for tests and tools (see
//                          platform_headless.h)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Once at console set-up: learns the encoding and what standard output is.
void PlatformOpen();

// True when the terminal speaks UTF-8; false means code page 437 bytes.
bool PlatformUtf8();

// True when standard output is a terminal (colours are sent inline then).
bool PlatformStdoutIsTerminal();

// True when the terminal erases (clear, erase line, insert and delete line)
// in the current background colour, as all but GNU screen without its bce
// setting do.
bool PlatformBackgroundErase();

// Makes the terminal ours: raw mode, no signal keys, Esc for Meta. Returns
// false with `why` filled when the terminal is smaller than 80 x 25.
bool PlatformTakeTerminal(std::string& why);

// Bytes for the terminal of a full-screen run, once for each update of the
// screen (none when what changed looks the same on the terminal).
void PlatformWriteTerminal(std::string_view bytes);

// True while the terminal is still busy with earlier output: its driver
// holds unsent bytes, or a write would wait. An update may then be left out.
bool PlatformTerminalBehind();

// Inline output on standard output and standard error. Lines end in "\n";
// the platform writes what the terminal needs for that.
void PlatformWriteStdout(std::string_view text);
void PlatformWriteStderr(std::string_view text);

// Reads input bytes, waiting at most `timeoutMs` (-1: without limit).
// Returns the count read, 0 when the wait ran out, -1 at end of input.
int PlatformReadInput(uint8_t* buffer, int capacity, int timeoutMs);

// Milliseconds on a monotonic clock, and a sleep of that unit.
uint32_t PlatformNowMs();
void PlatformSleepMs(uint16_t milliseconds);

// True once after each change of the terminal's size.
bool PlatformTakeResize();

// The time of day in hundredths of a second since midnight.
uint32_t PlatformTimeOfDayHundredths();

// The video mode the display is in (7 is monochrome text, 3 colour text).
uint8_t PlatformVideoMode();

// The keyboard's lock states as the PC status byte (0x20 Num, 0x10 Scroll,
// 0x40 Caps), and the lights brought in line with such a byte.
uint8_t PlatformReadKeyboardStatus();
void PlatformShowKeyboardLights(uint8_t status);

// An application file `name` is written whole and closed. Under a host that
// serves the program to callers (zymapp-telnet), the host is told and has
// taken its copy when this returns; elsewhere it does nothing.
void PlatformFileComplete(const std::string& name);

// Ends the process with `code`, the terminal's own modes put back.
[[noreturn]] void PlatformExit(int code);
