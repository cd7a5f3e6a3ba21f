#!/usr/bin/env bash
# Builds the fuzz target of the archive check (any bytes deflated by our compressor into an
# archive must pass the check, and fail it one byte short) with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) in its own build folder and runs it for the
# given number of seconds (default 600).
#   scripts/fuzz-check.sh [seconds] [extra libFuzzer options]
# The corpus grows in build/fuzz-check/corpus; crashes land in build/fuzz-check/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
out=${QV_BUILD_ROOT:-$root/build}/fuzz-check
mkdir -p "$out/corpus" "$out/seeds"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root/src/archive" -I"$root/src/deflate" -I"$root/src/platform")
sources=("$root"/src/deflate/*.cpp "$root"/src/archive/{ZipCheck,ZipDirectory,ZipRecords,ArchiveItems,ArchiveErrors,StoredNames}.cpp
         "$root"/src/platform/{Exceptions,Format,Streams,CodePagesNative,CodePageText,Paths,TextCompareNative}.cpp
         "$root/fuzz/zip_check_fuzz.cpp")
clang++ "${flags[@]}" "${sources[@]}" -lz -o "$out/zip_check_fuzz"

# Seeds: one byte repeated past a 64 KB multiple (the kind zlib inflates in long bursts),
# text and noise, each behind the two option bytes.
if [ ! -f "$out/seeds/zeros" ]; then
  { printf '\x03\xff'; head -c 257 /dev/zero; } > "$out/seeds/zeros"
  { printf '\x00\x00'; head -c 65537 /dev/zero | tr '\0' '\377'; } > "$out/seeds/stored-ff"
  { printf '\x05\x08'; find /usr/share/man/man1 -name '*.gz' | LC_ALL=C sort | head -n 20 | xargs zcat 2>/dev/null | head -c 30000; } > "$out/seeds/text" || true
  { printf '\x01\x02'; head -c 30000 /dev/urandom; } > "$out/seeds/noise"
fi

cd "$out"
exec ./zip_check_fuzz corpus seeds -max_total_time="$seconds" -max_len=70000 -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 "$@"
