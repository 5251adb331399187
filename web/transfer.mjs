// The in-band file transfer by which the session host hands the page each
// delivered application:
//   OSC 1337 ; File=name=<base64 name>;size=<bytes>;inline=0 : <base64 contents> BEL
// xterm.js gives the page's handler what stands between "1337;" and BEL.

export const FILE_OSC = 1337;

// A name the page offers a file under: the forms' files are DISTRO.APP,
// COURIER.APP and ARTIST.APP; nothing with a path in it, none hidden or
// taken for an option (no leading dot or dash).
const FILE_NAME = /^[A-Za-z0-9_][A-Za-z0-9._-]{0,63}$/;

function base64Bytes(text) {
  const binary = atob(text);
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The file's name and bytes, or null when the sequence is not one the page
// can take whole: not a file, not base64, a name it will not offer, or
// contents whose length is not the size announced.
export function parseFileTransfer(data) {
  const colon = data.indexOf(":");
  if (!data.startsWith("File=") || colon < 0) return null;
  const fields = new Map();
  for (const field of data.slice(5, colon).split(";")) {
    const equals = field.indexOf("=");
    if (equals > 0) fields.set(field.slice(0, equals), field.slice(equals + 1));
  }
  try {
    const utf8 = new TextDecoder("utf-8", { fatal: true });
    const name = utf8.decode(base64Bytes(fields.get("name") ?? ""));
    const bytes = base64Bytes(data.slice(colon + 1));
    if (!FILE_NAME.test(name) || String(bytes.length) !== fields.get("size")) return null;
    return { name, bytes };
  } catch {
    return null; // not base64, or a name that is not UTF-8
  }
}
