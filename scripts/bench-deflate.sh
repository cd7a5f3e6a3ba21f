#!/usr/bin/env bash
# Runs the Deflate benchmark: builds the corpus from files on this machine when it is
# missing (bench/corpus, never committed), builds the native build, and prints the table of
# sizes, ratios and median speeds of our presets beside zlib and libdeflate.
#   scripts/bench-deflate.sh [runs]      (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QV_BUILD_ROOT:-$root/build}
[ -f "$root/bench/corpus/text" ] || "$root/bench/make-corpus.sh"
QV_BUILD_ROOT="$build_root" "$root/scripts/build.sh" native >/dev/null
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
"$build_root/native/bin/deflate_bench" "$root/bench/corpus" "${1:-7}"
