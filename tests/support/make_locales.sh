#!/usr/bin/env bash
# Makes the Unix locales under which Wine gives a process the system ANSI code pages 932
# (ja_JP), 936 (zh_CN), 949 (ko_KR), 950 (zh_TW) and 65001 (hi_IN, a language without an
# ANSI code page), for LOCPATH=FOLDER LC_ALL=<name>.UTF-8. A locale already made is kept,
# so that a second run takes no time; each is made beside its place and then moved there,
# so that a run stopped midway never leaves half a locale that looks made.
#   make_locales.sh FOLDER
set -euo pipefail
folder=$1
mkdir -p "$folder"
for name in ja_JP zh_CN ko_KR zh_TW hi_IN; do
  target=$folder/$name.UTF-8
  [ -f "$target/LC_CTYPE" ] && continue
  work=$folder/.making-$name
  rm -rf "$work" "$target"
  # localedef exits 1 on warnings about the sources while it still writes the locale;
  # whether the locale works is the test's to find out (it asks GetACP in each one).
  localedef -i "$name" -f UTF-8 "$work" || [ -f "$work/LC_CTYPE" ] ||
    { echo "make_locales: localedef could not make $name.UTF-8 (is Debian's locales package installed?)" >&2; exit 1; }
  mv "$work" "$target"
  echo "make_locales: made $name.UTF-8"
done
