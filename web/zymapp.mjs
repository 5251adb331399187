// zymapp in the browser: an 80 x 25 xterm.js terminal connected over a
// WebSocket to a session of its own on the server (websocketd runs one
// session host per connection, binary messages carrying its telnet bytes).

import { Terminal } from "./xterm/xterm.mjs";
import { createTelnet, escapeData, receive } from "./telnet.mjs";
import { FILE_OSC, parseFileTransfer } from "./transfer.mjs";

const COLUMNS = 80;
const ROWS = 25;
const CELL_WIDTH = 8; // the VGA font's cell at scale 1, in CSS pixels
const CELL_HEIGHT = 16;

// The sixteen VGA colours in xterm.js's ANSI order (black, red, green,
// yellow, blue, magenta, cyan, white; then the bright eight).
const THEME = {
  background: "#000000",
  foreground: "#aaaaaa",
  cursor: "#aaaaaa",
  cursorAccent: "#000000",
  black: "#000000",
  red: "#aa0000",
  green: "#00aa00",
  yellow: "#aa5500",
  blue: "#0000aa",
  magenta: "#aa00aa",
  cyan: "#00aaaa",
  white: "#aaaaaa",
  brightBlack: "#555555",
  brightRed: "#ff5555",
  brightGreen: "#55ff55",
  brightYellow: "#ffff55",
  brightBlue: "#5555ff",
  brightMagenta: "#ff55ff",
  brightCyan: "#55ffff",
  brightWhite: "#ffffff",
};

// The keys a phone or tablet lacks, as a terminal sends them. The arrows
// follow the cursor-key mode the program set, as a terminal's keys do.
const KEYS = {
  F1: () => "\x1bOP",
  "Alt-A": () => "\x1ba",
  "Alt-X": () => "\x1bx",
  Hidden: () => "\u00a0", // the PC's character 255
  Esc: () => "\x1b",
  Enter: () => "\r",
  Left: (modes) => (modes.applicationCursorKeysMode ? "\x1bOD" : "\x1b[D"),
  Up: (modes) => (modes.applicationCursorKeysMode ? "\x1bOA" : "\x1b[A"),
  Down: (modes) => (modes.applicationCursorKeysMode ? "\x1bOB" : "\x1b[B"),
  Right: (modes) => (modes.applicationCursorKeysMode ? "\x1bOC" : "\x1b[C"),
};

const LABELS = { Left: "←", Up: "↑", Down: "↓", Right: "→", Hidden: "Alt-255" };

const encoder = new TextEncoder();
const status = document.getElementById("status");
const again = document.getElementById("again");
const downloads = document.getElementById("downloads");
const screen = document.getElementById("screen");

const terminal = new Terminal({
  cols: COLUMNS,
  rows: ROWS,
  scrollback: 0,
  fontFamily: '"ZYMBRAL VGA", monospace',
  fontWeight: "normal",
  fontWeightBold: "normal",
  lineHeight: 1,
  letterSpacing: 0,
  customGlyphs: true,
  drawBoldTextInBrightColors: true,
  cursorStyle: "underline",
  cursorBlink: true,
  theme: THEME,
});

let socket = null;
let telnet = null;

// One link per file name, the newest copy behind it.
function offerDownload(file) {
  const url = URL.createObjectURL(new Blob([file.bytes], { type: "application/octet-stream" }));
  let link = downloads.querySelector(`a[download="${file.name}"]`);
  if (link) {
    URL.revokeObjectURL(link.href);
  } else {
    link = document.createElement("a");
    link.download = file.name;
    link.textContent = `Download ${file.name}`;
    downloads.append(link);
  }
  link.href = url;
  link.dataset.size = file.bytes.length;
}

// A delivered file is offered for download; one that arrived damaged is
// not, and the visitor is told (the group's copy is in the spool all the same).
terminal.parser.registerOscHandler(FILE_OSC, (data) => {
  const file = parseFileTransfer(data);
  if (file) offerDownload(file);
  else status.textContent = "A finished application arrived damaged and cannot be offered.";
  return true;
});

function send(text) {
  if (socket && socket.readyState === WebSocket.OPEN) {
    socket.send(escapeData(encoder.encode(text)));
  }
}

function connect() {
  // The socket is the page's own folder (/zymapp/ behind a proxy), with the
  // page's scheme: wss: on https:, ws: on http:.
  const url = new URL(".", location.href);
  url.protocol = url.protocol === "https:" ? "wss:" : "ws:";
  telnet = createTelnet(COLUMNS, ROWS, "XTERM");
  terminal.reset();
  again.hidden = true;
  status.textContent = "Connecting...";
  let opened = false;
  socket = new WebSocket(url);
  socket.binaryType = "arraybuffer";
  socket.onopen = () => {
    opened = true;
    status.textContent = "Connected.";
    terminal.focus();
  };
  socket.onmessage = (event) => {
    const { data, replies } = receive(telnet, new Uint8Array(event.data));
    if (replies.length) socket.send(replies);
    if (data.length) terminal.write(data);
  };
  socket.onclose = () => {
    socket = null;
    status.textContent = opened
      ? "The session has ended."
      : "No session could be started (the server may be busy).";
    again.hidden = false;
    again.focus();
  };
}

// The largest whole scale at which the screen and the keys below it fit in
// the layout viewport. A window too small for scale 1 (a phone) gets the
// largest even font size that fits, so a cell stays a whole number of pixels
// wide. The layout viewport is the root element's client area: a phone's
// window.innerWidth grows with whatever overflows it, so a screen sized by it
// would stay too wide.
function fitScreen() {
  const viewport = document.documentElement;
  const room = document.getElementById("below").offsetHeight + 16;
  const fit = Math.min(
    viewport.clientWidth / (COLUMNS * CELL_WIDTH),
    (viewport.clientHeight - room) / (ROWS * CELL_HEIGHT),
  );
  const scale = Math.floor(fit);
  terminal.options.fontSize =
    scale >= 1 ? CELL_HEIGHT * scale : 2 * Math.max(2, Math.floor(CELL_WIDTH * fit));
  screen.dataset.scale = Math.max(scale, 0);
}

function makeKeys() {
  const keys = document.getElementById("keys");
  for (const [name, bytes] of Object.entries(KEYS)) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = LABELS[name] ?? name;
    button.title = name === "Hidden" ? "The hidden screen's key (character 255)" : name;
    button.dataset.key = name;
    button.addEventListener("click", () => send(bytes(terminal.modes)));
    keys.append(button);
  }
}

// What the screen shows, for the page's tests: the rows as text and the
// cursor's position (1-based).
window.zymScreen = () => {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let y = 0; y < ROWS; y++) {
    rows.push(buffer.getLine(buffer.viewportY + y).translateToString(false));
  }
  return { rows, x: buffer.cursorX + 1, y: buffer.cursorY + 1 };
};

// Pressing one of the page's own controls (a key button, a download link,
// the button that starts again) leaves the focus where it was: a phone's
// keyboard that is open stays open, and one that is closed stays closed. A
// click by mouse or keyboard, there or anywhere on the page, gives the keys
// back to the program; a finger's tap leaves the focus alone for the same
// reason.
document.addEventListener("mousedown", (event) => {
  if (event.target.closest("#below a, #below button")) event.preventDefault();
});
document.addEventListener("click", (event) => {
  if (event.pointerType !== "touch") terminal.focus();
});

terminal.onData(send);
again.addEventListener("click", connect);
window.addEventListener("resize", fitScreen);
makeKeys();
await document.fonts.load(`${CELL_HEIGHT}px "ZYMBRAL VGA"`);
terminal.open(screen);
fitScreen();
connect();
