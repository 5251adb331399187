// The page's side of the telnet connection to the session host: the bytes
// both ways are telnet, and the page is the client. A plain record holds the
// decoder's state, so IAC commands and subnegotiations split across messages
// at any byte are taken apart the same as whole ones.

export const IAC = 255;
export const DONT = 254;
export const DO = 253;
export const WONT = 252;
export const WILL = 251;
export const SB = 250;
export const SE = 240;

export const BINARY = 0;
export const ECHO = 1;
export const SGA = 3;
export const TTYPE = 24;
export const NAWS = 31;

const TTYPE_IS = 0;
const TTYPE_SEND = 1;

// What the page agrees to: options it does itself when asked (DO), and
// options it lets the host do when offered (WILL). Everything else is refused.
const OURS = new Set([BINARY, SGA, TTYPE, NAWS]);
const HOSTS = new Set([BINARY, ECHO, SGA]);

// A subnegotiation longer than this is not one the page knows; its bytes are
// dropped rather than gathered without end.
const SUBNEGOTIATION_LIMIT = 256;

export function createTelnet(columns, rows, terminalType) {
  return {
    columns,
    rows,
    terminalType,
    mode: "data", // data, command, option, sub, subIac
    command: 0,
    sub: [],
    ours: new Set(), // options on at our side
    hosts: new Set(), // options on at the host's side
  };
}

// The bytes that carry `bytes` of data: every 255 doubled.
export function escapeData(bytes) {
  const out = [];
  for (const byte of bytes) {
    out.push(byte);
    if (byte === IAC) out.push(IAC);
  }
  return Uint8Array.from(out);
}

function windowSize(telnet) {
  const size = [telnet.columns >> 8, telnet.columns & 255, telnet.rows >> 8, telnet.rows & 255];
  return [IAC, SB, NAWS, ...escapeData(size), IAC, SE];
}

function terminalTypeIs(telnet) {
  const name = Array.from(telnet.terminalType, (c) => c.charCodeAt(0) & 0x7f);
  return [IAC, SB, TTYPE, TTYPE_IS, ...escapeData(name), IAC, SE];
}

// The answer to IAC `command` `option`. A request for what already holds is
// not answered, which ends the loops two agreeable sides could otherwise run.
function negotiate(telnet, command, option, replies) {
  if (command === DO || command === DONT) {
    const wanted = command === DO && OURS.has(option);
    if (wanted !== telnet.ours.has(option) || (command === DO && !wanted)) {
      replies.push(IAC, wanted ? WILL : WONT, option);
      if (wanted) telnet.ours.add(option);
      else telnet.ours.delete(option);
      if (wanted && option === NAWS) replies.push(...windowSize(telnet));
    }
  } else {
    const wanted = command === WILL && HOSTS.has(option);
    if (wanted !== telnet.hosts.has(option) || (command === WILL && !wanted)) {
      replies.push(IAC, wanted ? DO : DONT, option);
      if (wanted) telnet.hosts.add(option);
      else telnet.hosts.delete(option);
    }
  }
}

function subnegotiation(telnet, replies) {
  const [option, verb] = telnet.sub;
  if (option === TTYPE && verb === TTYPE_SEND && telnet.ours.has(TTYPE)) {
    replies.push(...terminalTypeIs(telnet));
  }
}

// Takes the telnet commands out of `bytes` from the host. Returns the data
// for the terminal and the bytes to send back (answers to negotiations).
export function receive(telnet, bytes) {
  const data = [];
  const replies = [];
  for (const byte of bytes) {
    switch (telnet.mode) {
      case "data":
        if (byte === IAC) telnet.mode = "command";
        else data.push(byte);
        break;
      case "command":
        if (byte === IAC) {
          data.push(IAC);
          telnet.mode = "data";
        } else if (byte === DO || byte === DONT || byte === WILL || byte === WONT) {
          telnet.command = byte;
          telnet.mode = "option";
        } else if (byte === SB) {
          telnet.sub = [];
          telnet.mode = "sub";
        } else {
          telnet.mode = "data"; // NOP, GA, AYT and the rest: nothing to show
        }
        break;
      case "option":
        negotiate(telnet, telnet.command, byte, replies);
        telnet.mode = "data";
        break;
      case "sub":
        if (byte === IAC) telnet.mode = "subIac";
        else if (telnet.sub.length < SUBNEGOTIATION_LIMIT) telnet.sub.push(byte);
        break;
      case "subIac":
        if (byte === SE) {
          subnegotiation(telnet, replies);
          telnet.mode = "data";
        } else {
          if (byte === IAC && telnet.sub.length < SUBNEGOTIATION_LIMIT) telnet.sub.push(IAC);
          telnet.mode = "sub";
        }
        break;
    }
  }
  return { data: Uint8Array.from(data), replies: Uint8Array.from(replies) };
}
