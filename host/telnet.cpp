// The telnet protocol: option negotiation with the loop-free rule of
// answering only a change, and the input's data taken apart from commands.
#include "host/telnet.h"

namespace {

using namespace Telnet;

bool WeOffer(uint8_t option) {
  return option == Echo || option == SuppressGoAhead || option == Binary;
}

bool WeAccept(uint8_t option) {
  return option == Binary || option == WindowSize || option == TerminalType ||
         option == SuppressGoAhead;
}

void Send(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(Iac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

void AskForTerminalType(std::string& out) {
  out += static_cast<char>(Iac);
  out += static_cast<char>(Sb);
  out += static_cast<char>(TerminalType);
  out += static_cast<char>(TypeSend);
  out += static_cast<char>(Iac);
  out += static_cast<char>(Se);
}

// The caller's side of an option changed to `enabled` (or was refused).
void TheirsChanged(TelnetState& state, uint8_t option, bool enabled, std::string& reply) {
  if (option == TerminalType) {
    if (enabled && state.answers) AskForTerminalType(reply);
    if (!enabled) state.typeSettled = true;
  }
  if (option == WindowSize && !enabled) state.sizeSettled = true;
}

// WILL or WONT from the caller: about its own side of `option`.
void HandleTheirs(TelnetState& state, bool will, uint8_t option, std::string& reply) {
  TelnetOptionState& side = state.theirs[option];
  const bool wasAsked = side.asked;
  side.asked = false;
  if (will == side.enabled) {                                           // no change: never answered
    if (!will && wasAsked) TheirsChanged(state, option, false, reply);  // our request refused
    return;
  }
  if (will && !WeAccept(option)) {
    if (state.answers) Send(reply, Dont, option);
    return;
  }
  side.enabled = will;
  if (!wasAsked && state.answers) Send(reply, will ? Do : Dont, option);
  TheirsChanged(state, option, will, reply);
}

// DO or DONT from the caller: about this end's side of `option`.
void HandleOurs(TelnetState& state, bool doIt, uint8_t option, std::string& reply) {
  TelnetOptionState& side = state.ours[option];
  const bool wasAsked = side.asked;
  side.asked = false;
  if (doIt == side.enabled) return;
  if (doIt && !WeOffer(option)) {
    if (state.answers) Send(reply, Wont, option);
    return;
  }
  side.enabled = doIt;
  if (!wasAsked && state.answers) Send(reply, doIt ? Will : Wont, option);
}

uint16_t BigEndian16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                               static_cast<uint8_t>(bytes[at + 1]));
}

// A whole subnegotiation, IAC SE seen.
void HandleSubnegotiation(TelnetState& state, TelnetEvents& events) {
  const std::string& sub = state.sub;
  if (state.subTooLong || sub.empty()) return;
  const uint8_t option = static_cast<uint8_t>(sub[0]);
  if (option == WindowSize && sub.size() == 5) {
    state.columns = BigEndian16(sub, 1);
    state.rows = BigEndian16(sub, 3);
    state.sizeSettled = true;
    events.sizeChanged = true;
  }
  if (option == TerminalType && sub.size() >= 2 && static_cast<uint8_t>(sub[1]) == TypeIs &&
      !state.typeSettled) {
    state.terminalType = CleanTerminalType(std::string_view(sub).substr(2));
    state.typeSettled = true;
  }
}

void EndSubnegotiation(TelnetState& state) {
  state.sub.clear();
  state.subTooLong = false;
}

void KeepSubByte(TelnetState& state, uint8_t byte) {
  if (state.sub.size() < TelnetSubnegotiationLimit)
    state.sub += static_cast<char>(byte);
  else
    state.subTooLong = true;
}

void TakeData(TelnetState& state, uint8_t byte, std::string& data) {
  const bool dropped = state.afterCr && (byte == 0 || byte == '\n');
  state.afterCr = byte == '\r';
  if (!dropped) data += static_cast<char>(byte);
}

// The byte after IAC, in data or in a subnegotiation.
void TakeCommand(TelnetState& state, uint8_t byte, TelnetEvents& events) {
  switch (byte) {
    case Iac:
      TakeData(state, Iac, events.data);
      state.mode = TelnetMode::Data;
      return;
    case Will:
    case Wont:
    case Do:
    case Dont:
      state.verb = byte;
      state.mode = TelnetMode::Option;
      return;
    case Sb:
      EndSubnegotiation(state);
      state.mode = TelnetMode::Sub;
      return;
    default:  // NOP, GA, AYT, a stray SE and the rest carry nothing for the program
      state.mode = TelnetMode::Data;
  }
}

}  // namespace

std::string CleanTerminalType(std::string_view name) {
  std::string clean;
  for (char character : name) {
    const bool kept = (character >= 'A' && character <= 'Z') ||
                      (character >= 'a' && character <= 'z') ||
                      (character >= '0' && character <= '9') || character == '-' ||
                      character == '_' || character == '.' || character == '+';
    if (kept && clean.size() < 40) clean += character;
  }
  return clean;
}

TelnetState NewTelnetState(bool answers) {
  TelnetState state{};
  state.answers = answers;
  state.mode = TelnetMode::Data;
  return state;
}

std::string TelnetOpening(TelnetState& state) {
  std::string out;
  for (uint8_t option : {Echo, SuppressGoAhead, Binary}) {
    state.ours[option].asked = true;
    Send(out, Will, option);
  }
  for (uint8_t option : {Binary, WindowSize, TerminalType}) {
    state.theirs[option].asked = true;
    Send(out, Do, option);
  }
  return out;
}

void TelnetReceive(TelnetState& state, const uint8_t* bytes, size_t count, TelnetEvents& events) {
  for (size_t index = 0; index < count; ++index) {
    const uint8_t byte = bytes[index];
    switch (state.mode) {
      case TelnetMode::Data:
        if (byte == Iac)
          state.mode = TelnetMode::Command;
        else
          TakeData(state, byte, events.data);
        break;
      case TelnetMode::Command:
        TakeCommand(state, byte, events);
        break;
      case TelnetMode::Option:
        if (state.verb == Will || state.verb == Wont)
          HandleTheirs(state, state.verb == Will, byte, events.reply);
        else
          HandleOurs(state, state.verb == Do, byte, events.reply);
        state.mode = TelnetMode::Data;
        break;
      case TelnetMode::Sub:
        if (byte == Iac)
          state.mode = TelnetMode::SubCommand;
        else
          KeepSubByte(state, byte);
        break;
      case TelnetMode::SubCommand:
        if (byte == Iac) {  // a doubled 255 inside the subnegotiation
          KeepSubByte(state, Iac);
          state.mode = TelnetMode::Sub;
        } else if (byte == Se) {
          HandleSubnegotiation(state, events);
          EndSubnegotiation(state);
          state.mode = TelnetMode::Data;
        } else {  // an unterminated subnegotiation: dropped, and the byte is a command
          EndSubnegotiation(state);
          TakeCommand(state, byte, events);
        }
        break;
    }
  }
}

void TelnetEscape(std::string_view data, std::string& out) {
  for (char character : data) {
    out += character;
    if (static_cast<uint8_t>(character) == Iac) out += character;
  }
}
