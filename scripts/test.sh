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

# Wine: the build's own prefix and HOME (see build/win64/wine-run.sh), no debug noise,
# no Mono or Gecko prompts, and one persistent wineserver for the whole run.
export WINEPREFIX="$win64/wineprefix"
export HOME_FOR_WINE="$win64/winehome"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME_FOR_WINE" "$build_root/artifacts"

run_all() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "test: creating the Wine prefix $WINEPREFIX" >&2
    HOME="$HOME_FOR_WINE" wineboot -i >/dev/null 2>&1 || true
    HOME="$HOME_FOR_WINE" wineserver -w
  fi
  # A wineserver left from an earlier run may serve another display: start afresh.
  HOME="$HOME_FOR_WINE" wineserver -k 2>/dev/null || true
  HOME="$HOME_FOR_WINE" wineserver -p
  # Start Wine's background services now, with no terminal or pipe attached: started by a
  # test instead, they would inherit its output pipe and CTest would wait for them forever.
  HOME="$HOME_FOR_WINE" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap 'HOME="$HOME_FOR_WINE" wineserver -k 2>/dev/null || true' EXIT
  ctest --test-dir "$all" --output-on-failure -j"$(nproc)" "$@"
}

if [ -n "${DISPLAY:-}" ]; then
  run_all "$@"
else
  # No display here: run this script again on a virtual one.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
