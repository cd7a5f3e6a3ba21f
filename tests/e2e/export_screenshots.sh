#!/usr/bin/env bash
# The export through the real windows of the program, with screenshots kept as artifacts:
# the main window with the folder filled in, the progress window with its meters part-way
# (a large settings file keeps the export busy for a while), and the completion message
# over the progress window. Then OK ends the program, and the archive must be on the Wine
# Desktop.
#   export_screenshots.sh WINE_RUN BIN_DIR SCRIPTS_DIR ARTIFACTS_DIR
set -euo pipefail
wine_run=$1 bin=$2 scripts=$3 artifacts=$4
demo=$(mktemp -d /tmp/qv-shot-demo.XXXXXX)
trap 'rm -rf "$demo"' EXIT
"$scripts/make-demo.sh" "$demo/Quarven" >/dev/null
# About 40 MB of settings-like text that deflates slowly enough to be watched.
python3 - "$demo/Quarven/samples/large plot.xml" <<'PY'
import random, sys
words = "plot colour grid axis label scale marker legend series width height font value".split()
r = random.Random(7)
with open(sys.argv[1], "w") as f:
    for i in range(600000):
        f.write('<%s n="%d" v="%s"/>\r\n' % (r.choice(words), r.randrange(100000), " ".join(r.choice(words) for _ in range(6))))
PY
mkdir -p "$artifacts"
main="Quarven Settings File Exporter"
win_demo="Z:${demo//\//\\}\\Quarven"
"$wine_run" "$bin/MoveQUARVENFiles.exe" "/installdir=$win_demo" &
program=$!
"$wine_run" "$bin/qvwindow.exe" wait "$main" 30
sleep 1
import -window root "$artifacts/main-window-filled.png"
"$wine_run" "$bin/qvwindow.exe" click "$main" "&OK"
"$wine_run" "$bin/qvwindow.exe" wait "Processing..." 30
sleep 1
import -window root "$artifacts/progress-window.png"
# The completion message's box carries the program's name as its caption.
"$wine_run" "$bin/qvwindow.exe" wait "MoveQUARVENFiles" 60
sleep 1
import -window root "$artifacts/completion-message.png"
"$wine_run" "$bin/qvwindow.exe" click "MoveQUARVENFiles" "OK"
wait $program
echo "screenshots: $artifacts/main-window-filled.png $artifacts/progress-window.png $artifacts/completion-message.png"
