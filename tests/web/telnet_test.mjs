// The page's telnet client (web/telnet.mjs): node --test tests/web/telnet_test.mjs
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  BINARY, DO, DONT, ECHO, IAC, NAWS, SB, SE, SGA, TTYPE, WILL, WONT,
  createTelnet, escapeData, receive,
} from "../../web/telnet.mjs";

const LINEMODE = 34;
const STATUS = 5;
const AYT = 246;
const NOP = 241;

function feed(telnet, ...chunks) {
  const data = [];
  const replies = [];
  for (const chunk of chunks) {
    const out = receive(telnet, Uint8Array.from(chunk));
    data.push(...out.data);
    replies.push(...out.replies);
  }
  return { data, replies };
}

const ascii = (text) => Array.from(text, (c) => c.charCodeAt(0));

test("answers what the host offers and asks: agrees to its own four, refuses the rest", () => {
  const cases = [
    [[IAC, DO, NAWS], [IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]],
    [[IAC, DO, TTYPE], [IAC, WILL, TTYPE]],
    [[IAC, DO, BINARY], [IAC, WILL, BINARY]],
    [[IAC, DO, SGA], [IAC, WILL, SGA]],
    [[IAC, DO, ECHO], [IAC, WONT, ECHO]], // the page never echoes
    [[IAC, DO, LINEMODE], [IAC, WONT, LINEMODE]],
    [[IAC, WILL, ECHO], [IAC, DO, ECHO]],
    [[IAC, WILL, SGA], [IAC, DO, SGA]],
    [[IAC, WILL, BINARY], [IAC, DO, BINARY]],
    [[IAC, WILL, STATUS], [IAC, DONT, STATUS]],
    [[IAC, DONT, NAWS], []], // off already: nothing to say
    [[IAC, WONT, ECHO], []],
  ];
  for (const [input, expected] of cases) {
    const { data, replies } = feed(createTelnet(80, 25, "XTERM"), input);
    assert.deepEqual(replies, expected, `answer to ${input}`);
    assert.deepEqual(data, [], `data from ${input}`);
  }
});

test("a request for what already holds is not answered again; a turn-off is", () => {
  const telnet = createTelnet(80, 25, "XTERM");
  feed(telnet, [IAC, DO, BINARY, IAC, WILL, ECHO]);
  assert.deepEqual(feed(telnet, [IAC, DO, BINARY, IAC, WILL, ECHO]).replies, []);
  assert.deepEqual(feed(telnet, [IAC, DONT, BINARY, IAC, WONT, ECHO]).replies,
    [IAC, WONT, BINARY, IAC, DONT, ECHO]);
  assert.deepEqual(feed(telnet, [IAC, DO, BINARY]).replies, [IAC, WILL, BINARY]);
});

test("sends its terminal type when asked, once it has agreed to", () => {
  const send = [IAC, SB, TTYPE, 1, IAC, SE];
  assert.deepEqual(feed(createTelnet(80, 25, "XTERM"), send).replies, []);
  const telnet = createTelnet(80, 25, "XTERM");
  feed(telnet, [IAC, DO, TTYPE]);
  assert.deepEqual(feed(telnet, send).replies, [IAC, SB, TTYPE, 0, ...ascii("XTERM"), IAC, SE]);
});

test("a window size byte of 255 is doubled", () => {
  const { replies } = feed(createTelnet(255, 25, "XTERM"), [IAC, DO, NAWS]);
  assert.deepEqual(replies, [IAC, WILL, NAWS, IAC, SB, NAWS, 0, IAC, IAC, 0, 25, IAC, SE]);
});

test("commands are taken out of the data wherever they fall, split at any byte", () => {
  // Data with an IAC IAC (the PC's character 255), a negotiation, a NOP, an
  // AYT, a subnegotiation holding IAC IAC and an unknown subnegotiation.
  const stream = [
    ...ascii("ab"), IAC, IAC, 0xc2, 0xa0, IAC, DO, NAWS, ...ascii("cd"), IAC, NOP, IAC, AYT,
    IAC, SB, TTYPE, 1, IAC, SE, IAC, SB, STATUS, 1, IAC, IAC, 2, IAC, SE, ...ascii("e"),
  ];
  const data = [...ascii("ab"), 255, 0xc2, 0xa0, ...ascii("cd"), ...ascii("e")];
  const whole = feed(createTelnet(80, 25, "XTERM"), stream);
  assert.deepEqual(whole.data, data);
  for (let split = 1; split < stream.length; split++) {
    const parts = feed(createTelnet(80, 25, "XTERM"), stream.slice(0, split), stream.slice(split));
    assert.deepEqual(parts, whole, `split at ${split}`);
  }
  const bytewise = feed(createTelnet(80, 25, "XTERM"), ...stream.map((byte) => [byte]));
  assert.deepEqual(bytewise, whole);
});

test("an endless subnegotiation is not gathered without bound; data goes on after it", () => {
  const telnet = createTelnet(80, 25, "XTERM");
  feed(telnet, [IAC, DO, TTYPE, IAC, SB, TTYPE, 1], new Array(65536).fill(7));
  assert.ok(telnet.sub.length <= 256);
  assert.deepEqual(feed(telnet, [IAC, SE, ...ascii("ok")]).data, ascii("ok"));
});

test("what the page sends has every 255 doubled and nothing else changed", () => {
  const all = Array.from({ length: 256 }, (_, i) => i);
  const expected = [...all.slice(0, 255), 255, 255];
  assert.deepEqual(Array.from(escapeData(Uint8Array.from(all))), expected);
  // Read back by a telnet receiver, the bytes are the same again.
  assert.deepEqual(feed(createTelnet(80, 25, "XTERM"), expected).data, all);
});
