#!/usr/bin/env bash
# Checks every archive the Windows tests kept, with tools no one here wrote: unzip, Python's
# zipfile, 7z and bsdtar must all accept it, and it must list exactly the expected names,
# compared as bytes (<label>.names): Python shows a name without the UTF-8 flag in code page
# 437, which gives its bytes back whatever code page wrote it. Where <label>.shown is kept,
# the names Python shows, as UTF-8, must be those too (names marked as UTF-8).
# Sets of parts (in sets/, named as split archives: .z01, .z02, ..., .zip) are checked with
# 7z, the one of these tools that reads split archives.
#   check_archives.sh FOLDER
set -uo pipefail
folder=$1
shopt -s nullglob
archives=("$folder"/*.zip)
[ ${#archives[@]} -gt 0 ] || { echo "no archives kept in $folder" >&2; exit 1; }
failed=0

# report WHAT LISTED EXPECTED: compares the names and prints the verdict on WHAT, given the
# problems found so far.
report() {
  local what=$1 listed=$2 expected=$3
  [ "$listed" == "$expected" ] || problems+=("names: got [$(echo $listed)] expected [$(echo $expected)]")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok      $what"
  else
    echo "FAILED  $what: ${problems[*]}"
    failed=1
  fi
}

for archive in "${archives[@]}"; do
  label=$(basename "$archive" .zip)
  problems=()
  # unzip reports an archive without entries as a warning (exit 1, "zipfile is empty").
  unzip_output=$(unzip -tqq "$archive" 2>&1); unzip_status=$?
  if [ $unzip_status -ne 0 ] && ! { [ $unzip_status -eq 1 ] && [[ "$unzip_output" == *"zipfile is empty"* ]]; }; then
    problems+=("unzip -t")
  fi
  python3 -m zipfile -t "$archive" >/dev/null 2>&1 || problems+=("python zipfile -t")
  7z t "$archive" >/dev/null 2>&1 || problems+=("7z t")
  bsdtar -tf "$archive" >/dev/null 2>&1 || problems+=("bsdtar -tf")
  if [ -f "$folder/$label.shown" ]; then
    shown=$(python3 -c '
import sys, zipfile
sys.stdout.buffer.write("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()).encode("utf-8"))' "$archive" 2>/dev/null)
    [ "$shown" == "$(cat "$folder/$label.shown")" ] || problems+=("names shown: got [$(echo $shown)]")
  fi
  listed=$(python3 -c '
import sys, zipfile
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    sys.stdout.buffer.write(entry.filename.encode("utf-8" if entry.flag_bits & 0x800 else "cp437") + b"\n")' "$archive" 2>/dev/null)
  report "$label" "$listed" "$(cat "$folder/$label.names" 2>/dev/null)"
done
for archive in "$folder"/sets/*.zip; do
  label=$(basename "$archive" .zip)
  problems=()
  7z t "$archive" >/dev/null 2>&1 || problems+=("7z t")
  listed=$(7z l -slt "$archive" 2>/dev/null | sed -n 's/^Path = //p' | tail -n +2)
  report "set $label" "$listed" "$(cat "$folder/sets/$label.names" 2>/dev/null)"
done
exit $failed
