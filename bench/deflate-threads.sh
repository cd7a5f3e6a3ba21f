#!/usr/bin/env bash
# Times qvdeflate with one search thread against two on the given files, the two in turn,
# and prints per file the median wall time of each, the ratio two/one, and the peak memory
# (maximum resident size) of each. Pin it to two cores to see a two-core machine:
#   taskset -c 0,1 bench/deflate-threads.sh <qvdeflate> <preset letter> <runs> FILE...
set -euo pipefail
tool=$1
preset=$2
runs=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for file in "$@"; do
  : > "$work/1"
  : > "$work/2"
  for _ in $(seq "$runs"); do
    for threads in 1 2; do
      /usr/bin/time -o "$work/t" -f "%e %M" "$tool" "-$preset" "-t$threads" < "$file" > /dev/null 2> /dev/null
      cat "$work/t" >> "$work/$threads"
    done
  done
  one=$(cut -d' ' -f1 "$work/1" | median)
  two=$(cut -d' ' -f1 "$work/2" | median)
  echo "$(basename "$file") -$preset: one thread ${one} s, $(cut -d' ' -f2 "$work/1" | median) KB;" \
       "two ${two} s, $(cut -d' ' -f2 "$work/2" | median) KB; two/one $(awk "BEGIN {printf \"%.2f\", $two / $one}")"
done
