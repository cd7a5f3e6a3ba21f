#!/usr/bin/env bash
# Runs every test of the native and the win64 build in one CTest run (Windows tests under
# Wine, on a virtual display) and ends with CTest's summary. Extra arguments go to ctest,
# e.g. scripts/test.sh -L native   or   scripts/test.sh -R Strngutl
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# QV_BUILD_ROOT puts the build folders elsewhere (default: build/ in the project).
build_root=${QV_BUILD_ROOT:-$root/build}
native="$build_root/native"
win64="$build_root/win64"
all="$build_root/all-tests"

for dir in "$native" "$win64"; do
  [ -f "$dir/CTestTestfile.cmake" ] || { echo "test: $dir is not built; run scripts/build.sh first" >&2; exit 2; }
done

# One CTest tree that holds both builds, so that one summary covers everything.
mkdir -p "$all"
cat > "$all/CTestTestfile.cmake" <<CTEST
subdirs("$native")
subdirs("$win64")
CTEST

mkdir -p "$build_root/artifacts"
. "$root/scripts/wine-session.sh"

run_all() {
  wine_session_start
  trap wine_session_stop EXIT
  ctest --test-dir "$all" --output-on-failure -j"$(nproc)" "$@"
}

if [ -n "${DISPLAY:-}" ]; then
  run_all "$@"
else
  # No display here: run this script again on a virtual one.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
