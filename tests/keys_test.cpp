// Key decoding: what terminals send, split anyhow, turned into PC key codes.
#include "screen/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<int>;

Codes Taken(std::deque<uint8_t>& keys) {
  Codes codes(keys.begin(), keys.end());
  keys.clear();
  return codes;
}

void Feed(KeyDecoder& decoder, const std::string& bytes, uint32_t nowMs,
          std::deque<uint8_t>& keys) {
  DecodeBytes(decoder, reinterpret_cast<const uint8_t*>(bytes.data()),
              static_cast<int>(bytes.size()), nowMs, keys);
}

// Decodes `pieces`, one read each, all at the same moment.
Codes Decode(const std::vector<std::string>& pieces, bool utf8 = true) {
  KeyDecoder decoder = NewKeyDecoder(utf8);
  std::deque<uint8_t> keys;
  for (const std::string& piece : pieces) Feed(decoder, piece, 1000, keys);
  return Taken(keys);
}

Codes Decode(const std::string& bytes, bool utf8 = true) {
  return Decode(std::vector<std::string>{bytes}, utf8);
}

// Decodes `bytes` in one read, then lets the escape wait run out.
Codes DecodeThenWait(const std::string& bytes) {
  KeyDecoder decoder = NewKeyDecoder(true);
  std::deque<uint8_t> keys;
  Feed(decoder, bytes, 1000, keys);
  DecodeTimeout(decoder, 1000 + EscapeWaitMs, keys);
  return Taken(keys);
}

// Every way of reading `bytes` in pieces that the tests try: whole, one byte a
// read, and in two reads split at each position.
std::vector<std::vector<std::string>> Splits(const std::string& bytes) {
  std::vector<std::vector<std::string>> splits{{bytes}, {}};
  for (char byte : bytes) splits[1].push_back(std::string(1, byte));
  for (size_t at = 1; at < bytes.size(); ++at)
    splits.push_back({bytes.substr(0, at), bytes.substr(at)});
  return splits;
}

struct TerminalKey {
  const char* terminal;
  const char* key;
  std::string bytes;
  Codes codes;
};

const std::vector<TerminalKey> TerminalKeys = {
    {"xterm", "Up", "\x1b[A", {0, 72}},
    {"xterm", "Down", "\x1b[B", {0, 80}},
    {"xterm", "Right", "\x1b[C", {0, 77}},
    {"xterm", "Left", "\x1b[D", {0, 75}},
    {"xterm", "Up (cursor keys mode)", "\x1bOA", {0, 72}},
    {"xterm", "Down (cursor keys mode)", "\x1bOB", {0, 80}},
    {"xterm", "Right (cursor keys mode)", "\x1bOC", {0, 77}},
    {"xterm", "Left (cursor keys mode)", "\x1bOD", {0, 75}},
    {"xterm", "Ctrl-Up", "\x1b[1;5A", {0, 72}},
    {"xterm", "Shift-Left", "\x1b[1;2D", {0, 75}},
    {"xterm", "Home", "\x1b[H", {0, 71}},
    {"xterm", "End", "\x1b[F", {0, 79}},
    {"xterm", "Home (cursor keys mode)", "\x1bOH", {0, 71}},
    {"xterm", "End (cursor keys mode)", "\x1bOF", {0, 79}},
    {"xterm", "Ctrl-End", "\x1b[1;5F", {0, 79}},
    {"xterm", "Insert", "\x1b[2~", {0, 82}},
    {"xterm", "Delete", "\x1b[3~", {0, 83}},
    {"xterm", "PgUp", "\x1b[5~", {0, 73}},
    {"xterm", "PgDn", "\x1b[6~", {0, 81}},
    {"xterm", "Ctrl-PgDn", "\x1b[6;5~", {0, 81}},
    {"xterm", "F1", "\x1bOP", {0, 59}},
    {"xterm", "F2", "\x1bOQ", {0, 60}},
    {"xterm", "F3", "\x1bOR", {0, 61}},
    {"xterm", "F4", "\x1bOS", {0, 62}},
    {"xterm", "Shift-F1", "\x1b[1;2P", {0, 59}},
    {"xterm", "F5", "\x1b[15~", {0, 63}},
    {"xterm", "F6", "\x1b[17~", {0, 64}},
    {"xterm", "F7", "\x1b[18~", {0, 65}},
    {"xterm", "F8", "\x1b[19~", {0, 66}},
    {"xterm", "F9", "\x1b[20~", {0, 67}},
    {"xterm", "F10", "\x1b[21~", {0, 68}},
    {"xterm", "F11", "\x1b[23~", {0, 133}},
    {"xterm", "F12", "\x1b[24~", {0, 134}},
    {"xterm", "Ctrl-F5", "\x1b[15;5~", {0, 63}},
    {"xterm", "Shift-Tab", "\x1b[Z", {0, 15}},
    {"xterm", "Backspace", "\x7f", {8}},
    {"xterm", "Backspace (0x08)", "\x08", {8}},
    {"xterm", "Enter", "\r", {13}},
    {"xterm", "Tab", "\t", {9}},
    {"xterm", "Ctrl-C", "\x03", {3}},
    // A keypad left in application mode (DECKPAM) by an earlier program.
    {"xterm", "keypad Enter (application keypad)", "\x1bOM", {13}},
    {"xterm", "keypad 0 (application keypad)", "\x1bOp", {'0'}},
    {"xterm", "keypad 9 (application keypad)", "\x1bOy", {'9'}},
    {"xterm", "keypad * (application keypad)", "\x1bOj", {'*'}},
    {"xterm", "keypad - (application keypad)", "\x1bOm", {'-'}},
    {"xterm", "keypad / (application keypad)", "\x1bOo", {'/'}},
    {"xterm", "keypad = (application keypad)", "\x1bOX", {'='}},
    {"xterm",
     "Alt-A (metaSendsEscape)",
     "\x1b"
     "a",
     {0, 30}},
    {"VTE", "Up", "\x1b[A", {0, 72}},
    {"VTE", "Home", "\x1b[H", {0, 71}},
    {"VTE", "End (cursor keys mode)", "\x1bOF", {0, 79}},
    {"VTE", "F1", "\x1bOP", {0, 59}},
    {"VTE", "F10", "\x1b[21~", {0, 68}},
    {"VTE", "Ctrl-Right", "\x1b[1;5C", {0, 77}},
    {"VTE", "Alt-X", "\x1bx", {0, 45}},
    {"VTE", "Backspace", "\x7f", {8}},
    {"tmux", "Home", "\x1b[1~", {0, 71}},
    {"tmux", "End", "\x1b[4~", {0, 79}},
    {"tmux", "Up (cursor keys mode)", "\x1bOA", {0, 72}},
    {"tmux", "F1", "\x1bOP", {0, 59}},
    {"tmux", "F4", "\x1bOS", {0, 62}},
    {"tmux", "F12", "\x1b[24~", {0, 134}},
    {"tmux",
     "Alt-A",
     "\x1b"
     "a",
     {0, 30}},
    {"screen", "Delete", "\x1b[3~", {0, 83}},
    {"Linux console", "F1", "\x1b[[A", {0, 59}},
    {"Linux console", "F2", "\x1b[[B", {0, 60}},
    {"Linux console", "F3", "\x1b[[C", {0, 61}},
    {"Linux console", "F4", "\x1b[[D", {0, 62}},
    {"Linux console", "F5", "\x1b[[E", {0, 63}},
    {"Linux console", "F6", "\x1b[17~", {0, 64}},
    {"Linux console", "F11", "\x1b[23~", {0, 133}},
    {"Linux console", "Home", "\x1b[1~", {0, 71}},
    {"Linux console", "End", "\x1b[4~", {0, 79}},
    {"Linux console", "Insert", "\x1b[2~", {0, 82}},
    {"Linux console", "Down", "\x1b[B", {0, 80}},
    {"Linux console", "Alt-X", "\x1bx", {0, 45}},
    {"rxvt", "Home", "\x1b[7~", {0, 71}},
    {"rxvt", "End", "\x1b[8~", {0, 79}},
    {"rxvt", "F1", "\x1b[11~", {0, 59}},
    {"rxvt", "F2", "\x1b[12~", {0, 60}},
    {"rxvt", "F3", "\x1b[13~", {0, 61}},
    {"rxvt", "F4", "\x1b[14~", {0, 62}},
    {"rxvt", "F5", "\x1b[15~", {0, 63}},
    {"rxvt", "F12", "\x1b[24~", {0, 134}},
    {"rxvt", "Shift-Delete", "\x1b[3$", {0, 83}},
    {"rxvt", "Ctrl-PgUp", "\x1b[5^", {0, 73}},
    {"rxvt", "Ctrl-Shift-Home", "\x1b[7@", {0, 71}},
    {"rxvt", "Shift-Up", "\x1b[a", {0, 72}},
    {"rxvt", "Ctrl-Left", "\x1bOd", {0, 75}},
    {"PuTTY", "Home", "\x1b[1~", {0, 71}},
    {"PuTTY", "End", "\x1b[4~", {0, 79}},
    {"PuTTY", "F1", "\x1b[11~", {0, 59}},
    {"PuTTY", "F4", "\x1b[14~", {0, 62}},
    {"PuTTY", "F5", "\x1b[15~", {0, 63}},
    {"PuTTY", "Ctrl-Up", "\x1bOA", {0, 72}},
    {"PuTTY", "PgDn", "\x1b[6~", {0, 81}},
    {"PuTTY",
     "Alt-A",
     "\x1b"
     "A",
     {0, 30}},
    {"SyncTERM", "Up", "\x1b[A", {0, 72}},
    {"SyncTERM", "Down", "\x1b[B", {0, 80}},
    {"SyncTERM", "Right", "\x1b[C", {0, 77}},
    {"SyncTERM", "Left", "\x1b[D", {0, 75}},
    {"SyncTERM", "Home", "\x1b[H", {0, 71}},
    {"SyncTERM", "End", "\x1b[K", {0, 79}},
    {"SyncTERM", "PgUp", "\x1b[V", {0, 73}},
    {"SyncTERM", "PgDn", "\x1b[U", {0, 81}},
    {"SyncTERM", "Insert", "\x1b[@", {0, 82}},
    {"SyncTERM", "F1", "\x1b[11~", {0, 59}},
    {"SyncTERM", "F2", "\x1b[12~", {0, 60}},
    {"SyncTERM", "F3", "\x1b[13~", {0, 61}},
    {"SyncTERM", "F4", "\x1b[14~", {0, 62}},
    {"SyncTERM", "F5", "\x1b[15~", {0, 63}},
    {"SyncTERM", "F6", "\x1b[17~", {0, 64}},
    {"SyncTERM", "F7", "\x1b[18~", {0, 65}},
    {"SyncTERM", "F8", "\x1b[19~", {0, 66}},
    {"SyncTERM", "F9", "\x1b[20~", {0, 67}},
    {"SyncTERM", "F10", "\x1b[21~", {0, 68}},
    {"SyncTERM", "F11", "\x1b[23~", {0, 133}},
    {"SyncTERM", "F12", "\x1b[24~", {0, 134}},
    {"SyncTERM", "Backspace", "\x08", {8}},
    {"SyncTERM", "Enter", "\r", {13}},
    {"SyncTERM", "Alt-X", "\x1bX", {0, 45}},
};

// Each key, however its bytes are split into reads, gives its codes, leaves
// nothing waiting, and leaves the key typed after it alone.
TEST(KeyDecoder, TerminalKeysDecodeTheSameHoweverSplit) {
  for (const TerminalKey& row : TerminalKeys) {
    SCOPED_TRACE(std::string(row.terminal) + " " + row.key);
    KeyDecoder decoder = NewKeyDecoder(true);
    std::deque<uint8_t> keys;
    Feed(decoder, row.bytes, 0, keys);
    EXPECT_EQ(Taken(keys), row.codes);
    EXPECT_FALSE(DecoderWaiting(decoder));

    Codes followed = row.codes;
    followed.push_back('x');
    for (const std::vector<std::string>& pieces : Splits(row.bytes + "x"))
      EXPECT_EQ(Decode(pieces), followed) << "in " << pieces.size() << " reads";
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder = NewKeyDecoder(true);
  std::deque<uint8_t> keys;
  Feed(decoder, "\x1b", 1000, keys);
  DecodeTimeout(decoder, 1000 + EscapeWaitMs - 1, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(DecoderWaiting(decoder));
  DecodeTimeout(decoder, 1000 + EscapeWaitMs, keys);
  EXPECT_EQ(Taken(keys), Codes({27}));
  EXPECT_FALSE(DecoderWaiting(decoder));
  DecodeTimeout(decoder, 5000, keys);
  EXPECT_TRUE(keys.empty());

  // The rest of a sequence that comes within the wait completes it.
  Feed(decoder, "\x1b", 2000, keys);
  DecodeTimeout(decoder, 2010, keys);
  Feed(decoder, "[", 2020, keys);
  DecodeTimeout(decoder, 2024, keys);
  EXPECT_TRUE(keys.empty());
  Feed(decoder, "A", 2024, keys);
  EXPECT_EQ(Taken(keys), Codes({0, 72}));

  // The wait counts from the sequence's first byte, not its last.
  Feed(decoder, "\x1b", 3000, keys);
  Feed(decoder, "[", 3020, keys);
  DecodeTimeout(decoder, 3000 + EscapeWaitMs, keys);
  EXPECT_EQ(Taken(keys), Codes({0, 26}));
}

TEST(KeyDecoder, SequencesCutShortByTheTimeout) {
  const struct {
    std::string bytes;
    Codes codes;
  } cases[] = {
      {"\x1bO", {0, 24}},    // Alt-O
      {"\x1b[", {0, 26}},    // Alt-[
      {"\x1b[1;", {}},       // part of a CSI: dropped
      {"\x1b[[", {}},        // part of a Linux console F-key
      {"\x1bO1;", {}},       // part of an SS3
      {"\x1b[M !", {}},      // part of a mouse report
      {"\x1b\x1b", {0, 1}},  // Alt-Esc
      {"\xe2\x94", {}},      // part of a UTF-8 character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder decoder = NewKeyDecoder(true);
    std::deque<uint8_t> keys;
    Feed(decoder, c.bytes, 100, keys);
    DecodeTimeout(decoder, 100 + EscapeWaitMs, keys);
    EXPECT_FALSE(DecoderWaiting(decoder));
    Feed(decoder, "x", 200, keys);
    Codes expected = c.codes;
    expected.push_back('x');
    EXPECT_EQ(Taken(keys), expected);
  }
}

TEST(KeyDecoder, EscBeforeACharacter) {
  // Alt+letter either case: the letter key's scan code, keyboard row by row
  // (ESC O is also the start of SS3, so Alt-O in capitals needs the wait).
  const struct {
    const char* letters;
    int firstScanCode;
  } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  for (const auto& row : rows) {
    for (int i = 0; row.letters[i]; ++i) {
      const char upper = row.letters[i];
      const Codes alt = {0, row.firstScanCode + i};
      EXPECT_EQ(DecodeThenWait(std::string("\x1b") + upper), alt) << upper;
      EXPECT_EQ(Decode(std::string("\x1b") + static_cast<char>(upper - 'A' + 'a')), alt) << upper;
    }
  }
  EXPECT_EQ(Decode("\x1b"
                   "1\x1b"
                   "9\x1b"
                   "0"),
            Codes({0, 120, 0, 128, 0, 129}));

  // Alt with a punctuation key gives that key's extended code: Alt-minus is
  // not the menu's "-", Alt-; not its ";".
  EXPECT_EQ(Decode("\x1b-\x1b=\x1b;\x1b/\x1b\\\x1b]"),
            Codes({0, 130, 0, 131, 0, 39, 0, 53, 0, 43, 0, 27}));

  // Alt with a shifted key is Alt with that key; Alt with Enter, Backspace,
  // Tab and Esc are the PC's extended keys; Alt-Space is a blank; an Alt key
  // the PC has no code for gives nothing at all. Never Esc and the key.
  const struct {
    std::string bytes;
    Codes codes;
    bool utf8;
  } cases[] = {
      {"\x1b!", {0, 120}, true},
      {"\x1b)", {0, 129}, true},
      {"\x1b?", {0, 53}, true},
      {"\x1b_\x1b+", {0, 130, 0, 131}, true},
      {"\x1b\r", {0, 28}, true},
      {"\x1b\n", {0, 28}, true},
      {"\x1b\x7f", {0, 14}, true},
      {"\x1b\x08", {0, 14}, true},
      {"\x1b\t", {0, 165}, true},
      {"\x1b ", {' '}, true},
      {"\x1b\x01", {}, true},
      {"\x1b\x1a", {}, true},
      {std::string("\x1b\0", 2), {}, true},
      {"\x1b\xc3\xa9", {}, true},
      {"\x1b\xe2\x94\x80", {}, true},
      {"\x1b\xc3x", {'x'}, true},
      {"\x1b\x80", {}, true},
      {"\x1b\x82", {}, false},
      // Esc Esc is Alt-Esc, unless a sequence follows: Esc, then that key.
      {"\x1b\x1bx", {0, 1, 'x'}, true},
      {"\x1b\x1b\x1b[A", {0, 1, 0, 72}, true},
      {"\x1b\x1b[A", {27, 0, 72}, true},
      {"\x1b\x1bOP", {27, 0, 59}, true},
  };
  for (const auto& c : cases) {
    Codes followed = c.codes;
    followed.push_back('z');
    for (const std::vector<std::string>& pieces : Splits(c.bytes + "z"))
      EXPECT_EQ(Decode(pieces, c.utf8), followed)
          << testing::PrintToString(c.bytes) << " in " << pieces.size() << " reads";
  }
  // ESC O or ESC [ with nothing that can continue it: Alt-O or Alt-[.
  EXPECT_EQ(Decode("\x1bO\r"), Codes({0, 24, 13}));
  EXPECT_EQ(Decode("\x1b[\x1b[B"), Codes({0, 26, 0, 80}));
}

TEST(KeyDecoder, EnterBackspaceAndControlKeys) {
  EXPECT_EQ(Decode("\r"), Codes({13}));
  EXPECT_EQ(Decode("\n"), Codes({13}));
  EXPECT_EQ(Decode("\r\n"), Codes({13}));
  EXPECT_EQ(Decode(std::vector<std::string>{"\r", "\n"}), Codes({13}));
  EXPECT_EQ(Decode("\r\r"), Codes({13, 13}));
  EXPECT_EQ(Decode("\r\r\n"), Codes({13, 13}));
  EXPECT_EQ(Decode("\r\n\n"), Codes({13, 13}));
  EXPECT_EQ(Decode("\n\r"), Codes({13, 13}));
  EXPECT_EQ(Decode("\rx\n"), Codes({13, 'x', 13}));

  // The LF that follows CR is the same Enter however late it comes.
  KeyDecoder decoder = NewKeyDecoder(true);
  std::deque<uint8_t> keys;
  Feed(decoder, "\r", 0, keys);
  DecodeTimeout(decoder, 1000, keys);
  Feed(decoder, "\n", 1000, keys);
  EXPECT_EQ(Taken(keys), Codes({13}));

  EXPECT_EQ(Decode("\x7f\x08"), Codes({8, 8}));
  for (int code = 1; code <= 26; ++code) {
    if (code == '\b' || code == '\n' || code == '\r') continue;
    EXPECT_EQ(Decode(std::string(1, static_cast<char>(code))), Codes({code}));
  }
  // NUL (Ctrl-2, Ctrl-Space) as a PC gives it, so a 0 always has a scan code after it.
  EXPECT_EQ(Decode(std::string("\0a", 2)), Codes({0, 3, 'a'}));
}

TEST(KeyDecoder, Utf8Characters) {
  const struct {
    std::string bytes;
    Codes codes;
  } cases[] = {
      {"\xc3\xa9", {130}},              // é
      {"\xc2\xa0", {255}},              // no-break space
      {"\xe2\x94\x80", {196}},          // box drawing ─
      {"\xe2\x96\x91", {176}},          // light shade ░
      {"\xe2\x86\x91", {}},             // ↑, the PC glyph of 24, is no key
      {"\xe2\x99\xaa", {}},             // nor is ♪ (13, Enter)
      {"\xe2\x99\xa5", {}},             // nor ♥ (3, the break)
      {"\xe2\x8c\x82", {127}},          // ⌂ is 127, a character (Backspace is 0x7F or 8)
      {"\xe2\x96\xb2z", {'z'}},         // nor ▲ (30, Alt-A's code at the menu)
      {"\xe2\x82\xac", {}},             // € has no code page 437 byte
      {"\xf0\x9f\x98\x80", {}},         // nor does an emoji
      {"a\xce\xb1z", {'a', 224, 'z'}},  // α between letters
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& pieces : Splits(c.bytes))
      EXPECT_EQ(Decode(pieces), c.codes)
          << testing::PrintToString(c.bytes) << " in " << pieces.size() << " reads";
  }
}

// Bad UTF-8 is dropped, and the key after it comes through alone.
TEST(KeyDecoder, InvalidUtf8IsDroppedUpToTheNextValidKey) {
  const std::string bad[] = {
      "\x80",              // stray continuation bytes
      "\xbf\xbf",          //
      "\xc0\xaf",          // overlong '/'
      "\xc1\xbf",          //
      "\xe0\x80\xaf",      // overlong three-byte form
      "\xf0\x80\x80\xaf",  // overlong four-byte form
      "\xed\xa0\x80",      // surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xe2\x94",          // truncated, then a new start
      "\xf0\x9f\x98",      //
      "\xc3",              //
      "\xf5\x80",          // bytes that start nothing
      "\xf8",
      "\xfc",
      "\xfe",
      "\xff",
  };
  const struct {
    std::string bytes;
    Codes codes;
  } after[] = {{"a", {'a'}}, {"\xc3\xa9", {130}}, {"\x1b[A", {0, 72}}, {"\r", {13}}};
  for (const std::string& junk : bad) {
    for (const auto& key : after) {
      for (const std::vector<std::string>& pieces : Splits(junk + key.bytes))
        EXPECT_EQ(Decode(pieces), key.codes)
            << testing::PrintToString(junk + key.bytes) << " in " << pieces.size() << " reads";
    }
  }
}

TEST(KeyDecoder, Cp437BytesAreTheirOwnCharacters) {
  std::string high;
  Codes codes;
  for (int byte = 128; byte < 256; ++byte) {
    high += static_cast<char>(byte);
    codes.push_back(byte);
  }
  EXPECT_EQ(Decode(high, false), codes);
  EXPECT_EQ(Decode("\xc3\xa9\r\n\x7f\x1b[A", false), Codes({0xc3, 0xa9, 13, 8, 0, 72}));
}

// A sequence that names no key is consumed whole; one broken by a byte that
// cannot continue it is dropped, and that byte decoded afresh.
TEST(KeyDecoder, UnknownAndMalformedSequencesSpareTheNextKey) {
  const std::string longCsi = "\x1b[1;" + std::string(60, '1') + "A";
  const struct {
    std::string bytes;
    Codes codes;
    bool utf8;
  } cases[] = {
      {"\x1b[99~x", {'x'}, true},
      {"\x1b[?1;2cx", {'x'}, true},
      {"\x1bOZx", {'x'}, true},
      {"\x1b[27;5;13~x", {'x'}, true},       // modifyOtherKeys
      {"\x1b[2 qx", {'x'}, true},            // intermediate byte
      {"\x1b[[Zx", {'x'}, true},             // Linux console form, no such F-key
      {"\x1b[<0;10;5Mx", {'x'}, true},       // SGR mouse press
      {"\x1b[<0;10;5mx", {'x'}, true},       // and release
      {"\x1b[M !!x", {'x'}, true},           // X10 mouse report
      {"\x1b[M\xff\xc3\xa9x", {'x'}, true},  // its raw bytes are not UTF-8
      {"\x1b[Ix", {'x'}, true},              // focus in
      {"\x1b[Ox", {'x'}, true},              // focus out
      {"\x1b[12\x01x", {1, 'x'}, true},      // control byte inside a CSI
      {"\x1b[1;\rx", {13, 'x'}, true},
      {"\x1b[1\x1b[Bx", {0, 80, 'x'}, true},
      {"\x1bO5\x1bOPx", {0, 59, 'x'}, true},
      {"\x1b[[1x", {'1', 'x'}, true},
      {"\x1b[1\xc3\xa9x", {130, 'x'}, true},  // byte >= 0x80 inside a CSI
      {"\x1b[1\x82x", {130, 'x'}, false},
      {longCsi + "x", {'x'}, true},  // too long for the buffer: dropped whole
      {longCsi + "\x1b[Cx", {0, 77, 'x'}, true},
      {"\x1b[1;" + std::string(60, '1') + "\x01x", {1, 'x'}, true},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& pieces : Splits(c.bytes))
      EXPECT_EQ(Decode(pieces, c.utf8), c.codes)
          << testing::PrintToString(c.bytes) << " in " << pieces.size() << " reads";
  }
}

// Whatever garbage arrives, once it has timed out the decoder is back to a
// clean state and the next key decodes exactly.
TEST(KeyDecoder, RecoversFromArbitraryBytes) {
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder = NewKeyDecoder(round % 2 == 0);
    std::deque<uint8_t> keys;
    std::string junk;
    const int length = 1 + round % 40;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      // Mostly bytes that start or continue sequences, to reach deep states.
      const uint8_t pick = static_cast<uint8_t>(seed >> 16);
      const char common[] = "\x1b[O;1M<~\x80\xc3\xe2\xf0";
      junk += pick < 160 ? common[pick % (sizeof common - 1)] : static_cast<char>(pick);
    }
    Feed(decoder, junk, 0, keys);
    DecodeTimeout(decoder, EscapeWaitMs, keys);
    ASSERT_FALSE(DecoderWaiting(decoder)) << testing::PrintToString(junk);
    keys.clear();
    Feed(decoder, "\x1b[Ax", 100, keys);
    ASSERT_EQ(Taken(keys), Codes({0, 72, 'x'})) << testing::PrintToString(junk);
  }
}

}  // namespace
