#!/usr/bin/env bash
# Builds the fuzz target of the ZIP reader (the end-record search and the central-directory
# reading) with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in its own
# build folder and runs it for the given number of seconds (default 600).
#   scripts/fuzz-zip.sh [seconds] [extra libFuzzer options]
# The corpus grows in build/fuzz-zip/corpus; crashes land in build/fuzz-zip/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
out=${QV_BUILD_ROOT:-$root/build}/fuzz-zip
mkdir -p "$out/corpus" "$out/seeds"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root/src/archive" -I"$root/src/platform")
sources=("$root"/src/archive/{ZipDirectory,ZipRecords,ArchiveItems,ArchiveErrors,StoredNames}.cpp
         "$root"/src/platform/{Exceptions,Format,Streams,CodePagesNative,CodePageText,Paths,TextCompareNative}.cpp
         "$root/fuzz/zip_directory_fuzz.cpp")
clang++ "${flags[@]}" "${sources[@]}" -o "$out/zip_directory_fuzz"

# Seeds: small archives of zip and Python, one with an archive comment.
if [ ! -f "$out/seeds/by-zip.zip" ]; then
  tmp=$(mktemp -d)
  printf 'settings %.0s' {1..50} > "$tmp/a.ini"
  printf '<x/>' > "$tmp/b.xml"
  (cd "$tmp" && zip -q "$out/seeds/by-zip.zip" a.ini b.xml && zip -q -z "$out/seeds/commented.zip" a.ini <<<"a comment")
  python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], "w"); z.writestr("s/c.ini", "x"); z.close()' \
    "$out/seeds/by-python.zip"
  rm -rf "$tmp"
fi

cd "$out"
exec ./zip_directory_fuzz corpus seeds -max_total_time="$seconds" -max_len=70000 -timeout=30 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@"
