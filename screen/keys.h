// Turns the bytes a terminal sends into the key codes of a PC keyboard:
// plain characters as their code page 437 code, extended keys (arrows,
// function keys, Alt combinations) as 0 followed by the key's scan code.
//
// The decoder is fed bytes as they arrive, in pieces of any size; a sequence
// split across reads decodes the same as one read whole. A lone Esc, or an
// escape sequence cut short, waits until DecodeTimeout says no more is coming.
#pragma once

#include <cstdint>
#include <deque>

// How long an incomplete escape sequence waits for the rest of its bytes.
constexpr uint32_t EscapeWaitMs = 25;

struct KeyDecoder {
  bool utf8;                 // input is UTF-8 (else raw code page 437 bytes)
  uint8_t pending[32];       // bytes of an escape sequence or UTF-8 character in progress
  int pendingCount;          // how many of `pending` are used
  uint32_t pendingSinceMs;   // when the first pending byte arrived
  bool afterCarriageReturn;  // the last byte was CR: a LF right after it is the same Enter
};

// A fresh decoder for input in UTF-8 (`utf8`) or in code page 437.
KeyDecoder NewKeyDecoder(bool utf8);

// Decodes `count` bytes that arrived at `nowMs`, appending key codes to `keys`.
void DecodeBytes(KeyDecoder& decoder, const uint8_t* bytes, int count, uint32_t nowMs,
                 std::deque<uint8_t>& keys);

// True while an incomplete sequence waits for more bytes.
bool DecoderWaiting(const KeyDecoder& decoder);

// When an incomplete sequence has waited EscapeWaitMs or more at `nowMs`,
// resolves it (a lone Esc is 27) and appends its codes to `keys`.
void DecodeTimeout(KeyDecoder& decoder, uint32_t nowMs, std::deque<uint8_t>& keys);
