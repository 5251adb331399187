// libFuzzer target for the telnet protocol. For any input, read in pieces
// of any size, the parser must: give the same result as reading it whole,
// keep its subnegotiation within bounds, never give more data than it got,
// answer only with whole negotiations (at most two per command), and give
// back exactly the data of any byte string sent escaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/telnet.h"

namespace {

struct Result {
  std::string data, reply, type;
  uint16_t columns, rows;
  bool typeSettled, sizeSettled;
  bool operator==(const Result&) const = default;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

Result Feed(const uint8_t* bytes, size_t size, size_t piece, bool answers) {
  TelnetState state = NewTelnetState(answers);
  if (answers) TelnetOpening(state);
  Result result{};
  for (size_t at = 0; at < size; at += piece) {
    TelnetEvents events{};
    const size_t count = size - at < piece ? size - at : piece;
    TelnetReceive(state, bytes + at, count, events);
    Check(state.sub.size() <= TelnetSubnegotiationLimit);
    Check(state.terminalType.size() <= 40);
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

// The replies: IAC verb option, or the terminal-type question, nothing else.
size_t CountReplies(const std::string& reply) {
  static const std::string question = {'\xff', '\xfa', '\x18', '\x01', '\xff', '\xf0'};
  size_t count = 0;
  for (size_t at = 0; at < reply.size(); ++count) {
    if (reply.compare(at, question.size(), question) == 0) {
      at += question.size();
      continue;
    }
    Check(at + 3 <= reply.size() && static_cast<uint8_t>(reply[at]) == 255);
    const uint8_t verb = static_cast<uint8_t>(reply[at + 1]);
    Check(verb >= 251 && verb <= 254);
    at += 3;
  }
  return count;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const size_t piece = size == 0 ? 1 : bytes[0] % 17 + 1;
  for (bool answers : {true, false}) {
    const Result whole = Feed(bytes, size, size == 0 ? 1 : size, answers);
    Check(Feed(bytes, size, piece, answers) == whole);
    Check(whole.data.size() <= size);
    size_t commands = 0;
    for (size_t index = 0; index < size; ++index) commands += bytes[index] == 255;
    Check(CountReplies(whole.reply) <= 2 * commands);  // an answer, and the type question
    if (!answers) Check(whole.reply.empty());
  }
  std::string escaped;
  TelnetEscape(std::string_view(reinterpret_cast<const char*>(bytes), size), escaped);
  const Result echoed =
      Feed(reinterpret_cast<const uint8_t*>(escaped.data()), escaped.size(), piece, true);
  Check(echoed.data == Folded(bytes, size));
  Check(echoed.reply.empty());
  return 0;
}
