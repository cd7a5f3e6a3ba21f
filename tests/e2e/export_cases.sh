#!/usr/bin/env bash
# Prepares what the unattended export tests need from outside Wine:
# - three small drives in the build's Wine prefix for the tests of full disks: Q: for the
#   archive, T: for a temporary folder and R: for a full USB stick (the Wine session reports
#   R: as removable), each a 1 MB tmpfs that an export fills up.
#   Mounting needs root; without it nothing is mapped and those tests skip, saying why.
# - installations whose files have names that Windows programs cannot make themselves:
#   names that differ only in case (Wine finds an existing file whatever the case) and
#   names outside the ANSI code page, names the ANSI functions would map to other files'
#   ("best fit": full-width ．．＼ read as ..\), and names ending in a dot or space (a Win32
#   path drops them) and names Windows keeps for devices (NUL.ini opens the device NUL), in
#   FOLDER/odd-names/<case>/;
# - an installation of more settings files than an archive can hold, in FOLDER/many/, and
#   one with a settings file larger than an archive can hold (sparse), in FOLDER/huge/.
#   export_cases.sh setup|cleanup PREFIX FOLDER
set -u
action=$1 prefix=$2 folder=$3
drives=(q t r)

unmap_drives() {
  for d in "${drives[@]}"; do
    rm -f "$prefix/dosdevices/$d:"
    mountpoint -q "$folder/$d" 2>/dev/null && umount "$folder/$d"
  done
  return 0
}

map_drives() {
  mkdir -p "$prefix/dosdevices"
  for d in "${drives[@]}"; do
    mkdir -p "$folder/$d"
    if ! mount -t tmpfs -o size=1m tmpfs "$folder/$d" 2>/dev/null; then
      echo "export_cases: cannot mount a small drive here (not root?); the full-disk tests skip"
      unmap_drives
      return 0
    fi
    ln -sfn "$folder/$d" "$prefix/dosdevices/$d:"
  done
  echo "export_cases: Q:, T: and R: mapped, 1 MB each"
}

# install CASE NAME...: an installation (kvd.exe) holding a small file of each name.
install() {
  local dir=$folder/odd-names/$1
  shift
  mkdir -p "$dir"
  printf 'MZ' > "$dir/kvd.exe"
  for name in "$@"; do printf '%s\n' "$name" > "$dir/$name"; done
}

case $action in
  setup)
    unmap_drives
    map_drives
    rm -rf "$folder/odd-names"
    install case a.ini A.ini
    install codepage '設定.ini' '😀.ini' plain.ini
    # Beside the installation: what ..\outside.ini would reach.
    printf 'outside\n' > "$folder/odd-names/outside.ini"
    install bestfit '．．＼outside.ini' 'Ｃ：＼windows＼win.ini' 'Ａ.ini' 'A.ini'
    install dots 'b.$x' 'b.$x.' 'b.$x '
    install devices NUL.ini CON.ini COM1.xml aux.xml LPT1.ini plain.ini
    rm -rf "$folder/many"
    mkdir -p "$folder/many"
    printf 'MZ' > "$folder/many/kvd.exe"
    (cd "$folder/many" && seq -f 's%05g.ini' 0 65535 | xargs touch)
    rm -rf "$folder/huge"
    mkdir -p "$folder/huge"
    printf 'MZ' > "$folder/huge/kvd.exe"
    printf '[a]\n' > "$folder/huge/a.ini"
    truncate -s 2200M "$folder/huge/photo.jpg"
    ;;
  cleanup)
    unmap_drives
    rm -rf "$folder/odd-names" "$folder/many" "$folder/huge"
    ;;
esac
exit 0
