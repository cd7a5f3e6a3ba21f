#!/usr/bin/env bash
# Prints a fingerprint of the compressor's output: for every preset (0, n, x, f, s) and every
# data class of the benchmark corpus, plus a set of small and boundary-sized inputs, the
# SHA-256 of the compressed bytes and the CRC-32 that qvdeflate reports. Two builds that
# print the same lines produce the same bytes; save the lines before a change and diff after.
#   bench/deflate-fingerprint.sh <qvdeflate binary> [corpus folder]     (default bench/corpus)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qvdeflate=$1
corpus=${2:-$here/corpus}
[ -f "$corpus/text" ] || { echo "no corpus in $corpus (bench/make-corpus.sh builds it)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Boundary inputs: sizes around the hash, window, slide, buffer and stored-chunk limits, in
# four kinds of content (zeros, a short period, text, noise), from a fixed seed.
python3 - "$work/edge" "$corpus/text" <<'PY'
import os, random, sys
out, text_path = sys.argv[1], sys.argv[2]
os.makedirs(out)
text = open(text_path, 'rb').read(200000)
rng = random.Random(7)
noise = rng.randbytes(200000)
sizes = [0, 1, 2, 3, 4, 5, 8, 258, 259, 260, 1023, 1024, 1025, 4095, 4096, 4097, 16383, 16384,
         16385, 32767, 32768, 32769, 49409, 49410, 49411, 65535, 65536, 65537, 70000, 140000]
kinds = {
    'zeros': lambda n: bytes(n),
    'period': lambda n: (b'abcabd' * (n // 6 + 1))[:n],
    'text': lambda n: text[:n],
    'noise': lambda n: noise[:n],
}
for name, make in kinds.items():
    for n in sizes:
        open(os.path.join(out, f'{name}-{n:06d}'), 'wb').write(make(n))
# Text with a 0x00 byte early (the text rule must not switch), and noise then text.
open(os.path.join(out, 'text-nul'), 'wb').write(text[:500] + b'\0' + text[500:100000])
open(os.path.join(out, 'noise-then-text'), 'wb').write(noise[:40000] + text[:100000])
PY

# One line per preset and input: the SHA-256 of the output and the reported CRC-32. The
# small files are folded into one line per preset.
fingerprint() {  # preset, input
  local out crc
  out=$("$qvdeflate" "-$1" < "$2" 2> "$work/err" | sha256sum | cut -c1-64)
  crc=$(cut -d' ' -f2 < "$work/err")
  echo "$out $crc"
}
for preset in 0 n x f s; do
  for class in text binary compressed random; do
    echo "$preset $class $(fingerprint "$preset" "$corpus/$class")"
  done
  for f in "$corpus"/small/*; do fingerprint "$preset" "$f"; done > "$work/small"
  echo "$preset small $(sha256sum < "$work/small" | cut -c1-64) $(wc -l < "$work/small") files"
  for f in "$work"/edge/*; do
    echo "$preset edge/$(basename "$f") $(fingerprint "$preset" "$f")"
  done
done
