#!/bin/sh
# Runs a Windows program of the build under Wine in a Unix locale, from which Wine takes the
# process's system ANSI code page: ja_JP gives 932, zh_CN 936, ko_KR 949, zh_TW 950, hi_IN
# 65001. The locales are made by make_locales.sh (the test fixture code_page_locales); a
# locale that is missing fails the run, so that the cases never pass under another page.
#   run_under_locale.sh <locale folder> <name, e.g. ja_JP> <wine-run.sh> <program> [arguments]
set -eu
folder=$1 name=$2 run=$3
shift 3
[ -f "$folder/$name.UTF-8/LC_CTYPE" ] ||
  { echo "run_under_locale: no locale $name.UTF-8 in $folder (tests/support/make_locales.sh makes it)" >&2; exit 1; }
LOCPATH=$folder LC_ALL=$name.UTF-8 exec "$run" "$@"
