#!/usr/bin/env bash
# The program's main job under Wine: creates the demo installation (build/demo/Quarven),
# exports its settings unattended to the Wine Desktop, and lists the archive with unzip.
# With "--window" instead, it starts the program's window (on a virtual display when there
# is none, keeping a screenshot in build/artifacts/main-window.png and closing it again).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${QV_BUILD_ROOT:-$root/build}
win64="$build_root/win64"
bin="$win64/bin"
[ -f "$bin/MoveQUARVENFiles.exe" ] || { echo "run: build first: scripts/build.sh win64" >&2; exit 2; }
. "$root/scripts/wine-session.sh"

if [ "${1:-}" != "--window" ]; then
  demo="$build_root/demo/Quarven"
  "$root/scripts/make-demo.sh" "$demo"
  # The hidden file is hidden for Windows programs as Windows would have it.
  wine_session_start
  trap wine_session_stop EXIT
  HOME="$wine_home" wine attrib +h "Z:${demo//\//\\}\\user.zdc" >/dev/null 2>&1 || true
  status=0
  HOME="$wine_home" wine "$bin/MoveQUARVENFiles.exe" "/installdir=Z:${demo//\//\\}" /silent || status=$?
  archive=$(ls "$WINEPREFIX"/drive_c/users/*/Desktop/QUARVENConfigurationFiles.QvZip)
  echo "run: exit code $status; the archive on the Wine Desktop, as unzip lists it:"
  unzip -l "$archive"
  exit $status
fi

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
