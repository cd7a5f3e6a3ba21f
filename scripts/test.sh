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
  # A test that fails is run once more: on this shared two-core machine a Wine process now
  # and then fails to start or a window test loses a race with the loaded machine. Every
  # failed first attempt is listed at the end, so that no retried failure goes unseen.
  local log=$build_root/artifacts/ctest-output.log status retried
  set +e
  ctest --test-dir "$all" --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  retried=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)' "$log" | sed 's/^ */  /' || true)
  [ -z "$retried" ] || printf '\nFirst attempts that failed (each was run again):\n%s\n' "$retried"
  return "$status"
}

if [ -n "${DISPLAY:-}" ]; then
  run_all "$@"
else
  # No display here: run this script again on a virtual one.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
