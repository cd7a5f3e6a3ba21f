#!/usr/bin/env bash
# Runs the program (win64 build) under Wine.
# With a display: the main window opens there; the script ends when the program ends.
# Without one: the program runs on a virtual display; the script keeps a screenshot of the
# main window in build/artifacts/main-window.png and closes the program again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QV_BUILD_ROOT:-$root/build}
win64="$build_root/win64"
bin="$win64/bin"
[ -f "$bin/MoveQUARVENFiles.exe" ] || { echo "run: build first: scripts/build.sh win64" >&2; exit 2; }
. "$root/scripts/wine-session.sh"

caption="Quarven Settings File Exporter"
if [ -n "${DISPLAY:-}" ] && [ -z "${QV_RUN_VIRTUAL:-}" ]; then
  wine_session_start
  trap wine_session_stop EXIT
  HOME="$wine_home" wine "$bin/MoveQUARVENFiles.exe"
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  exec env QV_RUN_VIRTUAL=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

wine_session_start
trap wine_session_stop EXIT
HOME="$wine_home" wine "$bin/MoveQUARVENFiles.exe" &
program=$!
HOME="$wine_home" wine "$bin/qvwindow.exe" wait "$caption" 30
sleep 1
shot="$build_root/artifacts/main-window.png"
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
echo "run: the main window \"$caption\" opened on a virtual display; screenshot: $shot"
HOME="$wine_home" wine "$bin/qvwindow.exe" close "$caption"
wait $program
echo "run: the program ended normally"
