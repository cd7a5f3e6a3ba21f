#!/usr/bin/env bash
# Builds the Deflate fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in its own build folder and runs it for the given number of seconds (default 600).
#   scripts/fuzz-deflate.sh [seconds] [extra libFuzzer options]
# The corpus grows in build/fuzz-deflate/corpus; crashes land in build/fuzz-deflate/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
out=${QV_BUILD_ROOT:-$root/build}/fuzz-deflate
mkdir -p "$out/corpus"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root/src/deflate" -I"$root/src/platform")
sources=("$root"/src/deflate/*.cpp "$root/src/platform/Exceptions.cpp" "$root/src/platform/Format.cpp"
         "$root/src/platform/Streams.cpp" "$root/fuzz/deflate_fuzz.cpp")
clang++ "${flags[@]}" "${sources[@]}" -lz -o "$out/deflate_fuzz"

# Seeds: a few larger inputs (text, an executable, noise), each behind 8 option bytes, so
# that the search starts beyond the window and slide sizes.
mkdir -p "$out/seeds"
if [ ! -f "$out/seeds/text" ]; then
  { printf '\x01\x00\x10\x20\x10\x0f\x00\x00'; find /usr/share/man/man1 -name '*.gz' | LC_ALL=C sort | head -n 40 | xargs zcat 2>/dev/null | head -c 60000; } > "$out/seeds/text" || true
  { printf '\x04\x00\x00\x00\x00\x00\x03\x01'; head -c 60000 /bin/sh; } > "$out/seeds/binary"
  { printf '\x12\x00\x05\x40\x06\x00\x01\x00'; head -c 60000 /dev/urandom; } > "$out/seeds/noise"
fi

cd "$out"
exec ./deflate_fuzz corpus seeds -max_total_time="$seconds" -max_len=70000 -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 "$@"
