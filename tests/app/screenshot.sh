#!/usr/bin/env bash
# Starts the program under Wine, waits for its main window, keeps a screenshot of the
# screen as a test artifact, and closes the window again.
#   screenshot.sh WINE_RUN BIN_DIR OUTPUT.png
set -euo pipefail
wine_run=$1 bin=$2 out=$3
caption="Quarven Settings File Exporter"
mkdir -p "$(dirname "$out")"
"$wine_run" "$bin/MoveQUARVENFiles.exe" &
program=$!
trap 'kill $program 2>/dev/null || true' EXIT
"$wine_run" "$bin/qvwindow.exe" wait "$caption" 30
sleep 1
import -window root "$out"
"$wine_run" "$bin/qvwindow.exe" close "$caption"
wait $program
# The screenshot must show more than an empty screen: the window's button-face grey.
colours=$(convert "$out" -format '%k' info:)
[ "$colours" -gt 8 ] || { echo "screenshot shows only $colours colours" >&2; exit 1; }
echo "screenshot: $out ($colours colours)"
