#!/usr/bin/env bash
# qvzip -a adds a file to archives made by zip: one with a 495-byte comment is extended and
# passes unzip -t with its old entries first and its comment kept; an encrypted one is
# refused with exit status 1 and a message naming the entry, and stays byte for byte.
#   check_qvzip.sh FOREIGN_ARCHIVES EMULATOR QVZIP
set -uo pipefail
foreign=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/add"
printf 'added\n' > "$work/add/added.ini"
failed=0
fail() {
  echo "FAILED  $*" >&2
  failed=1
}
# qvzip ARCHIVE: adds added.ini to ARCHIVE (a file in $work); standard error goes to $work/err.
runner=("$@")
qvzip() { "${runner[@]}" -a "Z:$work/$1" "Z:$work/add" added.ini 2> "$work/err"; }

cp "$foreign/by-zip-comment.zip" "$work/comment.zip"
qvzip comment.zip
status=$?
[ $status -eq 0 ] || fail "comment: exit status $status: $(cat "$work/err")"
unzip -tqq "$work/comment.zip" > /dev/null || fail "comment: unzip -t"
python3 - "$foreign/by-zip-comment.zip" "$work/comment.zip" <<'PYTHON' || fail "comment: entries or comment"
import sys, zipfile
old, new = (zipfile.ZipFile(path) for path in sys.argv[1:])
assert new.namelist() == old.namelist() + ["added.ini"], new.namelist()
assert new.comment == old.comment and len(new.comment) == 495, len(new.comment)
assert new.read("added.ini") == b"added\n"
PYTHON

cp "$foreign/encrypted.zip" "$work/encrypted.zip"
qvzip encrypted.zip
status=$?
[ $status -eq 1 ] || fail "encrypted: exit status $status"
expected="qvzip: The archive \"Z:$work/encrypted.zip\" cannot be extended: its entry \"alpha.ini\" is encrypted (password-protected archives are not supported)"
# The emulator starts a program that ends at once with status 1 a second time (a Wine start
# fails so now and then), so the message may come twice; every line must be the message.
lines=$(tr -d '\r' < "$work/err")
if [ -z "$lines" ] || grep -qvxF "$expected" <<< "$lines"; then fail "encrypted: message [$lines]"; fi
cmp -s "$foreign/encrypted.zip" "$work/encrypted.zip" || fail "encrypted: the archive changed"

[ $failed -eq 0 ] && echo "qvzip: all checks passed"
exit $failed
