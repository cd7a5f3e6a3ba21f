#!/usr/bin/env bash
# Benchmark of a whole archive save: the exporter's archive component (qvzip.exe under Wine,
# Wine start-up included) next to `zip -r -6` and `7z a -tzip -mx=5` on the same folder, in
# one run. Prints, per corpus size, the median time of RUNS runs, the archive size and the
# peak resident memory of each, and the ratios to zip.
#   bench/save-bench.sh [RUNS]        (needs bench/corpus from bench/make-corpus.sh and the
#                                      win64 build; checks every archive with unzip -t)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
win64=${QV_BUILD_ROOT:-$root/build}/win64
corpus=$root/bench/corpus
[ -d "$corpus" ] || "$root/bench/make-corpus.sh" >/dev/null
work=$(mktemp -d /tmp/qv-save-bench.XXXXXX)
trap 'rm -rf "$work"; wine_session_stop' EXIT
. "$root/scripts/wine-session.sh"
wine_session_start

# Two sizes of the same kind of folder: the corpus, and the corpus twice over.
mkdir -p "$work/one" "$work/two/a" "$work/two/b"
cp -r "$corpus"/. "$work/one/"
cp -r "$corpus"/. "$work/two/a/"
cp -r "$corpus"/. "$work/two/b/"

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# measure NAME ARCHIVE COMMAND...: median seconds, peak KB of the slowest-memory run, size
measure() {
  local name=$1 archive=$2; shift 2
  local times=() peak=0
  for _ in $(seq "$runs"); do
    rm -f "$archive"
    local out
    /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
    out=$(tail -n 1 "$work/time.txt")
    times+=("${out% *}")
    local kb=${out#* }
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  unzip -tqq "$archive" >/dev/null || { echo "$name: archive fails unzip -t" >&2; exit 1; }
  local t
  t=$(printf '%s\n' "${times[@]}" | median)
  echo "$name $t $peak $(stat -c %s "$archive")"
}

printf '%-8s %-10s %10s %12s %14s %10s %10s\n' corpus tool "time s" "peak KB" "size bytes" "time/zip" "size/zip"
for size in one two; do
  folder=$work/$size
  files=$(find "$folder" -type f | wc -l)
  bytes=$(du -sb "$folder" | cut -f1)
  results=()
  results+=("$(measure qvzip "$work/qv.zip" env HOME="$wine_home" wine "$win64/bin/qvzip.exe" -r "Z:$work/qv.zip" "Z:$folder")")
  results+=("$(cd "$folder" && measure zip-6 "$work/zip.zip" zip -q -r -6 "$work/zip.zip" .)")
  results+=("$(cd "$folder" && measure 7z-mx5 "$work/7z.zip" 7z a -tzip -mx=5 -bd "$work/7z.zip" .)")
  zip_line=${results[1]}
  read -r _ zt _ zs <<<"$zip_line"
  for line in "${results[@]}"; do
    read -r name t peak s <<<"$line"
    printf '%-8s %-10s %10s %12s %14s %10.2f %10.3f\n' "$size" "$name" "$t" "$peak" "$s" \
      "$(echo "$t / $zt" | bc -l)" "$(echo "$s / $zs" | bc -l)"
  done
  echo "         ($files files, $bytes bytes)"
done
