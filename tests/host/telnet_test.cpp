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
