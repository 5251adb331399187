// The telnet protocol: option negotiation by RFC 1143's queued states, and
// the input's data taken apart from commands.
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

// The verb that asks the other end for `enable` on `side`, which is also the
// verb that agrees to it.
uint8_t RequestVerb(TelnetSide side, bool enable) {
  if (side == TelnetSide::Theirs) return enable ? Do : Dont;
  return enable ? Will : Wont;
}

bool Agreeable(TelnetSide side, uint8_t option) {
  return side == TelnetSide::Theirs ? WeAccept(option) : WeOffer(option);
}

// Sends an answer; a board's connection, negotiated already, gets none.
void Answer(const TelnetState& state, std::string& reply, TelnetSide side, bool enable,
            uint8_t option) {
  if (state.answers) Send(reply, RequestVerb(side, enable), option);
}

// The caller's side of an option went from `before` to `after`.
void TheirsChanged(TelnetState& state, uint8_t option, TelnetQ before, TelnetQ after,
                   std::string& reply) {
  if (before == after || (after != TelnetQ::Yes && after != TelnetQ::No)) return;
  const bool enabled = after == TelnetQ::Yes;
  if (option == TerminalType) {
    if (enabled && state.answers) AskForTerminalType(reply);
    if (!enabled) state.typeSettled = true;
  }
  if (option == WindowSize && !enabled) state.sizeSettled = true;
}

// WILL / WONT (about the caller's side) or DO / DONT (about ours) from the
// caller: RFC 1143's receiving rules.
void Receive(TelnetState& state, TelnetSide side, bool on, uint8_t option, std::string& reply) {
  TelnetOptionState& o = (side == TelnetSide::Theirs ? state.theirs : state.ours)[option];
  const TelnetQ before = o.q;
  switch (o.q) {
    case TelnetQ::No:
      if (!on) break;
      if (Agreeable(side, option)) {
        o.q = TelnetQ::Yes;
        Answer(state, reply, side, true, option);
      } else {
        Answer(state, reply, side, false, option);
      }
      break;
    case TelnetQ::Yes:
      if (on) break;
      o.q = TelnetQ::No;
      Answer(state, reply, side, false, option);
      break;
    case TelnetQ::WantNo:
      // An "on" here answers our "off" wrongly; the option is taken as off
      // unless turning it on again was queued.
      if (o.opposite) {
        o.opposite = false;
        if (on) {
          o.q = TelnetQ::Yes;
        } else {
          o.q = TelnetQ::WantYes;
          Send(reply, RequestVerb(side, true), option);
        }
      } else {
        o.q = TelnetQ::No;
      }
      break;
    case TelnetQ::WantYes:
      if (o.opposite) {
        o.opposite = false;
        if (on) {
          o.q = TelnetQ::WantNo;
          Send(reply, RequestVerb(side, false), option);
        } else {
          o.q = TelnetQ::No;
        }
      } else {
        o.q = on ? TelnetQ::Yes : TelnetQ::No;
      }
      break;
  }
  if (side == TelnetSide::Theirs) TheirsChanged(state, option, before, o.q, reply);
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
  for (uint8_t option : {Echo, SuppressGoAhead, Binary})
    TelnetAsk(state, TelnetSide::Ours, option, true, out);
  for (uint8_t option : {Binary, WindowSize, TerminalType})
    TelnetAsk(state, TelnetSide::Theirs, option, true, out);
  return out;
}

// RFC 1143's rules for asking.
void TelnetAsk(TelnetState& state, TelnetSide side, uint8_t option, bool enable, std::string& out) {
  TelnetOptionState& o = (side == TelnetSide::Theirs ? state.theirs : state.ours)[option];
  const TelnetQ wanted = enable ? TelnetQ::WantYes : TelnetQ::WantNo;
  const TelnetQ undoing = enable ? TelnetQ::WantNo : TelnetQ::WantYes;
  if (o.q == (enable ? TelnetQ::No : TelnetQ::Yes)) {
    o.q = wanted;
    Send(out, RequestVerb(side, enable), option);
  } else if (o.q == undoing) {
    o.opposite = true;  // sent when the answer to the request in flight comes
  } else if (o.q == wanted) {
    o.opposite = false;  // a change back was queued: it is not wanted any more
  }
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
        Receive(state,
                state.verb == Will || state.verb == Wont ? TelnetSide::Theirs : TelnetSide::Ours,
                state.verb == Will || state.verb == Do, byte, events.reply);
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
