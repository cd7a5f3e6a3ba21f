#!/bin/sh
# A shfolder.dll planted beside the program must not be loaded by the special-folder
# look-up. Copies the probe program and the planted library into a scratch folder and
# runs the probe twice: loading shfolder.dll by its bare name must reach the plant (else
# this check shows nothing), the look-up itself must not.
#   planted_shfolder.sh <wine-run.sh> <bin folder> <scratch folder>
set -eu
run=$1 bin=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cp "$bin/special_folder_probe.exe" "$dir/"
cp "$bin/planted_shfolder.dll" "$dir/shfolder.dll"
cd "$dir"
# Wine would take its own built-in shfolder.dll wherever the file lies; Windows takes the
# one beside the program, and so does Wine with this load order.
export QV_WINE_DLLOVERRIDES="shfolder=n,b"
bare=$("$run" special_folder_probe.exe bare </dev/null)
if [ "$bare" != 'C:\planted' ]; then
  echo "the plant is not reachable by the bare name here (answer: $bare)" >&2
  exit 1
fi
folder=$("$run" special_folder_probe.exe </dev/null)
case "$folder" in
  *planted*|'') echo "the look-up answered '$folder'" >&2; exit 1 ;;
esac
echo "bare name: $bare; look-up: $folder"
rm -rf "$dir"
