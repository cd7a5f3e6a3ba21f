#!/usr/bin/env bash
# Runs the code-page cases of the archive tests in a Wine process whose ANSI code page is
# PAGE: Wine takes it from the process's locale, LOCALE.UTF-8 in LOCALES (made by the
# fixture code_page_locales); the cases fail when the process does not get PAGE.
# The cases run in a Wine prefix of their own (PREFIX, made when missing): a process under
# a locale writes that locale's formats (Japanese dates, say) into its prefix's user
# settings until the next process in the usual locale puts them back, so that the tests
# running beside it in the build's prefix would read dates in another format.
#   check_code_pages.sh LOCALES LOCALE PAGE PREFIX TEST_PROGRAM
set -uo pipefail
locales=$1 locale=$2 page=$3 prefix=$4 program=$5
[ -f "$locales/$locale.UTF-8/LC_CTYPE" ] ||
  { echo "check_code_pages: no locale $locale.UTF-8 in $locales (tests/support/make_locales.sh makes it)" >&2; exit 1; }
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
