#!/usr/bin/env bash
# Creates a Quarven installation for the export benchmark, every file matching the
# catalogue, beside a kvd.exe placeholder. Two sorts:
#   bench/make-installation.sh FOLDER [SCALE]
#     generated text: a few thousand small settings files (XML, INI, reports, scripts, lists)
#     in the folder and in samples/, a few large compressible ones and a few large
#     incompressible images. SCALE 1 gives about 50 MB; SCALE 2 twice as much of each.
#   bench/make-installation.sh FOLDER real [KIND]
#     files that a Debian machine has, the kinds of the Deflate benchmark's corpus
#     (bench/make-corpus.sh), renamed to the catalogue's extensions. KIND is one of
#       small   3500 XML, INI, .conf and .desktop files of at most 64 KB from /usr/share and
#               /etc, in sorted order (taken again from the start when the machine has
#               fewer), as NNNN-name.xml or NNNN-name.ini, every second one in samples/
#       man     man pages of section 1, decompressed, 10 MB in one "manual pages.rpt"
#       exe     the two largest executables of /usr/bin of at most 7 MB each (different
#               contents), whole, as NAME.wz
#       random  16 MB from Python's random with a fixed seed, as photo.jpg
#       png     the 40 largest PNG files of /usr/share as NN-name.png and the 13 largest .gz
#               files of /usr/share/doc of at most 512 KB as NN-package-name.pcx (different
#               contents in each list)
#       all     every kind above in one installation (the default)
# Files are found in sorted order, so the same machine gives the same installation.
set -euo pipefail
folder=$1
if [ "${2:-}" != real ]; then
  scale=${2:-1}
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
  exit 0
fi

kind=${3:-all}
case "$kind" in
  small|man|exe|random|png|all) ;;
  *) echo "make-installation: unknown kind '$kind' (small, man, exe, random, png, all)" >&2; exit 2 ;;
esac
rm -rf "$folder"
mkdir -p "$folder/samples"
printf 'MZ placeholder for the main application\n' > "$folder/kvd.exe"
lists=$(mktemp -d /tmp/qv-installation.XXXXXX)
trap 'rm -rf "$lists"' EXIT
wants() { [ "$kind" = all ] || [ "$kind" = "$1" ]; }
# The same choices as bench/make-corpus.sh, with find's own size and readability tests.
if wants small; then
  find /usr/share /etc -type f \( -name '*.xml' -o -name '*.ini' -o -name '*.conf' -o -name '*.desktop' \) \
    -size -64k -readable 2>/dev/null | LC_ALL=C sort > "$lists/small"
fi
if wants man; then
  find /usr/share/man/man1 -name '*.gz' | LC_ALL=C sort > "$lists/man"
fi
if wants exe; then
  find /usr/bin -type f -size -$((7 * 1024 + 1))k -printf '%s %p\n' | LC_ALL=C sort -k1,1nr -k2 > "$lists/exe"
fi
if wants png; then
  find /usr/share -type f -name '*.png' -readable -printf '%s %p\n' 2>/dev/null | LC_ALL=C sort -k1,1nr -k2 > "$lists/png"
  find /usr/share/doc -type f -name '*.gz' -size -$((512 + 1))k -readable -printf '%s %p\n' 2>/dev/null |
    LC_ALL=C sort -k1,1nr -k2 > "$lists/gz"
fi
python3 - "$folder" "$kind" "$lists" <<'PY'
import gzip, hashlib, os, random, re, shutil, sys
folder, kind, lists = sys.argv[1:4]
samples = os.path.join(folder, "samples")
MB = 1024 * 1024
report = []

def lines(name):
    with open(os.path.join(lists, name), "rb") as f:
        return [line.rstrip(b"\n").decode("utf-8", "surrogateescape") for line in f if line.strip()]

def sized(name):
    return [(int(size), path) for size, path in (line.split(" ", 1) for line in lines(name))]

# Stored names stay within letters, digits and a few signs, so that every name is one the
# system code page can hold and no two differ only in case (each carries its number).
def clean(text):
    return re.sub(r"[^A-Za-z0-9_.+-]", "_", text)

def distinct(candidates, count):
    seen, chosen = set(), []
    for size, path in candidates:
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        if digest in seen:
            continue
        seen.add(digest)
        chosen.append((size, path))
        if len(chosen) == count:
            break
    return chosen

def note(what, paths, extra=""):
    total = sum(os.path.getsize(p) for p in paths)
    report.append("%-6s %5d files %10d bytes%s" % (what, len(paths), total, extra))

if kind in ("small", "all"):
    sources = lines("small")
    written = []
    for i in range(3500):
        source = sources[i % len(sources)]
        stem, ext = os.path.splitext(os.path.basename(source))
        ext = ".xml" if ext == ".xml" else ".ini"
        target = os.path.join(folder if i % 2 == 0 else samples, "%04d-%s%s" % (i + 1, clean(stem), ext))
        shutil.copyfile(source, target)
        written.append(target)
    note("small", written, " (%d different files of the machine)" % min(len(sources), 3500))

if kind in ("man", "all"):
    target = os.path.join(folder, "manual pages.rpt")
    left = 10 * MB
    with open(target, "wb") as out:
        for source in lines("man"):
            try:
                with gzip.open(source, "rb") as f:
                    data = f.read()
            except (OSError, EOFError):
                continue  # as zcat 2>/dev/null: a page that does not decompress is passed over
            out.write(data[:left])
            left -= min(left, len(data))
            if left == 0:
                break
    note("man", [target])

if kind in ("exe", "all"):
    written = []
    for size, source in distinct(sized("exe"), 2):
        target = os.path.join(folder, clean(os.path.basename(source)) + ".wz")
        shutil.copyfile(source, target)
        written.append(target)
    note("exe", written, " (%s)" % ", ".join(os.path.basename(p)[:-3] for p in written))

if kind in ("random", "all"):
    target = os.path.join(folder, "photo.jpg")
    with open(target, "wb") as f:
        f.write(random.Random(1).randbytes(16 * MB))
    note("random", [target])

if kind in ("png", "all"):
    written = []
    for n, (size, source) in enumerate(distinct(sized("png"), 40), 1):
        target = os.path.join(folder, "%02d-%s" % (n, clean(os.path.basename(source))))
        shutil.copyfile(source, target)
        written.append(target)
    for n, (size, source) in enumerate(distinct(sized("gz"), 13), 1):
        package = os.path.basename(os.path.dirname(source))
        stem = os.path.basename(source)[:-len(".gz")]
        target = os.path.join(folder, "%02d-%s.pcx" % (n, clean(package + "-" + stem)))
        shutil.copyfile(source, target)
        written.append(target)
    note("png", written, " (%d PNG, %d .gz)" % (sum(p.endswith(".png") for p in written),
                                                 sum(p.endswith(".pcx") for p in written)))

print("\n".join(report))
PY
echo "installation: $(du -sh "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files in $folder"
