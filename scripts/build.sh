#!/usr/bin/env bash
# Configures and builds one or more of the three builds into build/<kind>:
#   scripts/build.sh [--program] [native] [win64] [win32]     (default: all three)
# --program builds only what scripts/run.sh needs (the program and the window tool), not
# the tests: the quick way to see the program work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# QV_BUILD_ROOT puts the build folders elsewhere (default: build/ in the project).
build_root=${QV_BUILD_ROOT:-$root/build}
targets=()
if [ "${1:-}" = "--program" ]; then
  targets=(--target MoveQUARVENFiles qvwindow)
  shift
fi
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(native win64 win32)

for kind in "${kinds[@]}"; do
  case "$kind" in
    native) toolchain=() ;;
    win64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
    win32) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake") ;;
    *) echo "build: unknown build '$kind' (native, win64, win32)" >&2; exit 2 ;;
  esac
  dir="$build_root/$kind"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "${toolchain[@]}" >/dev/null
  fi
  echo "build: $kind" >&2
  cmake --build "$dir" ${targets[@]+"${targets[@]}"} -- -j"$(nproc)"
done
