// The telnet protocol: a table of inputs, each fed whole, split in two at
// every byte, and a byte at a time; all three must give the same data,
// replies, terminal type and window size.
#include "host/telnet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace Telnet;

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int byte : bytes) out += static_cast<char>(byte);
  return out;
}

constexpr int Nop = 241;

struct Outcome {
  std::string data{}, reply{}, type{};
  uint16_t columns = 0, rows = 0;
  bool typeSettled = false, sizeSettled = false;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  auto hex = [](const std::string& s) {
    std::string h;
    for (unsigned char c : s) h += std::to_string(c) + " ";
    return h;
  };
  *os << "data[" << hex(o.data) << "] reply[" << hex(o.reply) << "] type[" << o.type << "] "
      << o.columns << "x" << o.rows << " settled " << o.typeSettled << o.sizeSettled;
}

struct Case {
  const char* name;
  bool answers;  // a negotiating host, its opening already sent
  std::string input;
  Outcome expected;
};

Outcome Feed(const Case& c, const std::vector<std::string>& pieces) {
  TelnetState state = NewTelnetState(c.answers);
  if (c.answers) TelnetOpening(state);
  Outcome out;
  for (const std::string& piece : pieces) {
    TelnetEvents events{};
    TelnetReceive(state, reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), events);
    out.data += events.data;
    out.reply += events.reply;
    EXPECT_LE(state.sub.size(), TelnetSubnegotiationLimit);
  }
  out.type = state.terminalType;
  out.columns = state.columns;
  out.rows = state.rows;
  out.typeSettled = state.typeSettled;
  out.sizeSettled = state.sizeSettled;
  return out;
}

const std::string SendType = B({Iac, Sb, TerminalType, TypeSend, Iac, Se});

const Case Cases[] = {
    {"plain data", true, "abc\x1b[A", {"abc\x1b[A"}},
    {"IAC IAC is a data 255", true, B({'a', Iac, Iac, 'b'}), {B({'a', 255, 'b'})}},
    {"CR NUL and CR LF are one CR", true, B({'a', '\r', 0, 'b', '\r', '\n', 'c'}), {"a\rb\rc"}},
    {"CR CR, CR x, a lone LF and NUL stay",
     true,
     B({'\r', '\r', 'x', '\n', 0}),
     {B({'\r', '\r', 'x', '\n', 0})}},
    {"a command between CR and its NUL", true, B({'\r', Iac, Nop, 0, 'a'}), {"\ra"}},
    {"commands taken out of data", true, B({'a', Iac, Nop, 'b', Iac, Do, Echo, 'c'}), {"abc"}},
    {"window size",
     true,
     B({'x', Iac, Sb, WindowSize, 0, 80, 0, 25, Iac, Se, 'y'}),
     {"xy", "", "", 80, 25, false, true}},
    {"window size with a doubled 255",
     true,
     B({Iac, Sb, WindowSize, 1, Iac, Iac, 0, Iac, Iac, Iac, Se}),
     {"", "", "", 511, 255, false, true}},
    {"terminal type, cleaned",
     true,
     B({Iac, Sb, TerminalType, TypeIs, 'A', 'N', 'S', 'I', '-', 'B', 'B', 'S', 27, ' ', Iac, Se}),
     {"", "", "ANSI-BBS", 0, 0, true, false}},
    {"only the first terminal type counts",
     true,
     B({Iac, Sb, TerminalType, TypeIs, 'X', Iac, Se, Iac, Sb, TerminalType, TypeIs, 'Y', Iac, Se}),
     {"", "", "X", 0, 0, true, false}},
    {"unterminated subnegotiation ends at the next command",
     true,
     B({Iac, Sb, WindowSize, 0, 80, Iac, Will, Echo, 'x'}),
     {"x", B({Iac, Dont, Echo})}},
    {"subnegotiation cut off at the end of input",
     true,
     B({'a', Iac, Sb, WindowSize, 0, 80}),
     {"a"}},
    {"a short window size is ignored", true, B({Iac, Sb, WindowSize, 0, 80, Iac, Se}), {}},
    {"IAC at the end of input", true, B({'a', Iac}), {"a"}},
    {"answers to what we asked are not answered",
     true,
     B({Iac, Do, Echo, Iac, Do, SuppressGoAhead, Iac, Do, Binary, Iac, Will, Binary, Iac, Will,
        WindowSize}),
     {}},
    {"the caller's terminal type offer brings the question",
     true,
     B({Iac, Will, TerminalType}),
     {"", SendType}},
    {"refusals settle type and size",
     true,
     B({Iac, Wont, TerminalType, Iac, Wont, WindowSize}),
     {"", "", "", 0, 0, true, true}},
    {"unknown options refused once",
     true,
     B({Iac, Do, 99, Iac, Will, 98, Iac, Wont, 97}),
     {"", B({Iac, Wont, 99, Iac, Dont, 98})}},
    {"a repeated request changes nothing",
     true,
     B({Iac, Do, Echo, Iac, Do, Echo, Iac, Dont, Echo, Iac, Dont, Echo}),
     {"", B({Iac, Wont, Echo})}},
    {"a board's connection: requests taken out, none answered",
     false,
     B({Iac, Will, WindowSize, Iac, Do,  99, 'a', Iac, Will, 98,
        Iac, Sb,   WindowSize, 0,   100, 0,  30,  Iac, Se,   'k'}),
     {"ak", "", "", 100, 30, false, true}},
};

TEST(Telnet, CasesWholeSplitAndByteByByte) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Feed(c, {c.input}), c.expected);
    for (size_t at = 1; at < c.input.size(); ++at) {
      SCOPED_TRACE("split at " + std::to_string(at));
      EXPECT_EQ(Feed(c, {c.input.substr(0, at), c.input.substr(at)}), c.expected);
    }
    std::vector<std::string> bytes;
    for (char byte : c.input) bytes.emplace_back(1, byte);
    EXPECT_EQ(Feed(c, bytes), c.expected);
  }
}

TEST(Telnet, OpeningOffersAndAsks) {
  TelnetState state = NewTelnetState(true);
  EXPECT_EQ(TelnetOpening(state), B({Iac, Will, Echo, Iac, Will, SuppressGoAhead, Iac, Will, Binary,
                                     Iac, Do, Binary, Iac, Do, WindowSize, Iac, Do, TerminalType}));
}

// Two negotiating ends joined back to back, each request a step of the case,
// the bytes in flight delivered in crossing rounds: both ends send what they
// have before either reads.
struct Peer {
  TelnetState state = NewTelnetState(true);
  std::string outbox;
};

struct Ask {
  int end;  // 0 or 1
  TelnetSide side;
  uint8_t option;
  bool enable;
  int round = 0;  // made before this crossing round
};

// Makes the asks and delivers crossing rounds until nothing is in flight;
// false when that does not happen within `rounds`. Counts the negotiation
// commands sent.
bool Settle(Peer (&peers)[2], const std::vector<Ask>& asks, int rounds, int& commands) {
  for (int round = 0; round < rounds; ++round) {
    bool asksLeft = false;
    for (const Ask& ask : asks) {
      if (ask.round == round)
        TelnetAsk(peers[ask.end].state, ask.side, ask.option, ask.enable, peers[ask.end].outbox);
      asksLeft |= ask.round > round;
    }
    if (peers[0].outbox.empty() && peers[1].outbox.empty() && !asksLeft) return true;
    const std::string inFlight[2] = {peers[0].outbox, peers[1].outbox};
    for (int end : {0, 1}) {
      peers[end].outbox.clear();
      for (size_t at = 0; at + 1 < inFlight[end].size(); ++at)
        commands += static_cast<uint8_t>(inFlight[end][at]) == Iac &&
                    static_cast<uint8_t>(inFlight[end][at + 1]) >= Will;
    }
    for (int end : {0, 1}) {
      TelnetEvents events{};
      const std::string& in = inFlight[1 - end];
      TelnetReceive(peers[end].state, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                    events);
      EXPECT_EQ(events.data, "");
      peers[end].outbox += events.reply;
    }
  }
  return false;
}

TEST(Telnet, CrossedRequestsSettleAndAgree) {
  const TelnetSide Ours = TelnetSide::Ours, Theirs = TelnetSide::Theirs;
  const struct {
    const char* name;
    std::vector<Ask> asks;  // after both openings have settled
    uint8_t option;
    TelnetQ firstOurs, firstTheirs;  // end 0's two sides of `option` at the end
    int commands;                    // negotiation commands the asks cost
  } cases[] = {
      {"nothing asked", {}, Binary, TelnetQ::Yes, TelnetQ::Yes, 0},
      {"the same off asked by both ends at once",
       {{0, Theirs, Binary, false}, {1, Ours, Binary, false}},
       Binary,
       TelnetQ::Yes,
       TelnetQ::No,
       2},
      {"off and at once on again, by both ends crossing",
       {{0, Theirs, Binary, false},
        {0, Theirs, Binary, true},
        {1, Ours, Binary, false},
        {1, Ours, Binary, true}},
       Binary,
       TelnetQ::Yes,
       TelnetQ::Yes,
       4},
      {"off and on again, and the same from the other end a round later",
       {{0, Theirs, Binary, false},
        {0, Theirs, Binary, true},
        {1, Ours, Binary, false, 1},
        {1, Ours, Binary, true, 1}},
       Binary,
       TelnetQ::Yes,
       TelnetQ::Yes,
       4},
      {"both sides off and on again from both ends",
       {{0, Theirs, Binary, false},
        {0, Theirs, Binary, true},
        {0, Ours, Binary, false},
        {0, Ours, Binary, true},
        {1, Theirs, Binary, false},
        {1, Theirs, Binary, true},
        {1, Ours, Binary, false},
        {1, Ours, Binary, true}},
       Binary,
       TelnetQ::Yes,
       TelnetQ::Yes,
       8},
      {"off, on and off again: one request, the queue emptied and refilled",
       {{0, Theirs, Binary, false}, {0, Theirs, Binary, true}, {0, Theirs, Binary, false}},
       Binary,
       TelnetQ::Yes,
       TelnetQ::No,
       2},
      {"off asked by one end, on again by the other before it hears",
       {{0, Ours, SuppressGoAhead, false},
        {1, Theirs, SuppressGoAhead, false},
        {1, Theirs, SuppressGoAhead, true}},
       SuppressGoAhead,
       TelnetQ::Yes,
       TelnetQ::Yes,
       4},
      {"on asked again of an end that refuses it",
       {{0, Theirs, TerminalType, true}, {1, Theirs, TerminalType, true}},
       TerminalType,
       TelnetQ::No,
       TelnetQ::No,
       4},
      {"an option nobody knows, asked on and off by both",
       {{0, Ours, 99, true}, {0, Ours, 99, false}, {1, Theirs, 99, true}},
       99,
       TelnetQ::No,
       TelnetQ::No,
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Peer peers[2];
    int commands = 0;
    for (Peer& peer : peers) peer.outbox = TelnetOpening(peer.state);
    ASSERT_TRUE(Settle(peers, {}, 8, commands));
    commands = 0;
    ASSERT_TRUE(Settle(peers, c.asks, 8, commands));
    EXPECT_EQ(commands, c.commands);
    const TelnetOptionState& a = peers[0].state.ours[c.option];
    const TelnetOptionState& b = peers[0].state.theirs[c.option];
    EXPECT_EQ(a.q, c.firstOurs);
    EXPECT_EQ(b.q, c.firstTheirs);
    EXPECT_EQ(peers[1].state.theirs[c.option].q, a.q);
    EXPECT_EQ(peers[1].state.ours[c.option].q, b.q);
    EXPECT_FALSE(a.opposite || b.opposite);
  }
}

TEST(Telnet, HugeSubnegotiationIsDroppedInBoundedMemory) {
  std::string input = B({'a', Iac, Sb, TerminalType, TypeIs});
  input += std::string(64 * 1024, 'A');
  input += B({Iac, Se, 'b', Iac, Sb, TerminalType, TypeIs, 'V', 'T', Iac, Se});
  // In reads of 1,000 bytes, as a flood arrives.
  std::vector<std::string> pieces;
  for (size_t at = 0; at < input.size(); at += 1000) pieces.push_back(input.substr(at, 1000));
  const Case c{"64 KB", true, input, {"ab", "", "VT", 0, 0, true, false}};
  EXPECT_EQ(Feed(c, pieces), c.expected);
}

TEST(Telnet, EscapeDoublesEvery255) {
  std::string out = "x";
  TelnetEscape(B({255, 'a', 255, 255, 0}), out);
  EXPECT_EQ(out, B({'x', 255, 255, 'a', 255, 255, 255, 255, 0}));
}

}  // namespace
