#!/usr/bin/env bash
# Fuzzes one part with libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time, against its independent
# judge:
#   tools/fuzz.sh telnet [SECONDS]           the telnet parser, a reference model
#                                            of RFC 854/1143 and two parsers talking
#   tools/fuzz.sh output_boundary [SECONDS]  the output-boundary scanner, a model of
#                                            a terminal's parser
#   tools/fuzz.sh render [SECONDS]           the renderer, libvterm
# SECONDS defaults to 30. The targets' checks are in tests/fuzz/. A failure
# leaves its input in build/fuzz/TARGET/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages clang pkg-config libvterm-dev
target=${1:?usage: tools/fuzz.sh telnet|output_boundary|render [SECONDS]}
seconds=${2:-30}
out=build/fuzz/$target
rm -rf "$out"
mkdir -p "$out/corpus"
libraries=()
case $target in
  telnet)
    sources=(host/telnet.cpp tests/fuzz/telnet_model.cpp tests/fuzz/telnet_fuzz.cpp)
    # A subnegotiation of 64 KB, run once; then fuzzing from a whole opening
    # exchange.
    { printf '\377\372\030\000'; head -c 65536 /dev/zero | tr '\0' 'A'; printf '\377\360ok'; } \
      > "$out/once"
    printf '\377\373\030\377\372\030\000ANSI-BBS\377\360\377\372\037\000\120\000\031\377\360a\r\000b\r\n' \
      > "$out/corpus/opening"
    ;;
  output_boundary)
    sources=(host/output_boundary.cpp tests/fuzz/vt_parser_model.cpp tests/fuzz/output_boundary_fuzz.cpp)
    printf '\033[0;97;40mx\033]0;t\007\033P1$r\033\\\342\226\204\302\233m' > "$out/corpus/sequences"
    ;;
  render)
    sources=(screen/render.cpp screen/cp437.cpp screen/console.cpp screen/keys.cpp
      screen/platform_headless.cpp tests/vterm_screen.cpp tests/fuzz/render_fuzz.cpp)
    read -r -a libraries <<<"$(pkg-config --cflags --libs vterm)"
    # Long runs of frames from the start: the frames are made of the input.
    for seed in 1 2 3 4 5 6 7 8; do head -c 256 /dev/urandom > "$out/corpus/random$seed"; done
    ;;
  *)
    echo "tools/fuzz.sh: no target $target" >&2
    exit 2
    ;;
esac
clang++ -std=c++20 -O1 -g -I. -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all "${sources[@]}" "${libraries[@]}" -o "$out/fuzz"
cd "$out"
if [ -e once ]; then ./fuzz -timeout=10 once; fi
./fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
  -print_final_stats=1 corpus
