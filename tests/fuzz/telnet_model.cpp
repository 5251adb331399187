#include "tests/fuzz/telnet_model.h"

#include <initializer_list>

namespace {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// The command at `at` (just after an IAC): how many bytes it takes from
// there, and for WILL/WONT/DO/DONT its verb and option.
struct Command {
  size_t length;
  uint8_t verb, option;
};

// RFC 1143's states and what a received WILL/DO ("on") or WONT/DONT does.
enum Q { NO, YES, WANTNO, WANTYES };
enum Send { NOTHING, AGREE_OR_REFUSE, POSITIVE, NEGATIVE };

struct Row {
  Q from;
  bool opposite, on;
  Q to;
  Send send;
};

const Row Table[] = {
    {NO, false, true, YES, AGREE_OR_REFUSE}, {NO, false, false, NO, NOTHING},
    {YES, false, true, YES, NOTHING},        {YES, false, false, NO, NEGATIVE},
    {WANTNO, false, true, NO, NOTHING},      {WANTNO, true, true, YES, NOTHING},
    {WANTNO, false, false, NO, NOTHING},     {WANTNO, true, false, WANTYES, POSITIVE},
    {WANTYES, false, true, YES, NOTHING},    {WANTYES, true, true, WANTNO, NEGATIVE},
    {WANTYES, false, false, NO, NOTHING},    {WANTYES, true, false, NO, NOTHING},
};

struct Option {
  Q q = NO;
  bool opposite = false;
};

void Put(std::string& out, uint8_t verb, uint8_t option) {
  out += static_cast<char>(IAC);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetModelData(const uint8_t* input, size_t size) {
  std::string data;
  bool afterCr = false;
  const auto take = [&](uint8_t byte) {
    if (!(afterCr && (byte == 0 || byte == '\n'))) data += static_cast<char>(byte);
    afterCr = byte == '\r';
  };
  size_t at = 0;
  while (at < size) {
    if (input[at] != IAC) {
      take(input[at++]);
      continue;
    }
    // IAC and what follows: a data 255, a negotiation, a subnegotiation or
    // a two-byte command; each may be cut off by the end of input.
    ++at;
    while (at < size) {
      const uint8_t command = input[at];
      if (command == IAC) {
        take(IAC);
        ++at;
      } else if (command >= WILL) {
        at += 2;
      } else if (command == SB) {
        // To IAC SE, past doubled IACs; an IAC with anything else after it
        // ends the subnegotiation and that byte is a command.
        size_t end = at + 1;
        while (end < size && !(input[end] == IAC && end + 1 < size && input[end + 1] != IAC)) {
          end += input[end] == IAC ? 2 : 1;
        }
        if (end >= size) return data;
        if (input[end + 1] != SE) {
          at = end + 1;
          continue;  // the byte after this IAC is a command
        }
        at = end + 2;
      } else {
        ++at;
      }
      break;
    }
  }
  return data;
}

std::string TelnetModelReplies(const uint8_t* input, size_t size) {
  Option ours[256], theirs[256];
  for (uint8_t option : {1, 3, 0}) ours[option].q = WANTYES;
  for (uint8_t option : {0, 31, 24}) theirs[option].q = WANTYES;
  const auto agreeable = [](bool theirSide, uint8_t option) {
    return theirSide ? option == 0 || option == 31 || option == 24 || option == 3
                     : option == 1 || option == 3 || option == 0;
  };
  std::string replies;
  // The negotiations, in order, found as the data model finds commands: the
  // data bytes are left out and only IAC verb option matters.
  size_t at = 0;
  bool inSub = false;
  while (at < size) {
    const uint8_t byte = input[at];
    if (byte != IAC) {
      ++at;
      continue;
    }
    if (at + 1 >= size) break;
    const uint8_t command = input[at + 1];
    if (inSub) {
      if (command == IAC) {
        at += 2;
        continue;
      }
      inSub = false;  // SE ends it; anything else ends it and is a command
      if (command == SE) {
        at += 2;
        continue;
      }
    }
    if (command == SB) {
      inSub = true;
      at += 2;
      continue;
    }
    if (command < WILL || command == IAC) {
      at += 2;
      continue;
    }
    if (at + 2 >= size) break;
    const uint8_t option = input[at + 2];
    at += 3;
    const bool theirSide = command == WILL || command == WONT;
    const bool on = command == WILL || command == DO;
    Option& o = (theirSide ? theirs : ours)[option];
    const uint8_t positive = theirSide ? DO : WILL, negative = theirSide ? DONT : WONT;
    for (const Row& row : Table) {
      if (row.from != o.q || row.on != on || (row.from >= WANTNO && row.opposite != o.opposite))
        continue;
      const Q before = o.q;
      o.q = row.to;
      if (row.from >= WANTNO) o.opposite = false;
      if (row.send == AGREE_OR_REFUSE && !agreeable(theirSide, option)) o.q = NO;
      if (row.send == AGREE_OR_REFUSE) Put(replies, o.q == YES ? positive : negative, option);
      if (row.send == POSITIVE) Put(replies, positive, option);
      if (row.send == NEGATIVE) Put(replies, negative, option);
      if (theirSide && option == 24 && before != YES && o.q == YES)
        replies += std::string("\xff\xfa\x18\x01\xff\xf0", 6);
      break;
    }
  }
  return replies;
}
