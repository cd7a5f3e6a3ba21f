#!/usr/bin/env bash
# Makes archives with zip, 7z and Python's zipfile for the tests that read and extend them.
#   make_foreign_archives.sh FOLDER
set -euo pipefail
folder=$1
rm -rf "$folder" && mkdir -p "$folder/src/sub"
cd "$folder/src"
printf 'alpha settings\n%.0s' {1..200} > alpha.ini
printf 'beta\n' > sub/beta.xml
: > empty.dat
(cd "$folder/src" && zip -q -r "$folder/by-zip.zip" alpha.ini sub/beta.xml empty.dat)
(cd "$folder/src" && 7z a -tzip -bd "$folder/by-7z.zip" alpha.ini sub/beta.xml empty.dat >/dev/null)
(cd "$folder/src" && python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("alpha.ini", "sub/beta.xml", "empty.dat"):
        z.write(name)
    z.comment = b"made by python"
' "$folder/by-python.zip")
rm -rf "$folder/src"
