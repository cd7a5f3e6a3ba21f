#!/usr/bin/env bash
# Runs the code-page cases of the archive tests in a Wine process whose ANSI code page is
# PAGE: Wine takes it from the process's locale, so the locale (LOCALE.UTF-8) is made in
# LOCALES first when it is not there (localedef, from Debian's "locales" sources). Exit
# status 77 (skipped) when the locale cannot be made.
# The cases run in a Wine prefix of their own (PREFIX, made when missing): a process under
# a locale writes that locale's formats (Japanese dates, say) into its prefix's user
# settings, and a later process in the C locale leaves them there, so that the other tests
# in the build's prefix would read dates in another format.
#   check_code_pages.sh LOCALES LOCALE PAGE PREFIX TEST_PROGRAM
set -uo pipefail
locales=$1 locale=$2 page=$3 prefix=$4 program=$5
if [ ! -d "$locales/$locale.UTF-8" ]; then
  mkdir -p "$locales"
  if ! localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" >/dev/null 2>&1 && [ ! -d "$locales/$locale.UTF-8" ]; then
    echo "skipped: the locale $locale.UTF-8 cannot be made (localedef and Debian's locales package are needed)"
    exit 77
  fi
fi
export WINEPREFIX=$prefix HOME=$prefix-home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
run() { LOCPATH=$locales LC_ALL=$locale.UTF-8 QV_EXPECTED_ACP=$page wine "$program" --gtest_filter='CodePageArchives.*'; }
# A Wine process that ends at once with status 1 before the program ran (see the build's
# wine-run.sh) is started once more.
started=$(date +%s%N)
run
status=$?
if [ "$status" -eq 1 ] && [ $(( ($(date +%s%N) - started) / 1000000 )) -lt 400 ]; then
  run
  status=$?
fi
exit "$status"
