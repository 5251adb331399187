// libFuzzer target for the telnet protocol. For any input, read in pieces of
// any size, the parser must give the same result as reading it whole, the
// data and the replies of the reference model (tests/fuzz/telnet_model.h),
// keep its subnegotiation within bounds, and give back exactly the data of
// any byte string sent escaped. And two negotiating parsers joined back to
// back, asking for changes as the input says while the bytes in flight are
// delivered in pieces, must settle with both ends agreeing on every option,
// after a bounded number of commands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "host/telnet.h"
#include "tests/fuzz/telnet_model.h"

namespace {

struct Result {
  std::string data, reply, type;
  uint16_t columns, rows;
  bool typeSettled, sizeSettled;
  bool operator==(const Result&) const = default;
};

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

Result Feed(const uint8_t* bytes, size_t size, size_t piece, bool answers) {
  TelnetState state = NewTelnetState(answers);
  if (answers) TelnetOpening(state);
  Result result{};
  for (size_t at = 0; at < size; at += piece) {
    TelnetEvents events{};
    const size_t count = size - at < piece ? size - at : piece;
    TelnetReceive(state, bytes + at, count, events);
    Check(state.sub.size() <= TelnetSubnegotiationLimit, "subnegotiation kept past its limit");
    Check(state.terminalType.size() <= 40, "terminal type too long");
    result.data += events.data;
    result.reply += events.reply;
  }
  result.type = state.terminalType;
  result.columns = state.columns;
  result.rows = state.rows;
  result.typeSettled = state.typeSettled;
  result.sizeSettled = state.sizeSettled;
  return result;
}

// What the program must get for `data` sent as data: NUL or LF after CR dropped.
std::string Folded(const uint8_t* bytes, size_t size) {
  std::string out;
  bool afterCr = false;
  for (size_t index = 0; index < size; ++index) {
    const uint8_t byte = bytes[index];
    if (!(afterCr && (byte == 0 || byte == '\n'))) out += static_cast<char>(byte);
    afterCr = byte == '\r';
  }
  return out;
}

size_t CountCommands(const std::string& bytes) {
  size_t count = 0;
  for (size_t at = 0; at + 1 < bytes.size(); ++at)
    count += static_cast<uint8_t>(bytes[at]) == Telnet::Iac &&
             static_cast<uint8_t>(bytes[at + 1]) >= Telnet::Will &&
             static_cast<uint8_t>(bytes[at + 1]) <= Telnet::Dont;
  return count;
}

struct End {
  TelnetState state = NewTelnetState(true);
  std::string outbox;
};

// Delivers the first `count` bytes in flight from `from` to `to` (the rest
// stays in flight, as a read can cut a command anywhere).
size_t Deliver(End& from, End& to, size_t count) {
  const std::string piece = from.outbox.substr(0, count);
  from.outbox.erase(0, piece.size());
  TelnetEvents events{};
  TelnetReceive(to.state, reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), events);
  Check(events.data.empty(), "negotiation gave data");
  to.outbox += events.reply;
  return CountCommands(piece);
}

// Two ends that ask as the input says, the bytes delivered as it says.
void TwoEnds(const uint8_t* bytes, size_t size) {
  static const uint8_t options[] = {Telnet::Binary,          Telnet::Echo,
                                    Telnet::SuppressGoAhead, Telnet::TerminalType,
                                    Telnet::WindowSize,      99};
  End ends[2];
  for (End& end : ends) end.outbox = TelnetOpening(end.state);
  size_t asks = 0, commands = 0;
  for (size_t at = 0; at < size; ++at) {
    const uint8_t byte = bytes[at];
    const int who = byte & 1;
    if (byte & 2) {
      ++asks;
      TelnetAsk(ends[who].state, byte & 4 ? TelnetSide::Theirs : TelnetSide::Ours,
                options[(byte >> 3) % 6], byte & 0x80, ends[who].outbox);
    } else {
      commands += Deliver(ends[who], ends[1 - who], (byte >> 2) % 8);
    }
  }
  for (int round = 0; !(ends[0].outbox.empty() && ends[1].outbox.empty()); ++round) {
    Check(round < 8, "two ends negotiate without end");
    const size_t inFlight[2] = {ends[0].outbox.size(), ends[1].outbox.size()};
    commands += Deliver(ends[0], ends[1], inFlight[0]);
    commands += Deliver(ends[1], ends[0], inFlight[1]);
  }
  // Each request is answered once at most; each ask makes at most two, the
  // one sent and the one queued behind the answer.
  Check(commands <= 2 * (12 + 2 * asks), "too many commands");
  for (int option = 0; option < 256; ++option)
    for (int end : {0, 1}) {
      const TelnetOptionState& ours = ends[end].state.ours[option];
      const TelnetOptionState& peer = ends[1 - end].state.theirs[option];
      Check(ours.q == TelnetQ::Yes || ours.q == TelnetQ::No, "an option left pending");
      Check(ours.q == peer.q, "the two ends disagree on an option");
      Check(!ours.opposite, "a change left queued");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const size_t piece = size == 0 ? 1 : bytes[0] % 17 + 1;
  for (bool answers : {true, false}) {
    const Result whole = Feed(bytes, size, size == 0 ? 1 : size, answers);
    Check(Feed(bytes, size, piece, answers) == whole, "a split input reads otherwise");
    Check(whole.data == TelnetModelData(bytes, size), "data differs from the model's");
    if (answers)
      Check(whole.reply == TelnetModelReplies(bytes, size), "replies differ from the model's");
    else
      Check(whole.reply.empty(), "a board's connection answered");
  }
  std::string escaped;
  TelnetEscape(std::string_view(reinterpret_cast<const char*>(bytes), size), escaped);
  const Result echoed =
      Feed(reinterpret_cast<const uint8_t*>(escaped.data()), escaped.size(), piece, true);
  Check(echoed.data == Folded(bytes, size), "escaped data does not come back");
  Check(echoed.reply.empty(), "escaped data answered");
  TwoEnds(bytes, size);
  return 0;
}
