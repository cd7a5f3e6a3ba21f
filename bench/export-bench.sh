#!/usr/bin/env bash
# Benchmark of the whole unattended export on installations laid out from real files
# (bench/make-installation.sh FOLDER real KIND): one per kind (small, man, exe, random,
# png), all kinds in one, and the generated installation of scale 1 as a further row.
# Three tools archive the same files (the names the exporter's /list gives), runs
# interleaved:
#   exporter  MoveQUARVENFiles.exe /silent under Wine, Wine's start-up included, without
#             its debug sections, as the release has it
#   zlibzip   the peer (bench/zlibzip.cpp): zlib's deflate at level 6 under Wine, reading
#             the files through the Windows API as the exporter does, on one thread
#   zip -6    Info-ZIP natively
# The exporter and zlibzip pay the same costs of Wine, so exporter/zlibzip is our own work
# and zlibzip/zip what Wine adds. Prints per installation and tool the median wall time of
# RUNS runs, the peak resident memory (the largest of its runs), the archive size, the time
# ratios to zlibzip and to zip -6, and for the exporter the median duration of the check of
# its new archive (read back and inflated before it replaces the target) as its log gives
# it, and that median over the exporter's median time. Every archive is checked with
# unzip -t.
#   bench/export-bench.sh [RUNS]        (needs the win64 build: scripts/build.sh win64)
# QV_BENCH_BEFORE=PROGRAM adds a fourth tool, "before": an earlier MoveQUARVENFiles.exe run
# as the exporter is, interleaved with the others, so that a change is timed against the
# program before it in the same run.
# With QV_BENCH_BUSY_CORE=1 a busy loop keeps one core occupied during the runs of every
# tool: on a virtual machine whose idle cores wake slowly, each of Wine's round trips to
# its server (three per file read) then costs less, which shows how much of the exporter's
# time is that waiting rather than its own work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
win64=${QV_BUILD_ROOT:-$root/build}/win64
exe=$win64/bin/MoveQUARVENFiles.exe
peer=$win64/bin/zlibzip.exe
[ -f "$exe" ] && [ -f "$peer" ] || { echo "build first: scripts/build.sh win64" >&2; exit 2; }
work=$(mktemp -d /tmp/qv-export-bench.XXXXXX)
busy=
trap 'rm -rf "$work"; wine_session_stop; [ -z "$busy" ] || kill "$busy"' EXIT
. "$root/scripts/wine-session.sh"
wine_session_start

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
winpath() { echo "Z:${1//\//\\}"; }

# The exporter runs from a copy beside a logger.props, so that each export logs (at info) the
# row "Archive written and checked: ..., in N ms (the check M ms); ..." to the user's log.
before=${QV_BENCH_BEFORE:-}
[ -z "$before" ] || [ -f "$before" ] || { echo "QV_BENCH_BEFORE: no program $before" >&2; exit 2; }
tools=(qv peer zip)
for program in program ${before:+before}; do
  mkdir -p "$work/$program"
  printf 'qvlog.rootLogger=info, F\r\nqvlog.appender.F=TQUARVENLogFileLogger\r\n' > "$work/$program/logger.props"
done
cp "$exe" "$work/program/MoveQUARVENFiles.exe"
[ -z "$before" ] || { cp "$before" "$work/before/MoveQUARVENFiles.exe"; tools+=(before); }
# Both programs run as the release has them, without debug sections (scripts/release.sh
# strips the same code): under Wine the everyday build's 33 MB of debug sections cost each
# run some 25 ms and 30 MB of memory that no user pays (a one-file export: 0.106 s against
# 0.080 s, peak 47 MB against 17 MB, on the machine of 2026-12-18).
for program in program ${before:+before}; do
  x86_64-w64-mingw32-strip --strip-all "$work/$program/MoveQUARVENFiles.exe"
done
local_appdata=$(HOME="$wine_home" wine cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r\n')
log="$(HOME="$wine_home" winepath -u "$local_appdata" 2>/dev/null)/QUARVEN/QUARVEN MoveQUARVENFiles Log File.html"

# timed FILE COMMAND...: appends "seconds peakKB" of one run to FILE
timed() {
  local file=$1; shift
  local start=$EPOCHREALTIME
  /usr/bin/time -o "$work/time.txt" -f '%M' "$@" >/dev/null 2>"$work/stderr" ||
    { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  local end=$EPOCHREALTIME
  echo "$(echo "$end - $start" | bc -l) $(tail -n 1 "$work/time.txt")" >> "$file"
}

unzip_check() { unzip -tqq "$1" >/dev/null || { echo "$1 fails unzip -t" >&2; exit 1; }; }

# One export by the program in $work/PROGRAM (program or before) into $work/TOOL.QvZip,
# timed into $work/TOOL.times; appends the check's duration that the run logged to
# $work/TOOL.check.
export_once() {
  local install=$1 program=$2 tool=$3 logged=0
  [ -f "$log" ] && logged=$(stat -c %s "$log")
  timed "$work/$tool.times" env HOME="$wine_home" wine "$work/$program/MoveQUARVENFiles.exe" \
    "/installdir=$(winpath "$install")" /silent "/archive=$(winpath "$work/$tool.QvZip")"
  [ -f "$log" ] || { echo "the exporter wrote no log at $log" >&2; exit 1; }
  # A log above 10 MB starts afresh at the next run: then the whole file is this run's.
  [ "$(stat -c %s "$log")" -ge "$logged" ] || logged=0
  local check
  check=$(tail -c +$((logged + 1)) "$log" | grep -o 'Archive written and checked: .*(the check [0-9]* ms)' |
          tail -n 1 | sed 's/.*(the check \([0-9]*\) ms)/\1/') || true
  [ -n "$check" ] || { echo "no 'Archive written and checked' row in $log for this run" >&2; exit 1; }
  echo "$check" >> "$work/$tool.check"
}

# One run of TOOL (qv, before, peer or zip) on the installation.
run_tool() {
  local install=$1 tool=$2
  case $tool in
    qv) export_once "$install" program qv ;;
    before) export_once "$install" before before ;;
    peer) timed "$work/peer.times" env HOME="$wine_home" wine "$peer" "$(winpath "$install")" "$(winpath "$work/list")" \
            "$(winpath "$work/peer.zip")" ;;
    zip) (cd "$install" && timed "$work/zip.times" zip -q -6 "$work/zip.zip" -@ < "$work/names") ;;
  esac
}

format='%-10s %-9s %6s %10s %8s %8s %10s %9s %8s %8s %8s %12s\n'
printf "$format" installation tool files bytes "time s" "peak KB" "size bytes" time/peer time/zip size/zip \
  "check ms" check/export
for name in small man exe random png all generated; do
  install=$work/$name
  if [ "$name" = generated ]; then
    "$root/bench/make-installation.sh" "$install" 1 >/dev/null
  else
    "$root/bench/make-installation.sh" "$install" real "$name" >/dev/null
  fi
  HOME="$wine_home" wine "$exe" "/installdir=$(winpath "$install")" /list 2>/dev/null | tr -d '\r' > "$work/list" ||
    { echo "the exporter's /list of $install failed" >&2; exit 1; }
  cut -f1 "$work/list" > "$work/names"
  files=$(wc -l < "$work/names")
  bytes=$(awk -F'\t' '{ s += $2 } END { print s }' "$work/list")
  rm -f "$work"/*.times "$work"/*.check
  if [ "${QV_BENCH_BUSY_CORE:-0}" = 1 ]; then
    (while :; do :; done) &
    busy=$!
  fi
  for run in $(seq "$runs"); do
    rm -f "$work"/*.QvZip "$work/peer.zip" "$work/zip.zip"
    # Each run starts with another tool: the first one after a pause runs on a cooler
    # machine (caches, the processor's clock), which must not favour one tool.
    count=${#tools[@]}
    for i in $(seq 0 $((count - 1))); do
      run_tool "$install" "${tools[$(((i + run - 1) % count))]}"
    done
    for archive in "$work"/*.QvZip "$work/peer.zip" "$work/zip.zip"; do unzip_check "$archive"; done
  done
  if [ -n "$busy" ]; then kill "$busy"; busy=; fi
  declare -A secs peak size
  for tool in "${tools[@]}"; do
    secs[$tool]=$(cut -d' ' -f1 "$work/$tool.times" | median)
    peak[$tool]=$(cut -d' ' -f2 "$work/$tool.times" | sort -n | tail -n 1)
  done
  size[qv]=$(stat -c %s "$work/qv.QvZip")
  size[peer]=$(stat -c %s "$work/peer.zip")
  size[zip]=$(stat -c %s "$work/zip.zip")
  [ -z "$before" ] || size[before]=$(stat -c %s "$work/before.QvZip")
  label=$name
  for tool in "${tools[@]}"; do
    case $tool in qv) tool_name=exporter ;; peer) tool_name=zlibzip ;; zip) tool_name="zip -6" ;; before) tool_name=before ;; esac
    check_ms=- check_share=-
    if [ -f "$work/$tool.check" ]; then
      check_ms=$(median < "$work/$tool.check")
      check_share=$(printf '%.3f' "$(echo "$check_ms / (${secs[$tool]} * 1000)" | bc -l)")
    fi
    printf "$format" "$label" "$tool_name" "$files" "$bytes" "$(printf '%.3f' "${secs[$tool]}")" "${peak[$tool]}" \
      "${size[$tool]}" "$(printf '%.2f' "$(echo "${secs[$tool]} / ${secs[peer]}" | bc -l)")" \
      "$(printf '%.2f' "$(echo "${secs[$tool]} / ${secs[zip]}" | bc -l)")" \
      "$(printf '%.3f' "$(echo "${size[$tool]} / ${size[zip]}" | bc -l)")" "$check_ms" "$check_share"
    label=
  done
  rm -rf "$install"
done
