#!/usr/bin/env bash
# Benchmark of the whole unattended export: MoveQUARVENFiles.exe /silent under Wine (Wine
# start-up included) next to `zip -6` on the same files (the names the exporter's /list
# gives), runs interleaved, on an installation of about 50 MB and on one twice as large.
# Prints per installation the median time of RUNS runs, the peak resident memory of each
# tool (the largest of its runs), the archive sizes and the ratios to zip -6. Every archive
# is checked with unzip -t.
#   bench/export-bench.sh [RUNS]        (needs the win64 build)
# With QV_BENCH_BUSY_CORE=1 a busy loop keeps one core occupied during the runs of both
# tools: on a virtual machine whose idle cores wake slowly, each of Wine's round trips to
# its server (three per file read) then costs less, which shows how much of the exporter's
# time is that waiting rather than its own work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
win64=${QV_BUILD_ROOT:-$root/build}/win64
exe=$win64/bin/MoveQUARVENFiles.exe
[ -f "$exe" ] || { echo "build first: scripts/build.sh win64" >&2; exit 2; }
work=$(mktemp -d /tmp/qv-export-bench.XXXXXX)
busy=
trap 'rm -rf "$work"; wine_session_stop; [ -z "$busy" ] || kill "$busy"' EXIT
. "$root/scripts/wine-session.sh"
wine_session_start
if [ "${QV_BENCH_BUSY_CORE:-0}" = 1 ]; then
  (while :; do :; done) &
  busy=$!
fi

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
winpath() { echo "Z:${1//\//\\}"; }

# timed FILE COMMAND...: appends "seconds peakKB" of one run to FILE
timed() {
  local file=$1; shift
  /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>"$work/stderr" ||
    { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  tail -n 1 "$work/time.txt" >> "$file"
}

printf '%-6s %-10s %8s %8s %10s %12s %9s %9s\n' scale tool files "time s" "peak KB" "size bytes" time/zip size/zip
for scale in 1 2; do
  install=$work/Quarven$scale
  "$root/bench/make-installation.sh" "$install" "$scale" >/dev/null
  HOME="$wine_home" wine "$exe" "/installdir=$(winpath "$install")" /list 2>/dev/null | cut -f1 > "$work/names"
  files=$(wc -l < "$work/names")
  rm -f "$work/qv.times" "$work/zip.times"
  for _ in $(seq "$runs"); do
    rm -f "$work/qv.QvZip" "$work/zip.zip"
    timed "$work/qv.times" env HOME="$wine_home" wine "$exe" "/installdir=$(winpath "$install")" /silent \
      "/archive=$(winpath "$work/qv.QvZip")"
    (cd "$install" && timed "$work/zip.times" zip -q -6 "$work/zip.zip" -@ < "$work/names")
  done
  for archive in "$work/qv.QvZip" "$work/zip.zip"; do
    unzip -tqq "$archive" >/dev/null || { echo "$archive fails unzip -t" >&2; exit 1; }
  done
  zip_time=$(cut -d' ' -f1 "$work/zip.times" | median)
  zip_size=$(stat -c %s "$work/zip.zip")
  for tool in qv zip; do
    t=$(cut -d' ' -f1 "$work/$tool.times" | median)
    peak=$(cut -d' ' -f2 "$work/$tool.times" | sort -n | tail -n 1)
    archive=$work/qv.QvZip; [ $tool = zip ] && archive=$work/zip.zip
    size=$(stat -c %s "$archive")
    name=exporter; [ $tool = zip ] && name="zip -6"
    printf '%-6s %-10s %8s %8s %10s %12s %9.2f %9.3f\n' "$scale" "$name" "$files" "$t" "$peak" "$size" \
      "$(echo "$t / $zip_time" | bc -l)" "$(echo "$size / $zip_size" | bc -l)"
  done
  echo "       ($(du -sb "$install" | cut -f1) bytes in the installation)"
done
