#!/usr/bin/env bash
# Makes archives with zip, 7z and Python's zipfile for the tests that read and extend them.
# All but shared-local-header hold alpha.ini, sub/beta.xml and empty.dat:
#   by-zip, by-7z, by-python          plain archives of each tool (Python's with a comment)
#   encrypted                         zip -P: every entry encrypted
#   method-12                         Python's bzip2: alpha.ini compressed with method 12
#   shared-local-header               two directory records "sub/" with one local header
#   local-name-differs                alpha.ini's local header names alpha.inx
#   make_foreign_archives.sh FOLDER
set -euo pipefail
folder=$1
rm -rf "$folder" && mkdir -p "$folder/src/sub"
cd "$folder/src"
printf 'alpha settings\n%.0s' {1..200} > alpha.ini
printf 'beta\n' > sub/beta.xml
: > empty.dat
files=(alpha.ini sub/beta.xml empty.dat)
zip -q -r "$folder/by-zip.zip" "${files[@]}"
7z a -tzip -bd "$folder/by-7z.zip" "${files[@]}" >/dev/null
zip -q -P secret "$folder/encrypted.zip" "${files[@]}"

python3 - "$folder" <<'PYTHON'
import struct, sys, warnings, zipfile
folder = sys.argv[1]
files = ("alpha.ini", "sub/beta.xml", "empty.dat")

with zipfile.ZipFile(f"{folder}/by-python.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in files:
        z.write(name)
    z.comment = b"made by python"

with zipfile.ZipFile(f"{folder}/method-12.zip", "w") as z:
    for name in files:
        z.write(name, compress_type=zipfile.ZIP_BZIP2 if name == "alpha.ini" else zipfile.ZIP_STORED)

warnings.filterwarnings("ignore", "Duplicate name")  # the second "sub/" is wanted here
with zipfile.ZipFile(f"{folder}/shared-local-header.zip", "w") as z:
    z.writestr("sub/", b"")
    z.writestr("sub/", b"")
data = bytearray(open(f"{folder}/shared-local-header.zip", "rb").read())
second = data.find(b"PK\x01\x02", data.find(b"PK\x01\x02") + 4)  # the second directory record
data[second + 42:second + 46] = struct.pack("<I", 0)
open(f"{folder}/shared-local-header.zip", "wb").write(data)

data = bytearray(open(f"{folder}/by-zip.zip", "rb").read())
assert data[30:39] == b"alpha.ini"
data[30:39] = b"alpha.inx"
open(f"{folder}/local-name-differs.zip", "wb").write(data)
PYTHON
rm -rf "$folder/src"
