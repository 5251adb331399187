#!/usr/bin/env bash
# test.sh tests what the checkout holds, whatever was built before it:
#  - each mode sets every option the project declares;
#  - in a folder that a build without tests and without the web page
#    configured first (as a sysop's build might), its options win;
#  - application files written by a try-out in the checkout are not tracked.
# Usage: build_options_test.sh SOURCE
set -euo pipefail
source=$1
. "$source/tools/build_options.sh"
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

declared=$(cat "$source/CMakeLists.txt" "$source"/*/*.cmake | grep -o '^option(ZYM_[A-Z_]*' |
  sed 's/^option(//' | sort -u)
[ -n "$declared" ] || fail "no options found in $source"
for mode in "" sanitize release; do
  test_build "$mode"
  for name in $declared CMAKE_BUILD_TYPE; do
    # Matched in the shell: under pipefail, grep -q leaving a pipe early can
    # fail the pipe when the writer is cut off.
    [[ " ${options[*]} " == *" -D$name="* ]] ||
      fail "test.sh ${mode:-(default)} leaves $name to the folder's cache"
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
test_build ""
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DZYM_TESTS=OFF -DZYM_WEB=OFF \
  -DZYM_WERROR=OFF -DZYM_SANITIZE=ON >/dev/null
cmake -S "$source" -B "$work/build" "${options[@]}" >/dev/null
for option in "${options[@]}"; do
  setting=${option#-D}
  name=${setting%%=*}
  value=${setting#*=}
  grep -Eq "^$name:[A-Z]+=$value\$" "$work/build/CMakeCache.txt" ||
    fail "after test.sh's options the cache has $(grep "^$name:" "$work/build/CMakeCache.txt"), not $value"
done

if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  for name in DISTRO.APP COURIER.APP ARTIST.APP; do
    git -C "$source" check-ignore -q "$name" || fail "git does not ignore $name in the checkout"
  done
fi
echo "passed"
