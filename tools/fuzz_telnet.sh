#!/usr/bin/env bash
# Fuzzes zymapp-telnet's telnet parser with libFuzzer (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) for a bounded time.
#   tools/fuzz_telnet.sh [SECONDS]      default 30
# The target's checks are in tests/fuzz/telnet_fuzz.cpp. A crash leaves its
# input in build/fuzz/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages clang
seconds=${1:-30}
out=build/fuzz
rm -rf "$out/corpus"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -I. -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all host/telnet.cpp tests/fuzz/telnet_fuzz.cpp -o "$out/telnet_fuzz"
# A subnegotiation of 64 KB, run once; then fuzzing from a whole opening
# exchange, in inputs of up to 4 KB.
{ printf '\377\372\030\000'; head -c 65536 /dev/zero | tr '\0' 'A'; printf '\377\360ok'; } \
  > "$out/long-subnegotiation"
printf '\377\373\030\377\372\030\000ANSI-BBS\377\360\377\372\037\000\120\000\031\377\360a\r\000b\r\n' \
  > "$out/corpus/opening"
cd "$out"
./telnet_fuzz -timeout=10 long-subnegotiation
./telnet_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
  -print_final_stats=1 corpus
