#!/usr/bin/env bash
# Makes archives with zip, 7z and Python's zipfile for the tests that read and extend them.
# All but shared-local-header hold alpha.ini, sub/beta.xml and empty.dat:
#   by-zip, by-7z, by-python          plain archives of each tool (Python's with a comment)
#   by-zip-comment                    a 495-byte archive comment
#   by-python-descriptors             written to a pipe: flag bit 3 on every entry, zero CRC
#                                     and sizes in the local headers, data descriptors after
#                                     the data (alpha.ini deflated, the others stored)
#   self-extracting                   by-zip behind a 1000-byte "MZ" stub, offsets from the
#                                     start of the file (zip -A)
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
# zip takes the comment line by line and ends each line but the last with CR LF: seven
# lines of 69 bytes make 495 bytes.
line=$(printf 'c%.0s' {1..69})
printf '%s' "$(printf "$line\n%.0s" {1..7})" | zip -q -z "$folder/by-zip-comment.zip" "${files[@]}"
zip -q -P secret "$folder/encrypted.zip" "${files[@]}"
{ printf 'MZ'; head -c 998 /dev/zero | tr '\0' 'S'; } > "$folder/self-extracting.zip"
cat "$folder/by-zip.zip" >> "$folder/self-extracting.zip"
zip -q -A "$folder/self-extracting.zip"

python3 - "$folder" <<'PYTHON'
import struct, sys, warnings, zipfile
folder = sys.argv[1]
files = ("alpha.ini", "sub/beta.xml", "empty.dat")

assert len(zipfile.ZipFile(f"{folder}/by-zip-comment.zip").comment) == 495

with zipfile.ZipFile(f"{folder}/by-python.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in files:
        z.write(name)
    z.comment = b"made by python"

# A pipe cannot be sought back to fill in the local headers.
class Pipe:
    def __init__(self, target): self.target = target
    def write(self, data): return self.target.write(data)
    def flush(self): self.target.flush()
with open(f"{folder}/by-python-descriptors.zip", "wb") as out:
    with zipfile.ZipFile(Pipe(out), "w") as z:
        for name in files:
            z.write(name, compress_type=zipfile.ZIP_DEFLATED if name == "alpha.ini" else zipfile.ZIP_STORED)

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
