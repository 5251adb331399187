#!/bin/sh
# The picture tool's own faults: a file it cannot read ends it with a message
# and exit code 1 (never an abort), and a late moment of a run costs no more
# memory than an early one, and shows the screen of that moment.
# Usage: zym_screen_test.sh ZYM_SCREEN
set -u
tool=$1
work=$(mktemp -d /tmp/zym-screen-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# IMAGE, then the message expected on standard error.
unreadable() {
  "$tool" -o "$work/out.bin" "$1" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "$1: exit code $code, not 1"
  grep -qF "zym_screen: $1: $2" "$work/err" || fail "$1: message $(cat "$work/err")"
}
mkdir "$work/dir"
echo text >"$work/file"
unreadable "$work/dir" "cannot be read (Is a directory)"
unreadable "$work/file/x.pic" "neither a built-in picture nor a readable file (Not a directory)"
unreadable /dev/zero "too large for a picture"

# The help box's prompt sweeps in cycles of 510 ms: 2,000,730 ms on (3,923
# cycles) it shows what it showed at 1,010 ms, in the same memory.
peak() {
  /usr/bin/time -f %M -o "$work/peak" "$tool" -o "$work/$1.bin" --run '\eOP' --at "$1" ||
    fail "--at $1 ended with $?"
  cat "$work/peak"
}
early=$(peak 1010)
late=$(peak 2001740)
[ "$late" -le $((early + 8192)) ] || fail "--at 2001740 took $late KB, --at 1010 $early KB"
cmp -s "$work/1010.bin" "$work/2001740.bin" || fail "the screens at 1010 and 2001740 ms differ"
exit $failed
