// The telnet protocol of a caller's connection, as bytes in and bytes out:
// no descriptors, no clock, so every case can be fed and checked directly.
//
// Input: IAC commands and subnegotiations are taken out of the data wherever
// they fall, split across reads at any byte; IAC IAC is a data byte 255; CR
// NUL and CR LF are one CR. A subnegotiation longer than
// TelnetSubnegotiationLimit is read to its end and dropped, so no input grows
// the state.
//
// Options: the host offers ECHO, SUPPRESS-GO-AHEAD and BINARY, and asks the
// caller for BINARY, NAWS (window size) and TERMINAL-TYPE. Every other option
// is refused. Each side of each option keeps RFC 1143's state (NO, YES,
// WANTNO, WANTYES, and for the two WANT states whether the opposite change is
// queued behind the request in flight): a request is answered only when it
// changes the state, a reply to our own request is never answered, and at
// most one request per side and option is in flight. Two ends that both keep
// these rules settle, however their requests cross.
//
// Output: TelnetEscape doubles every 255 of the program's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Telnet {
inline constexpr uint8_t Se = 240;
inline constexpr uint8_t Sb = 250;
inline constexpr uint8_t Will = 251;
inline constexpr uint8_t Wont = 252;
inline constexpr uint8_t Do = 253;
inline constexpr uint8_t Dont = 254;
inline constexpr uint8_t Iac = 255;

inline constexpr uint8_t Binary = 0;
inline constexpr uint8_t Echo = 1;
inline constexpr uint8_t SuppressGoAhead = 3;
inline constexpr uint8_t TerminalType = 24;
inline constexpr uint8_t WindowSize = 31;

inline constexpr uint8_t TypeIs = 0;
inline constexpr uint8_t TypeSend = 1;
}  // namespace Telnet

// The longest subnegotiation kept (option byte included). A terminal type is
// at most 40 characters; a window size 5 bytes.
constexpr size_t TelnetSubnegotiationLimit = 64;

// Where one side of one option stands.
enum class TelnetQ : uint8_t {
  No,       // off
  Yes,      // on
  WantNo,   // on; we asked to turn it off and wait for the answer
  WantYes,  // off; we asked to turn it on and wait for the answer
};

struct TelnetOptionState {
  TelnetQ q;
  bool opposite;  // in WantNo / WantYes: the opposite change is queued behind it
};

// Which side of an option: the one this end performs (WILL / WONT, asked for
// with DO / DONT by the other end) or the one the other end performs.
enum class TelnetSide : uint8_t { Ours, Theirs };

enum class TelnetMode : uint8_t {
  Data,        // plain bytes
  Command,     // after IAC
  Option,      // after IAC WILL/WONT/DO/DONT: the option byte comes
  Sub,         // inside IAC SB ...
  SubCommand,  // IAC inside a subnegotiation
};

struct TelnetState {
  bool answers;  // negotiate: answer requests (false: a board has negotiated already)
  TelnetMode mode;
  uint8_t verb;                   // the WILL/WONT/DO/DONT waiting for its option
  bool afterCr;                   // the last data byte was CR: a NUL or LF after it is dropped
  std::string sub;                // the subnegotiation so far, its option byte first
  bool subTooLong;                // it outgrew TelnetSubnegotiationLimit: dropped at its end
  TelnetOptionState ours[256];    // options this end performs
  TelnetOptionState theirs[256];  // options the caller performs
  std::string terminalType;       // the caller's first answer to TERMINAL-TYPE
  bool typeSettled;               // a type arrived, or the caller refused the option
  uint16_t columns, rows;         // the last window size (0: not sent)
  bool sizeSettled;               // a size arrived, or the caller refused the option
};

// What one piece of input gave.
struct TelnetEvents {
  std::string data;   // bytes for the program
  std::string reply;  // bytes for the caller (answers to its requests)
  bool sizeChanged;   // a window size arrived (columns, rows in the state)
};

// A fresh state. With `answers`, the state for a connection this end
// negotiates; `TelnetOpening` then gives the first requests to send.
TelnetState NewTelnetState(bool answers);
std::string TelnetOpening(TelnetState& state);

// Asks the other end to turn `option` on `side` on or off, appending the
// request to `out` when one is due now. A request while the opposite one is
// in flight is queued and sent when its answer comes; asking for what is
// already so, or already asked, changes nothing.
void TelnetAsk(TelnetState& state, TelnetSide side, uint8_t option, bool enable, std::string& out);

// Feeds `count` bytes from the caller, appending to `events`.
void TelnetReceive(TelnetState& state, const uint8_t* bytes, size_t count, TelnetEvents& events);

// A terminal type as named by a caller (in TERMINAL-TYPE, or in $TERM over
// SSH), kept to the characters terminal names are made of, at most 40.
std::string CleanTerminalType(std::string_view name);

// Appends `data` to `out` with every byte 255 doubled.
void TelnetEscape(std::string_view data, std::string& out);
