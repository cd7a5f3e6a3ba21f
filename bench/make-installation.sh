#!/usr/bin/env bash
# Creates a Quarven installation for the export benchmark, every file matching the
# catalogue: a kvd.exe placeholder, a few thousand small settings files (XML, INI, reports,
# scripts, lists) in the folder and in samples/, a few large compressible ones and a few
# large incompressible images. SCALE 1 gives about 50 MB; SCALE 2 twice as much of each.
#   bench/make-installation.sh FOLDER [SCALE]
set -euo pipefail
folder=$1 scale=${2:-1}
rm -rf "$folder"
mkdir -p "$folder/samples"
printf 'MZ placeholder for the main application\n' > "$folder/kvd.exe"
python3 - "$folder" "$scale" <<'PY'
import os, random, sys
folder, scale = sys.argv[1], int(sys.argv[2])
r = random.Random(11)
words = ("plot colour grid axis label scale marker legend series width height font value "
         "report column row total page header footer filter sort group window left top").split()

def text(size):
    lines, length = [], 0
    while length < size:
        kind = r.randrange(3)
        if kind == 0:
            line = '<%s id="%d" value="%s"/>' % (r.choice(words), r.randrange(100000), " ".join(r.choice(words) for _ in range(r.randrange(2, 8))))
        elif kind == 1:
            line = "%s%d=%s,%d,%d" % (r.choice(words).capitalize(), r.randrange(50), r.choice(words), r.randrange(1000), r.randrange(1000))
        else:
            line = "; " + " ".join(r.choice(words) for _ in range(r.randrange(4, 12)))
        lines.append(line)
        length += len(line) + 2
    return ("\r\n".join(lines) + "\r\n").encode()[:size]

small_kinds = ["xml", "ini", "rpt", "cs", "qv", "tbw", "sh", "wz", "ndx", "pqf", "vlq", "KVDSelectionList", "KVDValidate"]
for i in range(3000 * scale):
    where = folder if i % 2 == 0 else os.path.join(folder, "samples")
    name = "settings%05d.%s" % (i, small_kinds[i % len(small_kinds)])
    with open(os.path.join(where, name), "wb") as f:
        f.write(text(r.randrange(1000, 8000)))
for i in range(3 * scale):
    with open(os.path.join(folder, "large layout %d.xml" % i), "wb") as f:
        f.write(text(8 * 1024 * 1024))
for i in range(2 * scale):
    with open(os.path.join(folder, "backdrop%d.png" % i), "wb") as f:
        f.write(r.randbytes(5 * 1024 * 1024))
PY
echo "installation: $(du -sh "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files in $folder"
