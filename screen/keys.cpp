// The terminal's input bytes as PC key codes.
//
// `pending` holds what has arrived of an escape sequence or a UTF-8 character;
// its first bytes tell which:
//   ESC                 Esc, or the start of an Alt key or a sequence
//   ESC ESC             Alt-Esc, or Esc before a sequence
//   ESC C2-F4 ...       Alt with a UTF-8 character, which the PC has no code for
//   ESC [ ...           CSI: parameter and intermediate bytes until a final byte
//   ESC [ [             the Linux console's F1-F5, one letter to come
//   ESC [ M ...         a mouse report, three raw bytes in all after the M
//   ESC O ...           SS3: like CSI; also the keypad's keys in application mode
//   C2-F4 ...           a UTF-8 character
// A sequence that fills the buffer is too long to be a key: its bytes are then
// skipped until its final byte, and it is dropped whole.
#include "screen/keys.h"

#include "screen/cp437.h"

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr int PendingCapacity = sizeof(KeyDecoder::pending);

// Scan codes of the extended keys.
constexpr uint8_t ScanAltEsc = 1;
constexpr uint8_t ScanAltBackspace = 14;
constexpr uint8_t ScanShiftTab = 15;
constexpr uint8_t ScanAltEnter = 28;
constexpr uint8_t ScanAltLeftBracket = 26;
constexpr uint8_t ScanAltO = 24;
constexpr uint8_t ScanF1 = 59;
constexpr uint8_t ScanF6 = 64;
constexpr uint8_t ScanHome = 71;
constexpr uint8_t ScanUp = 72;
constexpr uint8_t ScanPageUp = 73;
constexpr uint8_t ScanLeft = 75;
constexpr uint8_t ScanRight = 77;
constexpr uint8_t ScanEnd = 79;
constexpr uint8_t ScanDown = 80;
constexpr uint8_t ScanPageDown = 81;
constexpr uint8_t ScanInsert = 82;
constexpr uint8_t ScanDelete = 83;
constexpr uint8_t ScanAlt1 = 120;  // Alt-1 to Alt-9, then Alt-0
constexpr uint8_t ScanF11 = 133;
constexpr uint8_t ScanF12 = 134;
constexpr uint8_t ScanAltTab = 165;
constexpr uint8_t ScanCtrl2 = 3;  // the key that gives NUL with Ctrl

// The scan codes of the letter keys A to Z, which Alt+letter gives.
constexpr uint8_t LetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr int NoKey = -1;

void PushExtended(std::deque<uint8_t>& keys, int scanCode) {
  keys.push_back(0);
  keys.push_back(static_cast<uint8_t>(scanCode));
}

void PushKey(std::deque<uint8_t>& keys, int scanCode) {
  if (scanCode != NoKey) PushExtended(keys, scanCode);
}

// The Alt code of ESC followed by `character`, or NoKey. As on the PC, Shift
// makes no difference with Alt: Alt-! is Alt-1, Alt-? is Alt-/.
int AltScanCode(uint8_t character) {
  if (character >= 'a' && character <= 'z') return LetterScanCodes[character - 'a'];
  if (character >= 'A' && character <= 'Z') return LetterScanCodes[character - 'A'];
  if (character >= '1' && character <= '9') return ScanAlt1 + (character - '1');
  switch (character) {
    case '0':
    case ')':
      return ScanAlt1 + 9;
    case '!':
      return ScanAlt1;
    case '@':
      return ScanAlt1 + 1;
    case '#':
      return ScanAlt1 + 2;
    case '$':
      return ScanAlt1 + 3;
    case '%':
      return ScanAlt1 + 4;
    case '^':
      return ScanAlt1 + 5;
    case '&':
      return ScanAlt1 + 6;
    case '*':
      return ScanAlt1 + 7;
    case '(':
      return ScanAlt1 + 8;
    // The punctuation keys, so that Alt-minus or Alt-; is never the plain key.
    case '-':
    case '_':
      return 130;
    case '=':
    case '+':
      return 131;
    case '{':
      return ScanAltLeftBracket;
    case ']':
    case '}':
      return 27;
    case ';':
    case ':':
      return 39;
    case '\'':
    case '"':
      return 40;
    case '`':
    case '~':
      return 41;
    case '\\':
    case '|':
      return 43;
    case ',':
    case '<':
      return 51;
    case '.':
    case '>':
      return 52;
    case '/':
    case '?':
      return 53;
    // The keys that are control codes without Alt.
    case '\r':
    case '\n':
      return ScanAltEnter;
    case 0x7F:
    case '\b':
      return ScanAltBackspace;
    case '\t':
      return ScanAltTab;
    default:
      return NoKey;
  }
}

// ESC followed by `character`, which starts no sequence: an Alt key. Alt-Space
// is a blank, as on the PC; an Alt key the PC has no code for (Ctrl-Alt with a
// letter, Alt with a character beyond ASCII) gives nothing, never an Esc that
// would empty the line being typed.
void PushAltKey(std::deque<uint8_t>& keys, uint8_t character) {
  if (character == ' ')
    keys.push_back(' ');
  else
    PushKey(keys, AltScanCode(character));
}

// Keys whose sequence names them by number: CSI n ~ (and rxvt's n ^, n $ and
// n @ for the same key with Ctrl, Shift or both).
int NumberedKeyScanCode(int number) {
  switch (number) {
    case 1:
    case 7:
      return ScanHome;
    case 2:
      return ScanInsert;
    case 3:
      return ScanDelete;
    case 4:
    case 8:
      return ScanEnd;
    case 5:
      return ScanPageUp;
    case 6:
      return ScanPageDown;
    case 23:
      return ScanF11;
    case 24:
      return ScanF12;
  }
  if (number >= 11 && number <= 15) return ScanF1 + (number - 11);
  if (number >= 17 && number <= 21) return ScanF6 + (number - 17);
  return NoKey;
}

// Keys named by the final letter of a CSI or SS3 sequence, whatever its
// modifier parameters (lower-case a-d: rxvt's modified arrows).
int LetteredKeyScanCode(uint8_t final) {
  switch (final) {
    case 'A':
    case 'a':
      return ScanUp;
    case 'B':
    case 'b':
      return ScanDown;
    case 'C':
    case 'c':
      return ScanRight;
    case 'D':
    case 'd':
      return ScanLeft;
    case 'H':
      return ScanHome;
    case 'F':
      return ScanEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return ScanF1 + (final - 'P');
  }
  return NoKey;
}

// The parameters of the CSI or SS3 sequence in `pending` are only digits and
// semicolons (no private marker, no intermediate byte).
bool PlainParameters(const KeyDecoder& decoder) {
  for (int i = 2; i < decoder.pendingCount; ++i) {
    const uint8_t byte = decoder.pending[i];
    if (!(byte >= '0' && byte <= '9') && byte != ';') return false;
  }
  return true;
}

// The first parameter of the sequence in `pending`; -1 when it has none.
int FirstParameter(const KeyDecoder& decoder) {
  int number = -1;
  for (int i = 2; i < decoder.pendingCount && decoder.pending[i] != ';'; ++i)
    if (number < 1000) number = (number < 0 ? 0 : number * 10) + (decoder.pending[i] - '0');
  return number;
}

int CsiScanCode(const KeyDecoder& decoder, uint8_t final) {
  if (!PlainParameters(decoder)) return NoKey;
  const int number = FirstParameter(decoder);
  switch (final) {
    case '~':
    case '^':
    case '$':
      return NumberedKeyScanCode(number);
    case '@':  // SyncTERM's Insert; with a number, rxvt's Ctrl+Shift keys
      return number < 0 ? ScanInsert : NumberedKeyScanCode(number);
    case 'K':  // SyncTERM's End, PgUp, PgDn
      return ScanEnd;
    case 'V':
      return ScanPageUp;
    case 'U':
      return ScanPageDown;
    case 'Z':
      return ScanShiftTab;
  }
  return LetteredKeyScanCode(final);
}

int Ss3ScanCode(const KeyDecoder& decoder, uint8_t final) {
  return PlainParameters(decoder) ? LetteredKeyScanCode(final) : NoKey;
}

// The character of a keypad key in application mode (DECKPAM, which an
// earlier program may have left on): SS3 with j-y (* + , - . / 0-9), M (Enter)
// or X (=). NoKey for any other SS3 sequence.
int KeypadCharacter(const KeyDecoder& decoder, uint8_t final) {
  if (!PlainParameters(decoder)) return NoKey;
  if (final >= 'j' && final <= 'y') return "*+,-./0123456789"[final - 'j'];
  if (final == 'M') return '\r';
  if (final == 'X') return '=';
  return NoKey;
}

bool IsCsi(const KeyDecoder& decoder) { return decoder.pending[1] == '['; }

// `byte` ends the CSI or SS3 sequence in `pending`. rxvt ends Shift+key with
// '$', which elsewhere would be an intermediate byte.
bool IsFinalByte(const KeyDecoder& decoder, uint8_t byte) {
  if (byte == '$') return IsCsi(decoder) && PlainParameters(decoder);
  return byte >= 0x40 && byte <= 0x7E;
}

void Store(KeyDecoder& decoder, uint8_t byte) {
  if (decoder.pendingCount < PendingCapacity) decoder.pending[decoder.pendingCount++] = byte;
}

// What `pending` stands for when nothing more of it is coming: Esc alone is the
// Esc key, ESC ESC, ESC O and ESC [ alone are Alt-Esc, Alt-O and Alt-[; the
// rest is dropped.
void ResolveCutShort(KeyDecoder& decoder, std::deque<uint8_t>& keys) {
  if (decoder.pending[0] == Esc && decoder.pendingCount == 1) keys.push_back(Esc);
  if (decoder.pending[0] == Esc && decoder.pendingCount == 2) {
    if (decoder.pending[1] == Esc)
      PushExtended(keys, ScanAltEsc);
    else if (decoder.pending[1] == '[' || decoder.pending[1] == 'O')
      PushExtended(keys, IsCsi(decoder) ? ScanAltLeftBracket : ScanAltO);
  }
  decoder.pendingCount = 0;
}

// The length of the UTF-8 character that `lead` starts; 0 when it starts none.
int Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// ESC ESC so far: a sequence after it makes the first ESC the Esc key (rxvt
// sends Alt with a cursor key so, and an Esc typed just before a cursor key
// reads the same); anything else makes the pair Alt-Esc.
bool ContinueEscEsc(KeyDecoder& decoder, uint8_t byte, std::deque<uint8_t>& keys) {
  decoder.pendingCount = 0;
  if (byte == '[' || byte == 'O') {
    keys.push_back(Esc);
    decoder.pendingCount = 1;
    Store(decoder, byte);
    return true;
  }
  PushExtended(keys, ScanAltEsc);
  return false;
}

// ESC and the first bytes of a UTF-8 character: its remaining bytes are taken
// and the key dropped; a byte that cannot continue it is decoded afresh.
bool ContinueAltUtf8(KeyDecoder& decoder, uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    decoder.pendingCount = 0;
    return false;
  }
  Store(decoder, byte);
  if (decoder.pendingCount - 1 == Utf8Length(decoder.pending[1])) decoder.pendingCount = 0;
  return true;
}

// Feeds `byte` to the escape sequence in `pending`. Returns false when the
// byte cannot continue it: the sequence has then been resolved as cut short,
// and the byte is to be decoded afresh.
bool ContinueEscape(KeyDecoder& decoder, uint8_t byte, std::deque<uint8_t>& keys) {
  if (decoder.pendingCount == 1) {
    if (byte == '[' || byte == 'O' || byte == Esc || (decoder.utf8 && Utf8Length(byte) > 0)) {
      Store(decoder, byte);
      return true;
    }
    decoder.pendingCount = 0;
    PushAltKey(keys, byte);
    return true;
  }
  if (decoder.pending[1] == Esc) return ContinueEscEsc(decoder, byte, keys);
  if (decoder.pending[1] >= 0x80) return ContinueAltUtf8(decoder, byte);
  const bool csi = IsCsi(decoder);
  if (csi && decoder.pendingCount == 2 && (byte == '[' || byte == 'M')) {
    Store(decoder, byte);
    return true;
  }
  const bool longer = decoder.pendingCount > 2;
  if (csi && longer && decoder.pending[2] == 'M') {  // the mouse report's raw bytes
    if (decoder.pendingCount == 5)
      decoder.pendingCount = 0;
    else
      Store(decoder, byte);
    return true;
  }
  const bool linuxFunctionKey = csi && longer && decoder.pending[2] == '[';
  if (IsFinalByte(decoder, byte)) {
    const bool complete = decoder.pendingCount < PendingCapacity;
    const int keypad = csi ? NoKey : KeypadCharacter(decoder, byte);
    if (complete && linuxFunctionKey && byte >= 'A' && byte <= 'E')
      PushExtended(keys, ScanF1 + (byte - 'A'));
    else if (complete && keypad != NoKey)
      keys.push_back(static_cast<uint8_t>(keypad));
    else if (complete && !linuxFunctionKey)
      PushKey(keys, csi ? CsiScanCode(decoder, byte) : Ss3ScanCode(decoder, byte));
    decoder.pendingCount = 0;
    return true;
  }
  if (byte >= 0x20 && byte <= 0x3F && !linuxFunctionKey) {
    Store(decoder, byte);
    return true;
  }
  ResolveCutShort(decoder, keys);
  return false;
}

// `byte` can follow the UTF-8 bytes in `pending`: a continuation byte, and
// after the lead byte none that makes an overlong form, a surrogate or a code
// point above U+10FFFF.
bool Utf8Continues(const KeyDecoder& decoder, uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return false;
  if (decoder.pendingCount > 1) return true;
  switch (decoder.pending[0]) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
  }
  return true;
}

bool ContinueUtf8(KeyDecoder& decoder, uint8_t byte, std::deque<uint8_t>& keys) {
  if (!Utf8Continues(decoder, byte)) {
    decoder.pendingCount = 0;
    return false;
  }
  Store(decoder, byte);
  const int length = Utf8Length(decoder.pending[0]);
  if (decoder.pendingCount < length) return true;
  uint32_t codePoint = decoder.pending[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) codePoint = codePoint << 6 | (decoder.pending[i] & 0x3F);
  decoder.pendingCount = 0;
  // A typed character is a character: the PC glyphs of the control codes
  // (U+266A is 13, U+263A is 1) would otherwise act as Enter or Ctrl-A, and
  // U+2665 as a Ctrl-C break. They are dropped, like characters without a
  // code page 437 byte. U+2302 is 127, a character like any from 32 up: the
  // Backspace key is the byte 0x7F (or 8), never this glyph.
  const int character = UnicodeToCp437(codePoint);
  if (character >= 32) keys.push_back(static_cast<uint8_t>(character));
  return true;
}

void StartPending(KeyDecoder& decoder, uint8_t byte, uint32_t nowMs) {
  decoder.pending[0] = byte;
  decoder.pendingCount = 1;
  decoder.pendingSinceMs = nowMs;
}

// A byte with nothing pending before it. `afterCarriageReturn`: the byte
// before it was CR.
void DecodeFresh(KeyDecoder& decoder, uint8_t byte, uint32_t nowMs, bool afterCarriageReturn,
                 std::deque<uint8_t>& keys) {
  if (byte == Esc) {
    StartPending(decoder, byte, nowMs);
  } else if (byte >= 0x80) {
    if (!decoder.utf8)
      keys.push_back(byte);
    else if (Utf8Length(byte) > 0)
      StartPending(decoder, byte, nowMs);
  } else if (byte == '\r') {
    keys.push_back('\r');
    decoder.afterCarriageReturn = true;
  } else if (byte == '\n') {
    if (!afterCarriageReturn) keys.push_back('\r');
  } else if (byte == 0x7F) {
    keys.push_back('\b');
  } else if (byte == 0) {
    PushExtended(keys, ScanCtrl2);
  } else {
    keys.push_back(byte);
  }
}

void DecodeByte(KeyDecoder& decoder, uint8_t byte, uint32_t nowMs, std::deque<uint8_t>& keys) {
  const bool afterCarriageReturn = decoder.afterCarriageReturn;
  decoder.afterCarriageReturn = false;
  if (decoder.pendingCount > 0) {
    const bool consumed = decoder.pending[0] == Esc ? ContinueEscape(decoder, byte, keys)
                                                    : ContinueUtf8(decoder, byte, keys);
    if (consumed) return;
  }
  DecodeFresh(decoder, byte, nowMs, afterCarriageReturn, keys);
}

}  // namespace

KeyDecoder NewKeyDecoder(bool utf8) {
  KeyDecoder decoder{};
  decoder.utf8 = utf8;
  return decoder;
}

void DecodeBytes(KeyDecoder& decoder, const uint8_t* bytes, int count, uint32_t nowMs,
                 std::deque<uint8_t>& keys) {
  for (int i = 0; i < count; ++i) DecodeByte(decoder, bytes[i], nowMs, keys);
}

bool DecoderWaiting(const KeyDecoder& decoder) { return decoder.pendingCount > 0; }

void DecodeTimeout(KeyDecoder& decoder, uint32_t nowMs, std::deque<uint8_t>& keys) {
  if (decoder.pendingCount == 0) return;
  // Signed, so that a clock that wrapped around still counts forward.
  if (static_cast<int32_t>(nowMs - decoder.pendingSinceMs) < static_cast<int32_t>(EscapeWaitMs))
    return;
  ResolveCutShort(decoder, keys);
}
