// The page's reading of the in-band file transfer (web/transfer.mjs):
// node --test tests/web/transfer_test.mjs
import assert from "node:assert/strict";
import { test } from "node:test";

import { parseFileTransfer } from "../../web/transfer.mjs";

const b64 = (bytes) => Buffer.from(bytes).toString("base64");

// What the host sends after "1337;" for a file.
function sequence(name, bytes, size = bytes.length) {
  return `File=name=${b64(Buffer.from(name, "utf8"))};size=${size};inline=0:${b64(bytes)}`;
}

test("a file comes out byte for byte under its own name, every byte value included", () => {
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  const courier = Buffer.from("ZYMBRAL CoURiER APPLiCATioN...\r\n\r\n\x9a\xe1\r\n", "latin1");
  const files = [["COURIER.APP", courier], ["DISTRO.APP", all], ["ARTIST.APP", new Uint8Array()]];
  for (const [name, bytes] of files) {
    const file = parseFileTransfer(sequence(name, bytes));
    assert.equal(file?.name, name);
    assert.deepEqual(Array.from(file.bytes), Array.from(bytes), name);
  }
});

test("a sequence the page cannot take whole offers nothing", () => {
  const bytes = Buffer.from("ABC\r\n");
  const cases = {
    "a size that is not the contents'": sequence("COURIER.APP", bytes, 4),
    "no size": `File=name=${b64(Buffer.from("COURIER.APP"))};inline=0:${b64(bytes)}`,
    "contents cut short": sequence("COURIER.APP", Buffer.from("ABCDEFGHIJ")).slice(0, -4),
    "contents not base64": `File=name=${b64(Buffer.from("COURIER.APP"))};size=3;inline=0:@@@@`,
    "a name not base64": `File=name=!!;size=5;inline=0:${b64(bytes)}`,
    "a name with a path": sequence("../COURIER.APP", bytes),
    "a name with a folder": sequence("spool/COURIER.APP", bytes),
    "an empty name": sequence("", bytes),
    "the folder above": sequence("..", bytes),
    "a hidden name": sequence(".APP", bytes),
    "a name like an option": sequence("-APP", bytes),
    "a name that is not UTF-8":
      `File=name=${b64(Buffer.from([0xff, 0x41]))};size=5;inline=0:${b64(bytes)}`,
    "no contents": `File=name=${b64(Buffer.from("COURIER.APP"))};size=5;inline=0`,
    "not a file": `SetMark`,
  };
  for (const [what, data] of Object.entries(cases)) {
    assert.equal(parseFileTransfer(data), null, what);
  }
});
