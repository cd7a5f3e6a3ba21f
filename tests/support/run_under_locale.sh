#!/bin/sh
# Runs a Windows program of the build under Wine in a Unix locale, from which Wine takes the
# process's system ANSI code page: ja_JP gives 932, zh_CN 936, ko_KR 949, zh_TW 950, hi_IN
# 65001. The locale is made under FOLDER the first time (beside its place, then moved
# there, so that an interrupted run leaves no half-made locale). Exits 77, which the tests
# take as "skipped", when it cannot be made.
#   run_under_locale.sh <locale folder> <name, e.g. ja_JP> <wine-run.sh> <program> [arguments]
set -eu
folder=$1 name=$2 run=$3
shift 3
target=$folder/$name.UTF-8
if [ ! -f "$target/LC_CTYPE" ]; then
  mkdir -p "$folder"
  work=$folder/.making-$name-$$
  rm -rf "$work"
  # localedef exits 1 on warnings about its sources while it still writes the locale.
  localedef -i "$name" -f UTF-8 "$work" >/dev/null 2>&1 || [ -f "$work/LC_CTYPE" ] || {
    echo "run_under_locale: cannot make the locale $name.UTF-8 (Debian's locales package holds its sources)" >&2
    rm -rf "$work"
    exit 77
  }
  [ -f "$target/LC_CTYPE" ] || { rm -rf "$target"; mv "$work" "$target"; }
  rm -rf "$work"
fi
LOCPATH=$folder LC_ALL=$name.UTF-8 exec "$run" "$@"
