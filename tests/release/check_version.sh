#!/usr/bin/env bash
# The program names the version of the file VERSION and the commit the sources are at now,
# wherever it says what it is: the version resource (numbers, version strings, the source
# revision), the manifest, and with a Wine runner the last line of the usage text (/?).
#   check_version.sh PROGRAM SOURCE_ROOT WINDRES [WINE_RUN]
set -uo pipefail
program=$1 root=$2 windres=$3 wine_run=${4:-}
version=$(head -n 1 "$root/VERSION")
# As the build asks it (cmake/QvVersionHeader.cmake); a program built before the sources
# changed names another commit and fails here.
commit=$(git --no-optional-locks -C "$root" describe --always --dirty --abbrev=12 2>/dev/null) || commit=unknown
text="$version (commit $commit)"
numbers="${version//./, }, 0"
failed=0

resources=$("$windres" -i "$program" -O rc 2>&1) || { echo "FAILED  $windres cannot read $program: $resources"; exit 1; }
expected_resource_lines=(
  "FILEVERSION $numbers"
  "PRODUCTVERSION $numbers"
  "VALUE \"FileVersion\", \"$version\""
  "VALUE \"ProductVersion\", \"$text\""
  "VALUE \"SourceRevision\", \"$commit\""
)
for line in "${expected_resource_lines[@]}"; do
  if grep -qxF -- "$line" <<<"$(sed 's/^ *//' <<<"$resources")"; then
    echo "ok      resource: $line"
  else
    echo "FAILED  resource: no line $line"; failed=1
  fi
done
manifest_identity="name=\"\"Quarven.MoveQUARVENFiles\"\" version=\"\"$version.0\"\""
if grep -qF -- "$manifest_identity" <<<"$resources"; then
  echo "ok      manifest: version $version.0"
else
  echo "FAILED  manifest: no $manifest_identity"; failed=1
fi

if [ -n "$wine_run" ]; then
  usage=$("$wine_run" "$program" '/?' 2>&1 | tr -d '\r')
  last=$(tail -n 1 <<<"$usage")
  if [ "$last" == "MoveQUARVENFiles $text" ]; then
    echo "ok      usage: $last"
  else
    echo "FAILED  usage ends with [$last], expected [MoveQUARVENFiles $text]"; failed=1
  fi
fi
[ "$failed" -eq 0 ] || { echo "$program:"; grep -E 'VERSION|VALUE' <<<"$resources"; }
exit "$failed"
