// The text console every screen writes to: an 80 x 25 model of colour cells
// with one current attribute and a cursor, plus the keyboard.
//
// The model is the truth. The terminal (or, in tests, the headless platform)
// is brought in line with it by PresentScreen, which runs before every delay,
// every wait for a key and the end of the program, so whatever the program
// wrote is visible when it pauses.
//
// A terminal that is still busy with earlier output (a slow line) skips
// presentations: the model moves on, the clock and the timings stay as they
// are, and the next presentation sends what changed since the terminal's
// last update, in one piece. Never skipped: the screen at a wait for a key,
// at the end, and a frame marked with DeliverNextFrame (the last frame of an
// animation, the first of a prompt).
//
// Positions (x, y) are 1-based: x is the column 1-80, y the row 1-25.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

// One byte of colour: foreground 0-15 in bits 0-3, background 0-7 in bits
// 4-6, blink in bit 7.
using TextAttribute = uint8_t;

// One character cell: a code page 437 character and its attribute.
struct ScreenCell {
  uint8_t character;
  TextAttribute attribute;
  bool operator==(const ScreenCell&) const = default;
};

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCellCount = ScreenColumns * ScreenRows;

// The console's whole state. One program-wide record, reset by ConsoleSetUp.
struct ConsoleState {
  ScreenCell cells[ScreenCellCount];  // row-major, index = row * 80 + column
  TextAttribute attribute;            // the current attribute of console writes
  int cursorX;                        // 1-80
  int cursorY;                        // 1-25
  uint8_t cursorStart;                // cursor shape: first scan line
  uint8_t cursorEnd;                  // cursor shape: last scan line
  bool fullScreen;                    // the terminal is ours (TakeOverScreen ran)
  std::deque<uint8_t> keys;           // decoded key codes not yet read
  bool scanCodeNext;                  // keys' first code is the scan code after a 0 ReadKey gave
  std::string previousLine;           // the last line ReadLine returned
};
extern ConsoleState Console;

// The cursor is visible when its shape covers at least one scan line.
bool CursorShapeVisible(const ConsoleState& console);

// Console set-up: resets the model (blank cells in 7 on 0, cursor at (1, 1),
// underline cursor) and binds the console to the platform. Before
// TakeOverScreen, console output flows inline to standard output.
void ConsoleSetUp();

// Makes the terminal the program's full screen: checks its size (too small:
// a message on standard error and exit code 1, before anything is drawn),
// switches to raw mode and draws the model from then on.
void TakeOverScreen();

void SetTextColor(uint8_t colour);       // 16 and over: colour mod 16 with blink
void SetTextBackground(uint8_t colour);  // colour mod 8
void MoveCursor(uint8_t x, uint8_t y);   // out of range: the cursor stays
void ClearScreen();                      // blank in the current attribute, cursor (1, 1)
void WriteText(std::string_view text);   // every byte is a glyph; wraps and scrolls
void WriteText(uint8_t character);
void WriteLineEnd();               // column 1 of the next row, scrolling on row 25
void ReadLine(std::string& line);  // one edited line, at most 126 characters
uint8_t ReadKey();                 // waits; extended keys give 0, then the scan code
bool KeyPressed();                 // a key waits (Esc: after the escape wait); consumes nothing
void PollKeyboard();               // takes in what was typed; never waits, never ends the program
void DelayMs(uint16_t milliseconds);

// Brings the terminal in line with the model, with the cheapest update the
// renderer finds; a hidden cursor is left where drawing ended. Skipped while
// the terminal is behind.
void PresentScreen();

// The next presentation reaches the terminal even when the terminal is
// behind, waiting for it as long as it takes.
void DeliverNextFrame();

// Writes one cell of the model directly (pictures use this); index 0-1999.
void PutCell(int index, uint8_t character, TextAttribute attribute);

// Ends the program in order: the screen presented, the terminal's modes put
// back, exit code `code`.
[[noreturn]] void EndProgram(int code);

// The input/output failure stop: "Runtime error NNN at SSSS:OOOO." on standard
// output, `what` with the system's reason on standard error, exit code `code`.
[[noreturn]] void RunTimeError(int code, uint16_t segment, uint16_t offset,
                               const std::string& what);
