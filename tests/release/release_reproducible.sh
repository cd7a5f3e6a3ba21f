#!/usr/bin/env bash
# scripts/release.sh run twice, from two build roots into two folders, writes the same
# bytes; and what it writes is what a user and an IT department get: zips holding the
# program and README.txt dated from the commit, programs without debug sections, time stamp
# or build path, whose debug information gdb finds in the .debug file beside them, the win64
# program at most 1.5 MB, their version information (check_version.sh), and SHA256SUMS that
# sha256sum -c accepts. Leaves the first build root and its output for the signing test.
#   release_reproducible.sh SOURCE_ROOT WORK WINE_RUN
set -uo pipefail
root=$1 work=$2 wine_run=$3
here=$(cd "$(dirname "$0")" && pwd)
version=$(head -n 1 "$root/VERSION")
max_win64_program=1500000
failed=0
fail() { echo "FAILED  $*"; failed=1; }

rm -rf "$work"
mkdir -p "$work"
# The second build root lies deeper, so that no path of the first one fits the second.
roots=("$work/a" "$work/second/build-root-b")
for r in "${roots[@]}"; do
  mkdir -p "$r"
  started=$(date +%s)
  QV_BUILD_ROOT="$r" "$root/scripts/release.sh" "$r/dist" >"$r/release.out" 2>"$r/release.err" ||
    { cat "$r/release.err" "$r/release.out"; echo "FAILED  scripts/release.sh with the build root $r"; exit 1; }
  echo "release from $r: $(( $(date +%s) - started )) s"
done
cat "${roots[0]}/release.out"
a=${roots[0]}/dist b=${roots[1]}/dist

# The same files, byte for byte.
names=(MoveQUARVENFiles-"$version"-win64.zip MoveQUARVENFiles-"$version"-win64.debug
       MoveQUARVENFiles-"$version"-win32.zip MoveQUARVENFiles-"$version"-win32.debug SHA256SUMS)
[ "$(ls "$a")" == "$(printf '%s\n' "${names[@]}" | LC_ALL=C sort)" ] || fail "$a holds [$(ls "$a" | xargs)]"
[ "$(ls "$a")" == "$(ls "$b")" ] || fail "the two folders hold different files: [$(ls "$a" | xargs)] [$(ls "$b" | xargs)]"
for f in "${names[@]}"; do
  if cmp -s "$a/$f" "$b/$f"; then echo "ok      same bytes: $f"; else fail "$f differs ($(cmp "$a/$f" "$b/$f" 2>&1))"; fi
done
(cd "$a" && sha256sum --quiet -c SHA256SUMS) && echo "ok      sha256sum -c SHA256SUMS" || fail "sha256sum -c SHA256SUMS"
[ "$(cut -d' ' -f3 "$a/SHA256SUMS" | xargs)" == "$(printf '%s\n' "${names[@]:0:4}" | xargs)" ] ||
  fail "SHA256SUMS lists [$(cut -d' ' -f3 "$a/SHA256SUMS" | xargs)]"
grep -q "the programs are unsigned" "${roots[0]}/release.out" || fail "the output does not say that the programs are unsigned"

# Each zip: the program, its console twin and README.txt (the user's page with CRLF line
# ends), in that order,
# dated from the commit; the program as described above.
epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
for kind in win64 win32; do
  case "$kind" in
    win64) triple=x86_64-w64-mingw32 ;;
    win32) triple=i686-w64-mingw32 ;;
  esac
  name=MoveQUARVENFiles-$version-$kind
  zip=$a/$name.zip
  unzip -tqq "$zip" >/dev/null || fail "unzip -t $name.zip"
  listing=$(python3 - "$zip" "$epoch" "$root/docs/USER-README.md" <<'PYTHON'
import sys, time, zipfile
zip_path, epoch, readme = sys.argv[1], int(sys.argv[2]), sys.argv[3]
expected_time = time.gmtime(max(epoch, 315532800))[:6]
expected_time = expected_time[:5] + (expected_time[5] // 2 * 2,)  # ZIP keeps even seconds
with zipfile.ZipFile(zip_path) as z:
    print(" ".join(i.filename for i in z.infolist()))
    for i in z.infolist():
        if i.date_time != expected_time:
            print(f"{i.filename} is dated {i.date_time}, the commit {expected_time}")
        if (i.create_system, i.external_attr, i.extra) != (0, 0x20, b""):
            print(f"{i.filename}: attributes {i.create_system}/{i.external_attr:#x}/{i.extra!r}, not a plain MS-DOS file")
    text = open(readme, "rb").read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    if z.read("README.txt") != text:
        print("README.txt is not docs/USER-README.md with CRLF line ends")
PYTHON
  )
  [ "$listing" == "MoveQUARVENFiles.exe MoveQUARVENFiles.com README.txt" ] && echo "ok      $name.zip: $listing, dated from the commit" ||
    fail "$name.zip: $listing"

  unpacked=$work/unpacked-$kind
  mkdir -p "$unpacked"
  unzip -qo "$zip" MoveQUARVENFiles.exe MoveQUARVENFiles.com -d "$unpacked"
  program=$unpacked/MoveQUARVENFiles.exe
  twin=$unpacked/MoveQUARVENFiles.com
  # The twin is a console program (subsystem 3), stripped like the program.
  subsystem=$("$triple-objdump" -p "$twin" | sed -n 's/^Subsystem[[:space:]]*//p' | head -n 1)
  [[ "$subsystem" == 00000003* ]] && echo "ok      $kind console twin: subsystem $subsystem" ||
    fail "$kind console twin: subsystem $subsystem"
  "$triple-objdump" -h "$twin" | grep '\.debug_' >/dev/null && fail "$kind console twin has debug sections"
  cp "$a/$name.debug" "$unpacked/"

  sections=$("$triple-objdump" -h "$program" | awk '$1 ~ /^[0-9]+$/ {print $2}' | xargs)
  grep -q '\.debug_' <<<"$sections" && fail "$kind program has debug sections: $sections"
  "$triple-objdump" -h "$a/$name.debug" | grep '\.debug_info' >/dev/null || fail "$name.debug holds no .debug_info"
  size=$(stat -c %s "$program")
  echo "        $kind program: $size bytes; sections: $sections"
  [ "$kind" != win64 ] || [ "$size" -le "$max_win64_program" ] || fail "the win64 program is $size bytes, more than $max_win64_program"

  # A debugger finds the debug information through the program's debug link (the .debug
  # file beside it, its CRC checked), with file names relative to the source folder.
  debugger=$(cd "$unpacked" && gdb -batch -ex "info line ParseCommandLine" MoveQUARVENFiles.exe 2>&1)
  where=$(grep -m 1 '^Line ' <<<"$debugger")
  [[ "$where" == "Line "*' of "./src/app/CommandLine.cpp" '* ]] && echo "ok      $kind in gdb: ${where%% starts*}" ||
    fail "$kind in gdb: $debugger"

  stamp=$("$triple-objdump" -p "$program" | sed -n 's/^Time\/Date[[:space:]]*//p' | head -n 1)
  [ "$stamp" == "Thu Jan  1 00:00:00 1970" ] && echo "ok      $kind PE header time stamp: 0" || fail "$kind PE header time stamp: $stamp"

  # No folder of this machine: neither the sources nor either build root. (grep reads all of
  # its input: with -q, strings could be cut off and the pipe would fail either way.)
  for path in "$root" "${roots[@]}"; do
    for f in "$program" "$twin" "$a/$name.debug"; do
      if strings -a "$f" | grep -F "$path" >/dev/null; then fail "$(basename "$f") names $path"; fi
    done
  done

  if [ "$kind" == win64 ]; then
    "$here/check_version.sh" "$program" "$root" "$triple-windres" "$wine_run" || failed=1
  else
    "$here/check_version.sh" "$program" "$root" "$triple-windres" || failed=1
  fi
done
exit "$failed"
