#!/usr/bin/env bash
# Runs qvdeflate (natively, or through the given emulator for the Windows build) on a few
# inputs with every preset; Python's zlib inflates each output back to the input and
# computes the CRC-32 that the tool reported. Bad arguments must give exit status 2.
#   check-qvdeflate.sh <qvdeflate> [emulator]
set -euo pipefail
tool=$1
shift
run() { "$@" "$tool" "${args[@]}"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c 0 /dev/null > "$work/empty"
printf 'a' > "$work/one"
python3 -c "import random,sys; r=random.Random(5); sys.stdout.buffer.write(bytes(r.getrandbits(8) for _ in range(150000)))" > "$work/random"
python3 -c "import sys; sys.stdout.buffer.write(b''.join(b'line %d of the settings file\r\n' % (i % 977) for i in range(20000)))" > "$work/text"

for input in empty one random text; do
  for preset in "" -0 -n -x -f -s; do
    args=()
    [ -z "$preset" ] || args=("$preset")
    run "$@" < "$work/$input" > "$work/out" 2> "$work/err"
    python3 - "$work/$input" "$work/out" "$work/err" <<'PY'
import sys, zlib
data = open(sys.argv[1], 'rb').read()
out = open(sys.argv[2], 'rb').read()
err = open(sys.argv[3]).read().split()
d = zlib.decompressobj(-15)
back = d.decompress(out) + d.flush()
assert d.eof and not d.unused_data, "not one complete Deflate stream"
assert back == data, "inflated bytes differ from the input"
assert err[0] == "crc32" and int(err[1], 16) == zlib.crc32(data), "reported CRC-32 differs: %s" % err
assert int(err[3]) == len(data) and int(err[5]) == len(out), "reported counts differ: %s" % err
PY
  done
done

args=(-q)
if run "$@" < "$work/one" > /dev/null 2>&1; then echo "bad option accepted" >&2; exit 1; else [ $? -eq 2 ]; fi
echo "qvdeflate: all checks passed"
