#!/usr/bin/env bash
# Builds the benchmark corpus in bench/corpus/ (git-ignored, never committed) from files that
# a Debian machine has: one file per data class, and a folder of many small files.
#   text        man pages, decompressed (4 MB)
#   binary      the start of an executable (4 MB)
#   small/      up to 1000 XML, INI, .conf and .desktop files of at most 64 KB each
#   compressed  .gz files from /usr/share/doc, as they are (4 MB)
#   random      bytes from Python's random with a fixed seed (4 MB)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus
size=$((4 * 1024 * 1024))
rm -rf "$out"
mkdir -p "$out/small"

find /usr/share/man/man1 -name '*.gz' | LC_ALL=C sort | xargs zcat 2>/dev/null | head -c $size > "$out/text" || true

binary=
for candidate in /usr/bin/cmake /usr/bin/gdb /usr/bin/python3; do
  if [ -f "$candidate" ] && [ "$(stat -L -c %s "$candidate")" -ge $size ]; then binary=$candidate; break; fi
done
[ -n "$binary" ] || binary=$(find /usr/bin -type f -size +4M | LC_ALL=C sort | head -n 1)
head -c $size "$binary" > "$out/binary"
echo "$binary" > "$out/binary.source"

n=0
while IFS= read -r f; do
  n=$((n + 1))
  cp "$f" "$out/small/$(printf '%04d' $n)-$(basename "$f")"
  [ $n -lt 1000 ] || break
done < <(find /usr/share /etc -type f \( -name '*.xml' -o -name '*.ini' -o -name '*.conf' -o -name '*.desktop' \) \
           -size -64k -readable 2>/dev/null | LC_ALL=C sort)

find /usr/share/doc -name '*.gz' | LC_ALL=C sort | xargs cat | head -c $size > "$out/compressed" || true

python3 -c "import random,sys; r=random.Random(1); sys.stdout.buffer.write(r.randbytes($size))" > "$out/random"

echo "corpus: $(du -sh "$out" | cut -f1) in $out ($n small files, binary from $binary)"
