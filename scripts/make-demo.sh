#!/usr/bin/env bash
# Creates a demo Quarven installation for the exporter: a kvd.exe placeholder, settings
# files of the catalogue's kinds, a samples folder, a hidden file, a '.jdt' file that only
# counts in samples, a folder that is never searched, and a KVD.INI.
#   scripts/make-demo.sh FOLDER
set -euo pipefail
demo=$1
rm -rf "$demo"
mkdir -p "$demo/samples" "$demo/backup"
cd "$demo"
printf 'MZ placeholder for the main application\n' > kvd.exe
printf '[General]\r\nLanguage=English\r\n[FilePaths]\r\n' > KVD.INI
printf '[Window]\r\nLeft=100\r\nTop=80\r\n' > kvdwin.ini
printf '<?xml version="1.0"?>\r\n<plot colour="blue" grid="on"/>\r\n' > plot.xml
printf '<?xml version="1.0"?>\r\n<layout columns="3"/>\r\n' > layout.xml
printf 'saved program settings %.0s' {1..200} > QVSavedProgramSettings.dat
printf 'grade bands %.0s' {1..50} > 'user grade bands.dat'
printf 'selection list\r\n' > Favourites.KVDSelectionList
printf 'report definition %.0s' {1..100} > Monthly.rpt
printf 'autosave %.0s' {1..30} > Session.\$01
printf 'journal entry\r\n' > notes.odt
printf 'not a settings file here\r\n' > scratch.jdt
head -c 20000 /dev/urandom > logo.png
printf 'hidden user file\r\n' > user.zdc
printf '<?xml version="1.0"?>\r\n<sample n="1"/>\r\n' > samples/sample1.xml
printf 'sample journal, kept from samples\r\n' > samples/example.jdt
printf '[Old]\r\nA=1\r\n' > backup/old.ini
printf 'readme, not a settings file\r\n' > README.txt
echo "demo installation: $demo"
