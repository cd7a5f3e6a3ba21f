#!/usr/bin/env bash
# The demo installation exported unattended under Wine: the archive passes unzip, Python's
# zipfile, 7z and bsdtar, holds exactly the expected stored names, and every file that unzip
# extracts is byte for byte the installation's file.
#   demo_export_intact.sh WINE_RUN BIN_DIR SCRIPTS_DIR
set -euo pipefail
wine_run=$1 bin=$2 scripts=$3
work=$(mktemp -d /tmp/qv-intact.XXXXXX)
trap 'rm -rf "$work"' EXIT
demo=$work/Quarven
"$scripts/make-demo.sh" "$demo" >/dev/null
"$wine_run" attrib +h "Z:${demo//\//\\}\\user.zdc" >/dev/null 2>&1
"$wine_run" "$bin/MoveQUARVENFiles.exe" "/installdir=Z:${demo//\//\\}" /silent "/archive=Z:${work//\//\\}\\out.QvZip" \
  >"$work/stdout" 2>"$work/stderr" || { echo "export failed:"; cat "$work/stdout" "$work/stderr"; exit 1; }
archive=$work/out.QvZip

failed=0
unzip -tqq "$archive" >/dev/null || { echo "unzip -t fails"; failed=1; }
python3 -m zipfile -t "$archive" >/dev/null || { echo "python zipfile -t fails"; failed=1; }
7z t "$archive" >/dev/null || { echo "7z t fails"; failed=1; }
bsdtar -tf "$archive" >/dev/null || { echo "bsdtar -tf fails"; failed=1; }

# Every catalogue kind of the demo, '.jdt' only from samples, no hidden file, nothing from
# backup/, no kvd.exe, README.txt or scratch.jdt.
expected=$(LC_ALL=C sort <<'NAMES'
Favourites.KVDSelectionList
KVD.INI
Monthly.rpt
QVSavedProgramSettings.dat
Session.$01
kvdwin.ini
layout.xml
logo.png
notes.odt
plot.xml
samples/example.jdt
samples/sample1.xml
user grade bands.dat
NAMES
)
listed=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$archive" | LC_ALL=C sort)
if [ "$listed" != "$expected" ]; then
  echo "stored names differ from the expected ones:"
  diff <(echo "$expected") <(echo "$listed") || true
  failed=1
fi

mkdir "$work/extracted"
unzip -qq "$archive" -d "$work/extracted"
while IFS= read -r name; do
  cmp -s "$demo/$name" "$work/extracted/$name" || { echo "extracted $name differs from the installation's file"; failed=1; }
done <<<"$expected"
[ $failed -eq 0 ] && echo "ok: $(echo "$expected" | wc -l) files extracted byte-identical"
exit $failed
