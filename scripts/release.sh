#!/usr/bin/env bash
# Builds the release: the win64 and win32 programs optimised, each in its own build folder
# (release-win64, release-win32), without debug sections, and writes into DIST:
#   MoveQUARVENFiles-<version>-win64.zip, -win32.zip   the program, its console twin
#                                                      MoveQUARVENFiles.com and README.txt
#                                                      (docs/USER-README.md)
#   MoveQUARVENFiles-<version>-win64.debug, -win32.debug its debug information (the program's
#                                                      debug link names this file)
#   SHA256SUMS                                         sha256sum of the four files
#   scripts/release.sh [DIST]        (default: $QV_DIST, else dist/ in the project)
# QV_SIGN_CERT and QV_SIGN_KEY (PEM or DER; QV_SIGN_PASS for an encrypted key) sign each
# program (.exe and .com) with Authenticode SHA-256 before it is zipped; QV_SIGN_TIMESTAMP=URL adds an RFC 3161
# time stamp from that server. Unsigned, the same commit gives the same bytes in any folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# QV_BUILD_ROOT puts the build folders elsewhere (default: build/ in the project).
build_root=${QV_BUILD_ROOT:-$root/build}
dist=${1:-${QV_DIST:-$root/dist}}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
version=$(head -n 1 "$root/VERSION")

signing=
if [ -n "${QV_SIGN_CERT:-}${QV_SIGN_KEY:-}" ]; then
  for f in "${QV_SIGN_CERT:-}" "${QV_SIGN_KEY:-}"; do
    [ -n "$f" ] && [ -f "$f" ] || { echo "release: signing needs both QV_SIGN_CERT and QV_SIGN_KEY as files" >&2; exit 2; }
  done
  command -v osslsigncode >/dev/null || { echo "release: osslsigncode is missing: run scripts/setup.sh" >&2; exit 2; }
  signing=yes
fi

# The zip entries carry the commit's time, not the time of the build.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# README.txt: the user's page with Windows line ends, for Notepad.
python3 -c 'import sys; t = open(sys.argv[1], "rb").read().replace(b"\r\n", b"\n"); open(sys.argv[2], "wb").write(t.replace(b"\n", b"\r\n"))' \
  "$root/docs/USER-README.md" "$work/README.txt"

sign() {
  local exe=$1
  local args=(-h sha256 -n "Quarven Settings File Exporter" -certs "$QV_SIGN_CERT" -key "$QV_SIGN_KEY")
  if [ -n "${QV_SIGN_PASS:-}" ]; then
    # From a file, not the command line, where every process could read it.
    (umask 077 && printf '%s' "$QV_SIGN_PASS" > "$work/pass")
    args+=(-readpass "$work/pass")
  fi
  [ -z "${QV_SIGN_TIMESTAMP:-}" ] || args+=(-ts "$QV_SIGN_TIMESTAMP")
  osslsigncode sign "${args[@]}" -in "$exe" -out "$exe.signed" >"$work/sign.log" 2>&1 ||
    { cat "$work/sign.log" >&2; echo "release: signing $exe failed" >&2; exit 1; }
  mv "$exe.signed" "$exe"
  rm -f "$work/pass"
}

# Entries in a fixed order with the commit's time (a ZIP time has no zone: UTC here) and no
# file-system attributes, so that the same files give the same archive.
make_zip() {
  python3 - "$@" <<'PYTHON'
import sys, time, zipfile
out, epoch, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
date_time = time.gmtime(max(epoch, 315532800))[:6]  # ZIP times start in 1980
with zipfile.ZipFile(out, "w") as archive:
    for path in files:
        info = zipfile.ZipInfo(path.rsplit("/", 1)[-1], date_time)
        info.compress_type = zipfile.ZIP_DEFLATED
        # MS-DOS attributes, no Unix permissions: a plain file ("archive" set, as Windows has it).
        # Not 0: zipfile would put its own Unix permissions in its place.
        info.create_system = 0
        info.external_attr = 0x20
        with open(path, "rb") as data:
            archive.writestr(info, data.read(), compresslevel=9)
PYTHON
}

written=()
declare -A contents
for kind in win64 win32; do
  case "$kind" in
    win64) triple=x86_64-w64-mingw32 toolchain=mingw-w64-x86_64 ;;
    win32) triple=i686-w64-mingw32 toolchain=mingw-w64-i686 ;;
  esac
  dir="$build_root/release-$kind"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release >&2
  fi
  echo "release: building $kind" >&2
  cmake --build "$dir" --target MoveQUARVENFiles MoveQUARVENFilesConsole -- -j"$(nproc)" >&2

  name=MoveQUARVENFiles-$version-$kind
  stage="$work/$kind"
  mkdir -p "$stage"
  cp "$dir/bin/MoveQUARVENFiles.exe" "$dir/bin/MoveQUARVENFiles.com" "$stage/"
  # The debug information moves into its own file, which the program names (with its CRC) in
  # its debug link: a debugger finds it beside the program. objcopy and strip write the time
  # of their run into the PE header unless told a time: 0, as the linker wrote it.
  (cd "$stage" &&
    SOURCE_DATE_EPOCH=0 "$triple-objcopy" --only-keep-debug MoveQUARVENFiles.exe "$name.debug" &&
    SOURCE_DATE_EPOCH=0 "$triple-strip" --strip-all MoveQUARVENFiles.exe &&
    SOURCE_DATE_EPOCH=0 "$triple-objcopy" --add-gnu-debuglink="$name.debug" MoveQUARVENFiles.exe &&
    SOURCE_DATE_EPOCH=0 "$triple-strip" --strip-all MoveQUARVENFiles.com)
  # The console twin is a few pages of its own code: it keeps no debug information.
  if [ -n "$signing" ]; then
    sign "$stage/MoveQUARVENFiles.exe"
    sign "$stage/MoveQUARVENFiles.com"
  fi
  make_zip "$stage/$name.zip" "$epoch" "$stage/MoveQUARVENFiles.exe" "$stage/MoveQUARVENFiles.com" "$work/README.txt"
  mv "$stage/$name.zip" "$stage/$name.debug" "$dist/"
  written+=("$name.zip" "$name.debug")
  contents[$name.zip]="MoveQUARVENFiles.exe $(stat -c %s "$stage/MoveQUARVENFiles.exe") bytes, MoveQUARVENFiles.com $(stat -c %s "$stage/MoveQUARVENFiles.com") bytes, README.txt"
done
(cd "$dist" && sha256sum "${written[@]}" > SHA256SUMS)
written+=(SHA256SUMS)

version_text=$(sed -n 's/^#define QV_VERSION_TEXT "\(.*\)"$/\1/p' "$build_root/release-win64/generated/QvVersion.h")
echo "release: MoveQUARVENFiles $version_text"
case "$version_text" in
  *-dirty*) echo "release: built with uncommitted changes (-dirty): no commit rebuilds these files" ;;
esac
if [ -n "$signing" ]; then
  echo "release: the programs are signed with $QV_SIGN_CERT"
else
  echo "release: the programs are unsigned (QV_SIGN_CERT and QV_SIGN_KEY not set)"
fi
echo "release: wrote into $dist:"
for f in "${written[@]}"; do
  printf '%12s  %s%s\n' "$(stat -c %s "$dist/$f")" "$f" "${contents[$f]:+  (${contents[$f]})}"
done
